#pragma once
// One circuit sheet as a model: its objects in drawing order, the object
// stream that stores and moves them, the wire normalisation, numbering and
// naming. It needs no widget, so reading, writing and running work headless;
// it reaches the editor view and the panel side above it through its events
// and through TSheetUi and TPanelSeam (core/SheetUi.h, core/PanelSeam.h).
#include "core/Bauteil.h"
#include "core/PrintSettings.h"
#include "core/RunPlan.h"
#include "core/WireNormaliser.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TBauteilPin;
class TBTPin;
class TIOBauteil;
class TMakro;
class TSegment;
class TStream;
class TIniFile;

// One line of the object tree: a macro, a component or a component's element.
struct TObjectTreeNode {
    std::string Text;
    TBauteil* Object = nullptr;     // the macro or component
    bool IsElement = false;         // the node stands for the component's element
    std::vector<TObjectTreeNode> Children;
};

// A line that keeps a wire attached while a selection is dragged.
struct TGummibandPoint {
    int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    void MoveBy(int32_t dx, int32_t dy) { EndX += dx; EndY += dy; }
    bool IsStraight() const
    {
        return (StartX != EndX || StartY != EndY) && (StartX == EndX || StartY == EndY);
    }
};

// The retained-state file of a project: its folder, its upper-cased base
// name and "_Default.set"; UNSAVED_Default.set in the data folder for a
// project never saved.
std::string StateFileName(const std::string& projectFile);

// How deep macros may nest in a stream that is read.
constexpr int kMaxMacroNesting = 100;

// The memory stream shared by all sheets for copy and paste.
TStream& SharedClipboardStream();

class TPlatine {
public:
    using ComponentReadEvent = std::function<void(TPlatine&, TIOBauteil&, int version, TReader&)>;
    using WriteElementEvent = std::function<void(TPlatine&, TIOBauteil&, TWriter&)>;
    // Builds and reads the macro's own sheet (its objects and designer
    // section). Without it the sheet does this itself.
    using MacroReadEvent = std::function<void(TMakro&, TReader&, TPlatine& parent, int version)>;
    using SheetEvent = std::function<void(TPlatine&)>;
    using ComponentEvent = std::function<void(TPlatine&, TIOBauteil&)>;
    using ObjectEvent = std::function<void(TBauteil&)>;

    TPlatine();
    ~TPlatine();
    TPlatine(const TPlatine&) = delete;
    TPlatine& operator=(const TPlatine&) = delete;

    // ---- object stream ----
    void SaveObjects(TWriter& w, bool selectedOnly);
    // Throws StreamError on a damaged stream or unknown class; the objects
    // read before stay on the sheet.
    void LoadObjects(TReader& r, int version);
    void CopySelection();
    virtual void PasteStream(TStream& s, int version);
    bool CanPaste() const;
    bool HasSelection() const;
    void SelectAll(bool v);
    bool SingleComponentSelected() const;
    bool SingleMacroSelected() const;
    bool CanEditSelection() const;
    void EditSelection();
    void MirrorSelected();
    void RenumberClass(std::string_view className);
    void SetSheetName(const std::string& name);
    void CreateDdeItems();

    // ---- objects ----
    // Adds a new object at the end: sheet, palette, stubs, number, hooks.
    TBauteil& AddObject(std::unique_ptr<TBauteil> o);
    void SelectObject(TBauteil* o, bool v);
    void DeleteObject(TBauteil* o);
    // Takes the listed objects (and the stubs of listed components) off the
    // sheet in one pass; renumbering is the caller's.
    void DeleteObjects(const std::vector<TBauteil*>& list);
    void DeleteSelected();
    void BringToFront();
    void SendToBack();
    TRect GetObjectsBounds(bool selectedOnly) const;
    int IndexOf(const TBauteil* o) const;
    // Gives every object its Order anew along the list (after the list was
    // changed past the sheet).
    void RenumberOrder();
    void Invalidate(TBauteil* o);

    // ---- wires ----
    void AttachPinWires(TIOBauteil& c);
    void RemovePinStubs(TIOBauteil& c);
    TSegment& AddWirePiece(TPoint a, TPoint b);
    void AddWire(TPoint a, TPoint b);
    void DetachSelectedWires();
    void NormalizeAroundSelection();
    void NormalizeWires();
    TSegment* FindPinRootAt(TPoint p) const;
    bool IsOverWiringPoint(TPoint p) const;
    static TPoint OrthogonalEnd(TPoint anchor, TPoint p);
    void BeforePinChange(TIOBauteil& c);
    void AfterPinChange(TIOBauteil& c);

    // ---- macros ----
    // The macro pin components of this sheet, in drawing order.
    std::vector<TBTPin*> MacroPins() const;
    // Gives the owning macro as many pins as this sheet has pin components
    // (less `removing`) and names them after their labels.
    void UpdateOwnerMacroPins(int removing = 0);

    // ---- run ----
    // Numbers the nets, gives every input its driving output and every output
    // the outputs of its net, then starts every component.
    void PrepareSimulation();
    // One step: every component in drawing order, then the macro sheets depth
    // first. Re-entrant: hardware waits call it from inside a component.
    void SimStep();
    void TimerTickAll();
    void SimStopAll();
    void SimStartAll();
    void SetShowLineStates(bool v);
    void SetShowLiveStates(bool v);
    // Wire pieces whose logic state changed are handed to paintPiece; then
    // components with a changed pin stub to paintStubs.
    void UpdateLineStates(const std::function<void(TSegment&)>& paintPiece,
                          const std::function<void(TIOBauteil&)>& paintStubs);
    std::string MacroPinLabel(int32_t n) const;
    int32_t MacroPinCount() const;
    TPlatine* TopSheet();
    // True while the top sheet is inside a step (also a nested one).
    bool InStep();

    // ---- sheet services ----
    void SaveStates(TIniFile& ini);
    void LoadStates(TIniFile& ini, int mode = 0);
    // ofClass: which objects are listed (default: every component).
    void FillObjectTree(std::vector<TObjectTreeNode>& parent,
                        const std::function<bool(TBauteil&)>& ofClass = {});
    int SelectedCount() const;
    TBauteil* SelectedObject() const;
    bool SelectLooseWire();
    void CollectJumps();
    // The rubber-band lines for dragging the selection: one from each end of
    // a selected piece that an unselected piece also ends on.
    std::vector<TGummibandPoint> RubberBandPoints() const;

    // What the preparation of a run built for the step.
    TRunPlan Plan{*this};
    bool ShowLineStates = false;
    bool ShowLiveStates = false;
    // This sheet is the one shown in the editor (set by the editor view).
    bool Visible = false;
    std::vector<TBauteil*> JumpList;

    std::vector<std::unique_ptr<TBauteil>> Objects;
    TWireNormaliser Wiring{*this};
    TStream* ClipboardStream;
    const void* Palette = nullptr;
    std::string Name = "MAIN";
    uint8_t ToolMode = 1;          // 0 zoom, 1 select, 2 wire, 3 placing, 4 text
    uint8_t PreviousToolMode = 1;
    TPrintSettings Print;
    TPlatine* ParentSheet = nullptr;
    TMakro* OwnerMacro = nullptr;
    bool Destroying = false;
    bool DeletingMacroPin = false;
    bool FromPalette = false;
    bool Monochrome = false;

    ComponentReadEvent OnComponentRead;
    WriteElementEvent OnWriteElement;
    MacroReadEvent OnMacroRead;
    ComponentEvent OnComponentRemoved;
    SheetEvent OnSelectionChanged;
    // The editor view: start placing the pasted selection (bounds in sheet units).
    std::function<void(TPlatine&, TRect)> OnPasteStarted;
    ObjectEvent OnInvalidate;
    SheetEvent OnRepaint;

    // A macro's data after its name: the panel record, its sheet's objects
    // and the designer section. parent (may be null) is the sheet that holds
    // the macro; its OnMacroRead, when set, builds and reads the contents.
    static void ReadMacroData(TMakro& m, TReader& r, int version, TPlatine* parent);
    static void WriteMacroData(const TMakro& m, TWriter& w);

private:
    // Hooks the sheet sets on an object it reads or adds.
    void adopt(TBauteil& o);
    // Puts an object at the end of the list: its Order, its tag, the wire index.
    void append(std::unique_ptr<TBauteil> o);
    // The same objects in another order.
    void reordered();

    // What the passes over all objects ask of each (whether it is a
    // component, of which class), kept beside the list so that such a pass
    // reads one array and visits only the objects it is about. Each tag
    // names its object: a tag that names another one than the list holds
    // there is made again.
    struct TObjectTag {
        const TBauteil* object = nullptr;
        std::string_view componentClass;   // empty for wires and texts
    };
    std::vector<TObjectTag> tags_;
    void syncTags();
    const TObjectTag& tagAt(size_t i);
    uint64_t nextOrder_ = 0;
    // Counts every change of the list made by the sheet.
    uint64_t listChanges_ = 0;
    static void readMacroContent(TMakro& m, TReader& r, int version, TPlatine* parent);
    void pinLabelChanged(TBTPin& p);

    void repaint();

    // Numbering, naming and DDE items of one component (the per-object part
    // of RenumberClass, SetSheetName and CreateDdeItems).
    void numberComponent(TIOBauteil& c, int32_t k);
    void nameComponent(TIOBauteil& c);
    void createDdeItemsOf(TIOBauteil& c);
};

} // namespace vk
