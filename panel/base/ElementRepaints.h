#pragma once
// Repaints of panel elements that a running circuit changes. A step may
// change every element on the panel, far more often than a screen shows;
// asking Qt for each repaint at once makes every pumped paint walk all the
// changed siblings against each other. While batching is on, a change only
// marks its element, and one timer repaints what changed at display rate.
class QWidget;

namespace vk {

class TFP_Element;

// Repaints the element now, or marks it for the next batch while a run
// batches them. Marking allocates nothing while the elements that exist
// when batching began fit the list.
void RepaintElement(TFP_Element& e);

// A widget inside an element (a painter, a label): while a run batches
// repaints its element is marked, which repaints it with its children;
// otherwise the widget repaints now.
void RepaintPart(QWidget& w);

// On from the start of a run to its end; switching it off repaints what is
// still marked, once.
void SetBatchedRepaints(bool on);
bool BatchedRepaints();

// Repaints every marked element now (the timer's work).
void FlushElementRepaints();

// Elements come and go (their constructor and destructor); one that goes
// leaves the list.
void CountElements(int delta);
void ForgetElementRepaint(TFP_Element& e);

} // namespace vk
