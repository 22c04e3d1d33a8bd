#pragma once
// Root of every object that lies on a circuit sheet: components, wire pieces
// and text labels. The sheet paints, hit-tests, moves, streams, ticks and
// edits its objects only through these virtual operations.
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

class TCanvas;
class TIniFile;
class TPlatine;
struct TPinRef;
struct TStepSlot;
class TReader;
class TWriter;

// Declares the class name that the object stream and the class registry use.
#define VK_CLASS(Name)                                                          \
public:                                                                         \
    static constexpr std::string_view StaticClassName() { return #Name; }       \
    std::string_view ClassName() const override { return #Name; }              \
private:

class TBauteil {
public:
    TBauteil() = default;
    TBauteil(const TBauteil&) = delete;
    TBauteil& operator=(const TBauteil&) = delete;
    virtual ~TBauteil();

    static constexpr std::string_view StaticClassName() { return "TBauteil"; }
    virtual std::string_view ClassName() const { return "TBauteil"; }

    // Second construction phase, run by the factory right after the
    // constructor, so that steps calling overridable operations reach the
    // concrete class (its default name, its pin counts).
    virtual void AfterConstruction() {}

    virtual void Paint(TCanvas& canvas) {}
    virtual void SetSelected(bool v) { Selected = v; }
    virtual bool GetSelected() const { return Selected; }
    // The point is in device coordinates of the canvas the sheet drew with.
    virtual bool HitTest(TPoint device, const TCanvas& canvas) const { return false; }
    virtual TPoint* HitWiringPoint(TPoint sheetPoint) { return nullptr; }
    virtual void* HitPinRoot(TPoint sheetPoint) { return nullptr; }
    virtual void MoveBy(int32_t dx, int32_t dy) {}
    virtual TRect GetBounds() const { return {}; }
    // The files (paths as stored) a stand-alone program of the circuit needs
    // beside it.
    virtual void StandAloneFiles(std::vector<std::string>& files) const {}
    virtual void SaveToStream(TWriter& w) const;
    virtual void LoadFromStream(TReader& r, int version);
    virtual void TimerTick() {}
    virtual int EditProperties() { return 0; }
    virtual std::string GetHintText() const { return {}; }
    virtual void SaveState(TIniFile& ini, const std::string& sheetPath) {}
    virtual void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) {}

    // Hardware components (the hardware area overrides these): whether this
    // is one, whether its device model is an older one (the palette lists
    // those last, greyed, without info box), the vendor information of its
    // interface, and freeing its interface before it takes another's
    // settings (the stream data brings a new one).
    virtual bool IsHardware() const { return false; }
    virtual bool IsLegacyHardware() const { return false; }
    virtual void ShowVendorLinks() {}
    virtual void ReleaseHardwareInterface() {}

    // Set by the run plan for a component: its pins in the plan's arrays, so
    // that a step reads and writes them without visiting the pin objects.
    // Null until a run is prepared. First, beside the virtual table pointer
    // the step's call reads anyway.
    TPinRef* InRefs = nullptr;
    TPinRef* OutRefs = nullptr;
    Extended* Cells = nullptr;
    // The component's entry in its sheet's step while a run is prepared; a
    // change of its pins sends the step back to its Calculate.
    TStepSlot* StepSlot = nullptr;

    int32_t X = 0, Y = 0;
    TPlatine* Sheet = nullptr;
    bool Selected = false;
    // What the sheet's passes ask of every object, answered without a
    // run-time type check: set by the wire and component constructors.
    enum class TKind : uint8_t { Other, Wire, Component };
    TKind Kind = TKind::Other;
    int32_t Reserved = 0;
    int32_t PinPitch = 20;
    bool WantsTicks = false;
    bool HasDialog = false;
    const void* Palette = nullptr;
    bool ShowLineStates = false;
    bool ShowLiveStates = false;
    bool LineStateChanged = false;
    bool Monochrome = false;
    int32_t HelpContext = 0;
    void* TreeNode = nullptr;
    // Rises with the object's place in its sheet's drawing order (the sheet
    // sets it when it takes the object up and when it reorders): the sheet
    // finds an object's place, and puts a few objects into drawing order,
    // without walking its list. 0 for an object put on a sheet otherwise.
    // Behind the fields that every pass over a sheet reads.
    uint64_t Order = 0;
};

// Sheet geometry in logical units.
constexpr int32_t kSheetSize = 20000;
constexpr int32_t kGrid = 20;
constexpr int32_t kStubLength = 40;
constexpr TColor kSelectedColor = 255;   // red

} // namespace vk

#include <memory>

namespace vk {

// Direct creation in two phases (the class registry does the same by name).
template <class T, class... Args>
std::unique_ptr<T> MakeObject(Args&&... args)
{
    auto obj = std::make_unique<T>(std::forward<Args>(args)...);
    obj->AfterConstruction();
    return obj;
}

} // namespace vk
