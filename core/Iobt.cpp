/*
 * Implements the box component's pins: creating and naming them, laying them out around the body,
 * storing them in streams, and reading and writing their values through inversion. Pin counts come
 * from a component row or from a stream. Each count change rebuilds that pin list, renames it and
 * redoes the layout, calls OnBeforePinChange and OnAfterPinChange around the work, and clears the
 * run plan's references to the pins. An output that shares its net with others goes through
 * DriveSharedLevel or DriveSharedSum; these compute one net value from every member's OwnValue and
 * write it to all of them.
 */
#include "core/Iobt.h"

#include "core/ComponentRow.h"
#include "core/Globals.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "platform/Filer.h"

#include <cmath>

namespace vk {

// An unconnected input reads high, or low when inverted. A connected one compares its driver's
// number with kThreshold, and inversion flips the result.
bool TIOBauteil::InputHighViaPin(int i) const
{
    const TBauteilPin& p = *Inputs[size_t(i)];
    if (!p.Driver)
        return !p.Inverted;
    return (p.Driver->Number() >= kThreshold) != p.Inverted;
}

// Inversion negates the value; an unconnected input gives 0 either way.
Extended TIOBauteil::InputValueViaPin(int i) const
{
    const TBauteilPin& p = *Inputs[size_t(i)];
    Extended v = p.Driver ? p.Driver->Number() : 0.0L;
    return p.Inverted ? -v : v;
}

Extended TIOBauteil::InputLevelViaPin(int i) const
{
    const TBauteilPin& p = *Inputs[size_t(i)];
    if (!p.Driver)
        return p.Inverted ? kLow : kHigh;
    Extended v = p.Driver->Number();
    if (!p.Inverted)
        return v;
    // When inverted, a value becomes a level: above kThreshold gives kLow, otherwise kHigh. An
    // uninverted value passes through unchanged.
    return v > kThreshold ? kLow : kHigh;
}

void TIOBauteil::SetOutputHighViaPin(int i, bool h)
{
    TBauteilPin& p = *Outputs[size_t(i)];
    if (p.Inverted)
        h = !h;
    const Extended v = h ? kHigh : kLow;
    // A pin with fewer than two outputs on its net takes the level directly. On a shared net, the
    // level is combined with the other outputs first.
    if (p.NetOutputs.size() < 2)
        p.Value = v;
    else
        DriveSharedLevel(p, v);
}

void TIOBauteil::SetOutputValueViaPin(int i, Extended x)
{
    TBauteilPin& p = *Outputs[size_t(i)];
    DriveNet(p, p.Inverted ? -x : x);
}

// ---- pins ----

void TBauteilPin::SetText(const std::string& s)
{
    Text = s;
    Value = TextToValue(s);
}

void TBauteilPin::SetName(std::string_view name)
{
    // Names longer than 10 characters are cut off.
    Name.assign(name.substr(0, 10));
}

Extended TBauteilPin::TextNumber() const
{
    return TextToValue(Text);
}

// ---- construction ----

TIOBauteil::TIOBauteil()
{
    Kind = TKind::Component;
    X = 300;
    Y = 300;
    HelpContext = 1000;
    UpdateLayout();
}

TIOBauteil::~TIOBauteil() = default;

void TIOBauteil::AfterConstruction()
{
    // Layout, number and mirroring are reset first. The row, when set, is applied last, so its
    // counts and names win.
    SetFrontElement(nullptr);
    UpdateLayout();
    SetNumber(0);
    SetMirrored(false);
    MacroPinDriver = nullptr;
    SetLabel(GetDefaultName());
    if (Row)
        ApplyRow(*Row);
}

void TIOBauteil::ApplyRow(const TComponentRow& row)
{
    Row = &row;
    SetInputCount(row.Inputs);
    SetOutputCount(row.Outputs);
    FrontElementClass.clear();
    Prefix = row.Prefix.Pick();
    HasDialog = row.HasDialog;
    WantsTicks = row.WantsTicks;
    HelpContext = row.HelpContext;
    // Named once more with both sides in place: some classes name one side
    // by the count of the other.
    NameInputs();
    NameOutputs();
}

std::string TIOBauteil::GetDefaultName() const
{
    return Row ? Row->DefaultName.Pick() : std::string();
}

bool TIOBauteil::RowAccepts(int32_t inputs, int32_t outputs) const
{
    return Row->Accepts(inputs, outputs);
}

// ---- pin names ----

void TIOBauteil::NameInputs()
{
    if (Row && Row->InputNames)
        NamePinList(true, Row->InputNames);
}

void TIOBauteil::NameOutputs()
{
    if (Row && Row->OutputNames)
        NamePinList(false, Row->OutputNames);
}

void TIOBauteil::NameRun(bool inputs, int first, std::string_view stem, int n, bool descending)
{
    auto& pins = inputs ? Inputs : Outputs;
    // Names stem0..stem(n-1), or the reverse when descending: stem "D", n=3, descending gives D2,
    // D1, D0. Pins past the end of the list are skipped.
    for (int i = 0; i < n && first + i < int(pins.size()); ++i)
        pins[size_t(first + i)]->SetName(std::string(stem) + std::to_string(descending ? n - 1 - i : i));
}

void TIOBauteil::NamePins(bool inputs, int first, std::initializer_list<std::string_view> names)
{
    auto& pins = inputs ? Inputs : Outputs;
    int i = first;
    for (std::string_view name : names) {
        if (i < 0 || i >= int(pins.size()))
            break;
        pins[size_t(i++)]->SetName(name);
    }
}

void TIOBauteil::NamePinList(bool inputs, std::string_view list)
{
    auto& pins = inputs ? Inputs : Outputs;
    const std::vector<std::string> names = ExpandPinNames(list);
    // Pins beyond the expanded name list get an empty name.
    for (size_t i = 0; i < pins.size(); ++i)
        pins[i]->SetName(i < names.size() ? std::string_view(names[i]) : std::string_view());
}

void TIOBauteil::SetLabel(const std::string& s)
{
    Label = s;
    // Carriage returns become blanks, so a label cannot add lines to the '\r'-separated hint text.
    for (char& c : Label)
        if (c == '\r')
            c = ' ';
}

// ---- pin counts and layout ----

void TIOBauteil::SetInputCount(int32_t n)
{
    // OnBeforePinChange fires even when n equals the current count; OnAfterPinChange fires only
    // when the pins are rebuilt.
    if (OnBeforePinChange)
        OnBeforePinChange(this);
    if (n == InputCount)
        return;
    InputCount = n;
    InRefs = OutRefs = nullptr;   // the run plan's view of the pins is void
    // The component leaves the step kernel before its old pins are freed.
    if (StepSlot)
        LeaveStepKernel(*StepSlot, *this);
    // Clearing drops every old pin along with its inversion and name. A negative n leaves no pins.
    Inputs.clear();
    Inputs.reserve(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_unique<TBauteilPin>(false);
        // Default names E0, E1, and so on, which NameInputs replaces when the row supplies names.
        p->SetName("E" + std::to_string(i));
        Inputs.push_back(std::move(p));
    }
    NameInputs();
    UpdateLayout();
    if (OnAfterPinChange)
        OnAfterPinChange(this);
}

// Copies the inversion flags into the run plan's pin references, when they exist, so a plan
// already built sees the change.
void TIOBauteil::PinInversionChanged()
{
    if (InRefs)
        for (size_t i = 0; i < Inputs.size(); ++i)
            InRefs[i].inverted = Inputs[i]->Inverted;
    if (OutRefs)
        for (size_t i = 0; i < Outputs.size(); ++i)
            OutRefs[i].inverted = Outputs[i]->Inverted;
}

void TIOBauteil::SetOutputCount(int32_t n)
{
    if (OnBeforePinChange)
        OnBeforePinChange(this);
    if (n == OutputCount)
        return;
    OutputCount = n;
    InRefs = OutRefs = nullptr;
    if (StepSlot)
        LeaveStepKernel(*StepSlot, *this);
    Outputs.clear();
    Outputs.reserve(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_unique<TBauteilPin>(true);
        p->SetName("A" + std::to_string(i));
        Outputs.push_back(std::move(p));
    }
    NameOutputs();
    UpdateLayout();
    if (OnAfterPinChange)
        OnAfterPinChange(this);
}

int32_t TIOBauteil::GetBoxWidth() const
{
    // The width follows the side with more pins: up to 4 pins gives 100, 5 to 8 gives 140, more
    // gives 160.
    int32_t m = std::max(InputCount, OutputCount);
    if (m < 5)
        return 100;
    if (m <= 8)
        return 140;
    return 160;
}

void TIOBauteil::SetMirrored(bool m)
{
    Mirrored = m;
    UpdateLayout();
}

void TIOBauteil::UpdateLayout()
{
    Body.left = X;
    Body.top = Y;
    // The height is 40 per pin plus 40, with room for at least one pin: 3 pins give 160.
    int32_t m = std::max(InputCount, OutputCount);
    if (m == 0)
        m = 1;
    Body.right = X + GetBoxWidth();
    Body.bottom = Y + 40 * (m + 1);
    // The first pin's offset is s/(k+1), rounded half to even, times PinPitch. For example, m=3
    // gives s=8, so k=3 gives 2*PinPitch and k=1 gives 4*PinPitch; later pins follow 40 units
    // apart.
    const int32_t s = 2 * (m + 1);
    auto offsetFor = [&](size_t k) {
        return int32_t(RoundHalfEven(Extended(s) / Extended(k + 1))) * PinPitch;
    };
    auto place = [&](std::vector<std::unique_ptr<TBauteilPin>>& pins, int32_t x, bool reversed) {
        const size_t k = pins.size();
        if (k == 0)
            return;
        const int32_t offset = offsetFor(k);
        for (size_t i = 0; i < k; ++i) {
            // A reversed list is placed from the top down starting with its last pin, so the last
            // pin takes the top slot.
            TBauteilPin& p = *pins[reversed ? k - 1 - i : i];
            p.X = x;
            p.Y = Y + offset + 40 * int32_t(i);
        }
    };
    if (!Mirrored) {
        place(Inputs, Body.left - 40, false);
        place(Outputs, Body.right + 40, true);
    } else {
        place(Inputs, Body.right + 40, true);
        place(Outputs, Body.left - 40, false);
    }
    for (auto& p : Inputs)
        p->StubLength = kStubLength;
    for (auto& p : Outputs)
        p->StubLength = kStubLength;
}

TRect TIOBauteil::GetBounds() const
{
    TRect r{Body.left - 8, Body.top - 8, Body.right + 8, Body.bottom + 8};
    const bool in = InputCount > 0, out = OutputCount > 0;
    // The 60-unit margin for pin lines goes on each side that has pins; a component without any
    // pins still gets it on the left.
    if ((in && !Mirrored) || (out && Mirrored) || (!in && !out))
        r.left -= 60;
    if ((out && !Mirrored) || (in && Mirrored))
        r.right += 60;
    return r;
}

void TIOBauteil::MoveBy(int32_t dx, int32_t dy)
{
    X += dx;
    Y += dy;
    UpdateLayout();
}

void TIOBauteil::SetSelected(bool v)
{
    Selected = v;
    // Pin stubs follow the selection and are invalidated on their sheet so that they repaint.
    for (auto* list : {&Inputs, &Outputs})
        for (auto& p : *list)
            if (p->Stub) {
                p->Stub->SetSelected(v);
                if (p->Stub->Sheet)
                    p->Stub->Sheet->Invalidate(p->Stub);
            }
}

std::string TIOBauteil::GetHintText() const
{
    std::string text;
    // The hint lines are separated by '\r': prefix and number, then the label only when it differs
    // from the default name, then the default name.
    if (!Prefix.empty())
        text += Prefix + " " + std::to_string(Number) + "\r";
    const std::string def = GetDefaultName();
    if (GetLabel() != def)
        text += GetLabel() + "\r";
    return text + def;
}

// ---- stream ----

void TIOBauteil::SaveToStream(TWriter& w) const
{
    // The order of fields here must match LoadFromStream: position, counts, mirroring, one
    // inversion flag per pin, then the runtime flag and the label.
    TBauteil::SaveToStream(w);
    w.WriteInteger(X);
    w.WriteInteger(Y);
    w.WriteInteger(InputCount);
    w.WriteInteger(OutputCount);
    w.WriteBoolean(Mirrored);
    for (const auto& p : Inputs)
        w.WriteBoolean(p->Inverted);
    for (const auto& p : Outputs)
        w.WriteBoolean(p->Inverted);
    w.WriteBoolean(RuntimeAdjustable);
    w.WriteString(Label);
}

void TIOBauteil::LoadFromStream(TReader& r, int version)
{
    TBauteil::LoadFromStream(r, version);
    X = r.ReadInteger();
    Y = r.ReadInteger();
    auto readCount = [&](const char* what) {
        size_t at = r.stream().position();
        int32_t n = r.ReadInteger();
        // Every pin stores one byte from version 3 on: a larger count cannot be real.
        if (n < 0 || n > kMaxPins || (version >= 3 && size_t(n) > r.stream().remaining()))
            r.fail(std::string(what) + " count " + std::to_string(n) + " out of range", at);
        return n;
    };
    const size_t countsAt = r.stream().position();
    int32_t nIn = readCount("input");
    int32_t nOut = readCount("output");
    // The counts are checked against the class before any pin is rebuilt.
    if (!AcceptsPinCounts(nIn, nOut))
        r.fail(std::string(ClassName()) + ": " + std::to_string(nIn) + " inputs and " +
                   std::to_string(nOut) + " outputs do not fit this component",
               countsAt);
    SetInputCount(nIn);
    SetOutputCount(nOut);
    SetMirrored(r.ReadBoolean());
    // Streams before version 3 hold no inversion flags, so every pin loads uninverted.
    if (version >= 3) {
        for (auto& p : Inputs)
            p->Inverted = r.ReadBoolean();
        for (auto& p : Outputs)
            p->Inverted = r.ReadBoolean();
    } else {
        for (auto& p : Inputs)
            p->Inverted = false;
        for (auto& p : Outputs)
            p->Inverted = false;
    }
    if (version >= 40) {
        RuntimeAdjustable = r.ReadBoolean();
        std::string label = r.ReadString();
        // In library load mode the stored label is read but not applied.
        if (!Program().LibraryLoadMode)
            SetLabel(label);
    } else {
        RuntimeAdjustable = false;
        SetLabel(GetDefaultName());
    }
    UpdateLayout();
}

// ---- pin access ----

int32_t TIOBauteil::InputWord(int i) const
{
    const TBauteilPin& p = *Inputs[size_t(i)];
    if (!p.Driver)
        return 0;
    // Clamped to 0..65535 and then rounded half to even: 2.5 gives 2 and 70000 gives 65535. A NaN
    // fails the >= test and becomes 0.
    Extended v = InputValue(i);
    if (v > 65535.0L)
        v = 65535.0L;
    if (!(v >= 0.0L))
        v = 0.0L;
    return int32_t(RoundHalfEven(v));
}

std::string TIOBauteil::InputText(int i) const
{
    const TBauteilPin& p = *Inputs[size_t(i)];
    if (!p.Driver)
        return {};
    // A string pin passes on its text; a number pin is converted to text.
    if (p.Driver->IsStringPin())
        return p.Driver->Text;
    return FloatToText(p.Driver->Value);
}

void TIOBauteil::DriveSharedSum(TBauteilPin& p, Extended v)
{
    // Every member's Value becomes the sum of all members' OwnValue: contributions of 1 and 2.5
    // give 3.5 on both pins.
    p.OwnValue = v;
    Extended sum = 0.0L;
    for (const TBauteilPin* o : p.NetOutputs)
        sum += o->OwnValue;
    for (TBauteilPin* o : p.NetOutputs)
        o->Value = sum;
}

void TIOBauteil::DriveSharedLevel(TBauteilPin& p, Extended v)
{
    p.OwnValue = v;
    // Any member above kThreshold makes the whole net kHigh; otherwise the net is kLow.
    bool any = false;
    for (const TBauteilPin* o : p.NetOutputs)
        if (o->OwnValue > kThreshold) {
            any = true;
            break;
        }
    const Extended net = any ? kHigh : kLow;
    for (TBauteilPin* o : p.NetOutputs)
        o->Value = net;
}

void TIOBauteil::SetOutputLevel(int i, Extended x)
{
    TBauteilPin& p = *Outputs[size_t(i)];
    // Inversion swaps exactly kHigh and kLow and negates any other value.
    if (p.Inverted) {
        if (x == kHigh)
            x = kLow;
        else if (x == kLow)
            x = kHigh;
        else
            x = -x;
    }
    DriveNet(p, x);
}

void TIOBauteil::SetOutputText(int i, const std::string& s)
{
    Outputs[size_t(i)]->SetText(s);
}

} // namespace vk
