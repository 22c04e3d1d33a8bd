#pragma once
// The binding of circuit sheets to the front panel. A component with a
// front-panel element gets its element on the designer of its sheet (the
// root designer for the top sheet, the macro's own designer for a macro's
// sheet) when it is read, dropped or pasted, and loses it when it goes. The
// binding is also the sheet's panel side (TPanelSeam): element names and
// selection, the element info of the object tree, a macro's panel record and
// its designer section. It holds no state of its own: the links live in the
// components, elements and macros, the designers in the window.
#include "core/PanelSeam.h"
#include "platform/Types.h"

#include <string>

namespace vk {

class TDesign;
class TFP_Element;
class TIOBauteil;
class TMakro;
class TPlatine;
class TReader;
class TWriter;

// What the binding needs of the window that shows the designers.
class TDesignerView {
public:
    virtual ~TDesignerView() = default;
    // The caption of the tab of a root-designer panel (from 0), a default
    // one for a panel without a tab.
    virtual std::string PanelCaption(int panel) const = 0;
    // The place a designer has on its parent designer: a macro panel shown
    // in the window was lifted out of its parent and keeps its place there.
    virtual TRect PlaceOnParent(TDesign& d) const = 0;
    // A macro's designer is about to be freed: the window stops showing it.
    virtual void DesignerRemoving(TDesign& d) = 0;
};

class TPanelBinding : public TPanelSeam {
public:
    TPanelBinding(TDesign& root, TDesignerView& view);
    // Uninstalls itself when it is the installed panel side.
    ~TPanelBinding() override;
    TPanelBinding(const TPanelBinding&) = delete;
    TPanelBinding& operator=(const TPanelBinding&) = delete;

    // ---- the owner side of the sheet's element events ----
    // Reads the element Boolean and, when set, creates the component's element
    // on the current designer by its class name, links both and reads it.
    void ComponentRead(TPlatine& sheet, TIOBauteil& c, int version, TReader& r);
    void WriteElement(TPlatine& sheet, TIOBauteil& c, TWriter& w);
    // Hands them and the removal event to a sheet (and through it to the
    // sheets of its macros).
    void AttachSheet(TPlatine& sheet);
    // The designer that holds the elements of a sheet's components: the
    // root designer for the top sheet, the macro's own designer for a macro.
    TDesign* DesignerOf(TPlatine& sheet);
    // The macro's designer, created on the designer of the sheet that holds
    // the macro when it has none yet.
    TDesign* EnsureMacroDesign(TMakro& m, TPlatine* parentSheet);
    // Creates the component's element by its class name on the designer,
    // names it after the component and links both ways.
    TFP_Element* CreateComponentElement(TIOBauteil& c, TDesign& d);
    // Before a component is freed: its element (a macro: its designer) goes.
    void ComponentRemoved(TPlatine& sheet, TIOBauteil& c);

    // ---- the sheet's panel side ----
    void SetElementName(TIOBauteil& c, const std::string& name) override;
    void SelectPanelPart(TIOBauteil& c, bool selected) override;
    // The tab caption of the panel that shows the element (for an element
    // of a macro panel: the panel that shows the macro's panel).
    bool ElementInfo(TIOBauteil& c, std::string& tab, std::string& hint, bool& runtimeAdjustable) override;
    void FillPanelRecord(TMakro& m, TMacroPanelRecord& rec) override;
    void ApplyPanelRecord(TMakro& m, const TMacroPanelRecord& rec, bool fileStream) override;
    void WriteDesignerSection(TMakro& m, TWriter& w) override;
    void ReadDesignerSection(TMakro& m, TReader& r, int version) override;
    void SetPanelCaption(TMakro& m, const std::string& caption) override;

private:
    TDesign* root_;
    TDesignerView& view_;
};

} // namespace vk
