#pragma once
// What the sheet needs of the front-panel side: element names and selection,
// the element info of the object tree and a macro's panel placement and
// designer section. The panel side implements it once; the program installs
// that implementation at start-up. Without one, circuits still read, write
// and run: elements keep their names and macros their panel record as read.
#include <string>

namespace vk {

class TIOBauteil;
class TMakro;
class TReader;
class TWriter;
struct TMacroPanelRecord;

class TPanelSeam {
public:
    virtual ~TPanelSeam() = default;

    // A component with an element: its element is named Prefix + number.
    virtual void SetElementName(TIOBauteil& c, const std::string& name) = 0;
    // A component with an element, or a macro with its panel, was selected
    // or deselected on the sheet: its designer selects the panel part along.
    virtual void SelectPanelPart(TIOBauteil& c, bool selected) = 0;
    // A component with a front-panel element: the caption of its panel tab,
    // the element's hint text and whether the element is adjustable during a
    // run; false when the component has no element.
    virtual bool ElementInfo(TIOBauteil& c, std::string& tab, std::string& hint, bool& runtimeAdjustable) = 0;

    // Before a macro is written: renumber its design's elements, deselect it
    // and fill ElementId, transparency, bounds and panel number.
    virtual void FillPanelRecord(TMakro& m, TMacroPanelRecord& rec) = 0;
    // After a macro's contents were read: z-order, transparency, panel number
    // (file streams only), bounds and the transparency refresh.
    virtual void ApplyPanelRecord(TMakro& m, const TMacroPanelRecord& rec, bool fileStream) = 0;
    // The designer section that follows a macro's sheet.
    virtual void WriteDesignerSection(TMakro& m, TWriter& w) = 0;
    virtual void ReadDesignerSection(TMakro& m, TReader& r, int version) = 0;
    // The caption of a macro's panel ("Makro 3: name").
    virtual void SetPanelCaption(TMakro& m, const std::string& caption) = 0;
};

// The installed panel side, null while there is none.
TPanelSeam* PanelSeam();
void SetPanelSeam(TPanelSeam* seam);

} // namespace vk
