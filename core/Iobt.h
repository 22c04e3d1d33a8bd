#pragma once
// Components: objects with input pins "E0".."En" on one side and output pins
// "A0".."An" on the other, a name of prefix and number, a user label, an
// optional front-panel element, the simulation operations, and the pin access
// through which every component reads its inputs and writes its outputs.
#include "core/Bauteil.h"
#include "core/ComponentPool.h"
#include "core/PinCell.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TFP_Element;
struct TComponentRow;

// Logic levels: 2.5 or more is high; outputs write 5.0 and 0.0.
constexpr Extended kHigh = 5.0L;
constexpr Extended kLow = 0.0L;
constexpr Extended kThreshold = 2.5L;

// v >= kThreshold. On x86 an 80-bit comparison costs several cycles of the
// floating-point unit per read, and reading levels is most of what a step
// does; one integer read of the number's top gives the same answer. Bytes
// 6..9 hold the upper 16 bits of the mantissa below the sign and exponent:
// for positive numbers that word orders like the number, and 2.5 (1.25 *
// 2^1) has nothing in the bits left out, so the word of any number from
// 2.5 on is at least 2.5's word and that of any number below it is less.
// One subtraction and one unsigned comparison then say "from 2.5 up to
// infinity": negative numbers and NaN lie beyond. Only patterns no
// arithmetic makes (unnormals, a signalling NaN whose payload lies in the
// lower 48 bits) can read differently from the comparison.
inline bool AtLeastThreshold(const Extended& v)
{
#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
    static_assert(kThreshold == 2.5L, "the word below is that of 2.5");
    constexpr uint32_t kFrom = 0x4000A000u;     // 2.5
    constexpr uint32_t kInfinity = 0x7FFF8000u; // +inf
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(&v) + 6, sizeof w);
    return w - kFrom <= kInfinity - kFrom;
#else
    return v >= kThreshold;
#endif
}

// v = h ? kHigh : kLow. An 80-bit store takes the floating-point unit
// several cycles; bytes 2..9 go out as one integer store and bytes 0..1 as
// another (5.0 is 1.25 * 2^2), so the read above, which lies inside the
// first, takes the value straight from the store buffer.
inline void SetLevel(Extended& v, bool h)
{
#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
    static_assert(kHigh == 5.0L && kLow == 0.0L, "the words below are those of 5 and 0");
    const uint64_t top = h ? 0x4001A00000000000ull : 0;
    const uint16_t low = 0;
    std::memcpy(reinterpret_cast<char*>(&v) + 2, &top, sizeof top);
    std::memcpy(&v, &low, sizeof low);
#else
    v = h ? kHigh : kLow;
#endif
}

// A pin's level in the run plan's cells, for a reference that is a cell or
// (an input) open, which reads high; and an output's level written there.
inline bool RefHigh(const TPinRef& r, const Extended* cells)
{
    return (r.cell < 0 || AtLeastThreshold(cells[r.cell])) != r.inverted;
}
inline void SetRefHigh(const TPinRef& r, Extended* cells, bool h)
{
    SetLevel(cells[r.cell], h != r.inverted);
}

class TBauteilPin {
public:
    explicit TBauteilPin(bool isOutput = false) : IsOutput(isOutput) {}

    const std::string& GetText() const { return Text; }
    void SetText(const std::string& s);
    void SetName(std::string_view name);   // cut to 10 characters

    // "$" string pin, "/" active low, "|" edge input.
    bool IsStringPin() const { return !Name.empty() && Name[0] == '$'; }
    // The number this pin drives: string pins convert their text.
    Extended Number() const { return IsStringPin() ? TextNumber() : Value; }
    Extended TextNumber() const;

    // What a step reads and writes comes first, in one cache line.
    TPinValue Value;
    Extended OwnValue = 0;         // outputs: the value this output drives by itself
    TBauteilPin* Driver = nullptr; // inputs: the output driving the net
    std::vector<TBauteilPin*> NetOutputs;   // outputs: every output on the net, itself included
    bool Inverted = false;
    const bool IsOutput;
    bool Connected = false;
    std::string Name;
    int32_t X = 0, Y = 0;          // wiring point: the outer end of its stub
    int32_t StubLength = kStubLength;
    TBauteil* Stub = nullptr;      // the zero-length wire piece at the wiring point
    std::string Text;
};

class TIOBauteil : public TBauteil {
public:
    using PinChangeEvent = std::function<void(TIOBauteil*)>;

    TIOBauteil();
    ~TIOBauteil() override;

    static void* operator new(std::size_t size) { return AllocateComponent(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeComponent(p, size); }

    static constexpr std::string_view StaticClassName() { return "TIOBauteil"; }
    std::string_view ClassName() const override { return "TIOBauteil"; }
    void AfterConstruction() override;

    // Simulation.
    virtual void Calculate() {}
    // Calculate as a plain function of the plan's arrays, for the step to
    // call without visiting this object; null where Calculate needs it. The
    // plan uses it only while every pin is a cell of its own (an open input
    // counts) and no output shares its net with another.
    virtual TStepKernel StepKernel() const { return nullptr; }
    // What of this object that kernel reads besides the plan's arrays (the
    // state it keeps between steps): where those members begin, within 32
    // bytes from there, for the step to fetch ahead; null for a kernel that
    // reads none of it, which is then given no object at all.
    virtual const void* StepKernelState() const { return this; }
    virtual void SimStart() {}
    virtual void SimStop() { SimStart(); }
    virtual void PrepareStart() {}
    // A hardware component in a run: the top sheet's step becomes the wait
    // callback of its interface and ports (an empty function clears it), then
    // the interface looks for its device.
    virtual void SetRunWait(std::function<void()> step) {}
    virtual void DetectDevice() {}
    // DDE components: the sheet's path (then the items are cleared), the
    // creation of the server items, the client links at a run's start and
    // the release of the conversations at its stop.
    virtual void SetDdeServerPath(const std::string& path) {}
    virtual void CreateDdeServerItems() {}
    virtual void LinkDdeClients() {}
    virtual void FreeDdeConversations() {}
    // The component got a new number (an analyser retitles its window).
    virtual void Renumbered() {}

    // Pins.
    virtual void SetInputCount(int32_t n);
    virtual void SetOutputCount(int32_t n);
    // Whether a record of this class may carry these pin counts. A record
    // that does not fit is damaged and is refused before any pin is built,
    // so no step, name or drawing reaches a pin that is not there. By
    // default the counts of the row, or without one the counts the class
    // was made with; classes whose counts vary otherwise (by their dialog or
    // their data) state their own rule here.
    virtual bool AcceptsPinCounts(int32_t inputs, int32_t outputs) const
    {
        return Row ? RowAccepts(inputs, outputs) : inputs == InputCount && outputs == OutputCount;
    }
    // By default the names of the row's pin lists, if it has them.
    virtual void NameInputs();
    virtual void NameOutputs();
    // Takes the row's prefix, pin counts, help context and flags.
    virtual void ApplyRow(const TComponentRow& row);

    virtual int32_t GetBoxWidth() const;
    virtual void SetNumber(int32_t n) { Number = n; }
    // The row's default name; empty without a row.
    virtual std::string GetDefaultName() const;
    virtual std::string GetLabel() const { return Label; }
    virtual void SetLabel(const std::string& s);
    virtual void SetFrontElement(TFP_Element* e) { FrontElement = e; }

    void SetSelected(bool v) override;
    bool HitTest(TPoint device, const TCanvas& canvas) const override;
    void MoveBy(int32_t dx, int32_t dy) override;
    TRect GetBounds() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;

    // Pin names: n pins from `first` on get stem0..stem<n-1> (descending:
    // the other way); a list gives its names to the pins from `first` on;
    // a pin list of a row ("A0..3 B0..3 C0") names every pin of the side,
    // those past its end with no name. Names past the last pin are dropped.
    void NameRun(bool inputs, int first, std::string_view stem, int n, bool descending = false);
    void NamePins(bool inputs, int first, std::initializer_list<std::string_view> names);
    void NamePinList(bool inputs, std::string_view list);

    // The centre of the body, as the symbols inside it are placed.
    TPoint BodyCentre() const
    {
        return {Body.left + (Body.right - Body.left) / 2, Body.top + (Body.bottom - Body.top) / 2};
    }

    void SetMirrored(bool m);
    void UpdateLayout();
    void DrawVerticalCaption(TCanvas& canvas, const std::string& text, TColor colour) const;

    // Pin access; i is a 0-based index into the inputs or outputs. The
    // number paths are inline: every component calls them in every step.
    bool InputHigh(int i) const
    {
        if (InRefs) {
            const TPinRef r = InRefs[i];
            if (r.cell >= 0 || r.cell == TPinRef::kOpen)
                return RefHigh(r, Cells);
        }
        return InputHighViaPin(i);
    }
    Extended InputValue(int i) const
    {
        if (InRefs) {
            const TPinRef r = InRefs[i];
            if (r.cell != TPinRef::kViaPin) {
                const Extended v = r.cell >= 0 ? Cells[r.cell] : 0.0L;
                return r.inverted ? -v : v;
            }
        }
        return InputValueViaPin(i);
    }
    int32_t InputWord(int i) const;
    Extended InputLevel(int i) const
    {
        if (InRefs) {
            const TPinRef r = InRefs[i];
            if (r.cell == TPinRef::kOpen)
                return r.inverted ? kLow : kHigh;
            if (r.cell >= 0) {
                const Extended v = Cells[r.cell];
                if (!r.inverted)
                    return v;
                return v > kThreshold ? kLow : kHigh;
            }
        }
        return InputLevelViaPin(i);
    }
    std::string InputText(int i) const;
    void SetOutputHigh(int i, bool h)
    {
        if (OutRefs) {
            const TPinRef r = OutRefs[i];
            if (r.cell >= 0 && !r.shared) {
                SetRefHigh(r, Cells, h);
                return;
            }
        }
        SetOutputHighViaPin(i, h);
    }
    void SetOutputValue(int i, Extended x)
    {
        if (OutRefs) {
            const TPinRef r = OutRefs[i];
            if (r.cell >= 0 && !r.shared) {
                Cells[r.cell] = r.inverted ? -x : x;
                return;
            }
        }
        SetOutputValueViaPin(i, x);
    }
    void SetOutputLevel(int i, Extended x);
    void SetOutputText(int i, const std::string& s);

    // A pin was inverted or set back (a click on its root): a prepared run
    // follows at its next read.
    void PinInversionChanged();

    // What the live-state display of this component shows, as one number: a
    // live redraw repaints the component only when it differs from the one
    // last shown. kAlwaysRedraw where that cannot be told.
    static constexpr uint64_t kAlwaysRedraw = ~uint64_t(0);
    virtual uint64_t LiveStateKey() const { return kAlwaysRedraw; }
    uint64_t ShownLiveKey = kAlwaysRedraw;

    TBauteilPin& In(int i) { return *Inputs[size_t(i)]; }
    TBauteilPin& Out(int i) { return *Outputs[size_t(i)]; }
    const TBauteilPin& In(int i) const { return *Inputs[size_t(i)]; }
    const TBauteilPin& Out(int i) const { return *Outputs[size_t(i)]; }
    std::string Name() const { return Prefix + std::to_string(Number); }
    // The settings section of this component's retained state: the sheet
    // path, ".", prefix and number.
    std::string StateSection(const std::string& sheetPath) const { return sheetPath + "." + Name(); }

    TFP_Element* FrontElement = nullptr;
    std::string Label;
    int32_t InputCount = 0, OutputCount = 0;
    TRect Body;
    std::vector<std::unique_ptr<TBauteilPin>> Inputs, Outputs;
    std::string FrontElementClass;   // at most 20 characters
    std::string Prefix;              // at most 10 characters
    int32_t Number = 0;
    // How many pin stubs of this component its sheet holds (the sheet
    // counts them): equal to the pins whose stub is there, the stubs are
    // found through the pins when the component goes.
    int32_t StubsOnSheet = 0;
    PinChangeEvent OnAfterPinChange;
    PinChangeEvent OnBeforePinChange;
    bool Mirrored = false;
    TBauteilPin* MacroPinDriver = nullptr;
    TColor Colour = 0;
    bool RuntimeAdjustable = false;
    // The description row of a stamped class; null for the others.
    const TComponentRow* Row = nullptr;

protected:
    bool RowAccepts(int32_t inputs, int32_t outputs) const;
    // Writes a value to a possibly shared net (a sum when shared).
    static void DriveNet(TBauteilPin& p, Extended v)
    {
        if (p.NetOutputs.size() < 2)
            p.Value = v;
        else
            DriveSharedSum(p, v);
    }
    static void DriveSharedSum(TBauteilPin& p, Extended v);
    // A logic level on a shared net: wired OR.
    static void DriveSharedLevel(TBauteilPin& p, Extended v);

private:
    // The pin-object paths: before a run is prepared and for pins the plan
    // does not hold. Out of line, so that the cell paths stay small.
    bool InputHighViaPin(int i) const;
    Extended InputValueViaPin(int i) const;
    Extended InputLevelViaPin(int i) const;
    void SetOutputHighViaPin(int i, bool h);
    void SetOutputValueViaPin(int i, Extended x);
};

// Largest pin count a stream may ask for; anything above is a damaged record.
constexpr int32_t kMaxPins = 4096;

// Draws a text turned by angle degrees with an Arial font of the canvas
// font's height, then restores the canvas font.
void DrawRotatedText(TCanvas& canvas, int32_t x, int32_t y, const std::string& text, int angle);

} // namespace vk
