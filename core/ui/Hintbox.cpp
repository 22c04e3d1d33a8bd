/*
 * Shows hint text of several lines in a framed pop-up sized to fit that text. SetText measures the
 * lines with the same font paintEvent draws with. An event filter installed on the whole
 * application hides the box on its own.
 */
#include "core/ui/Hintbox.h"

#include "platform/Canvas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace vk {

namespace {

// The one font for both measuring and drawing, so the size set in SetText fits what paintEvent
// draws.
void SetHintFont(TFont& f)
{
    f.Name = "Arial";
    f.Height = 12;
    f.Style = 0;
    f.Color = clBlack;
}

} // namespace

THintBox::THintBox(QWidget* parent)
    : QWidget(parent)
{
    setVisible(false);
    setEnabled(false);
    // Mouse events pass through the box to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A filter on the application instance sees the events of every object in the program.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool THintBox::eventFilter(QObject* o, QEvent* e)
{
    // Always returns false: the filter only watches and never consumes an event.
    if (isHidden() || !o->isWidgetType())
        return false;
    const auto* w = static_cast<QWidget*>(o);
    // The mouse left the box's own top-level window, or a different modal window is being shown.
    if (e->type() == QEvent::Leave && w == window())
        hide();
    else if (e->type() == QEvent::Show && w->isWindow() && w->isModal() && w != window())
        hide();
    return false;
}

// "a\rb\r" gives "a" and "b", "a\r\rb" keeps an empty middle line, and an empty text gives no
// lines.
std::vector<std::string> THintBox::SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t cr = text.find('\r', start);
        if (cr == std::string::npos)
            cr = text.size();
        lines.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    return lines;
}

int THintBox::TextHeight() const
{
    TCanvas c(nullptr);
    SetHintFont(c.Font);
    return c.TextHeight("Ag");
}

void THintBox::SetText(const std::string& text)
{
    // The same text again skips the resize and the repaint.
    if (text == text_)
        return;
    text_ = text;
    TCanvas c(nullptr);
    SetHintFont(c.Font);
    const auto lines = SplitLines(text);
    int widest = 0;
    for (const auto& l : lines)
        widest = std::max(widest, c.TextWidth(l));
    // The margins match paintEvent: text starts at x 3 and y 2 inside the frame. For example, two
    // lines with a line height of 14 give a height of 5 + 28 = 33.
    resize(widest + 7, 5 + c.TextHeight("Ag") * int(lines.size()));
    update();
}

void THintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas c(&p);
    const int w = width(), h = height();
    c.Pen.Color = 0x808080;
    c.Pen.Width = 1;
    c.Brush.Color = clInfoBk;
    c.Brush.Style = bsSolid;
    // The grey frame is drawn first, then black lines along the bottom and right edges make a
    // shadow.
    c.Rectangle(0, 0, w - 1, h - 1);
    c.Pen.Color = clBlack;
    c.MoveTo(2, h - 1);
    c.LineTo(w - 1, h - 1);
    c.LineTo(w - 1, 2);
    SetHintFont(c.Font);
    // A clear brush keeps the text from painting over the info background.
    c.Brush.Style = bsClear;
    const int th = c.TextHeight("Ag");
    int y = 2;
    for (const auto& l : SplitLines(text_)) {
        c.TextOut(3, y, l);
        y += th;
    }
}

} // namespace vk
