#include "components/AnalogSwitching.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace vk {

namespace {

void namePins(std::vector<std::unique_ptr<TBauteilPin>>& pins, std::initializer_list<const char*> names)
{
    size_t i = 0;
    for (const char* n : names) {
        if (i >= pins.size())
            break;
        pins[i++]->SetName(n);
    }
}

} // namespace

// ---------------------------------------------------------------- shared ground

void TAnalogSmallBase::Init(const char* prefix, int inputs, int outputs, int32_t helpContext,
                            bool hasDialog)
{
    PinsIn = inputs;
    PinsOut = outputs;
    Setup(prefix, inputs, outputs, helpContext, hasDialog);
}

void TAnalogSmallBase::Paint(TCanvas& canvas)
{
    TBoxedBlock::Paint(canvas);
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Pen.Style = psSolid;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    const int32_t cx = Body.left + (Body.right - Body.left) / 2;
    const int32_t cy = Body.top + (Body.bottom - Body.top) / 2;
    PaintGlyph(canvas, cx, cy);
}

TAnalogSmallBase::Options TAnalogSmallBase::AddOptions(TPropScrollbox& box) const
{
    Options o;
    o.shown = !Program().Running && !Program().RunOnly;
    o.label = Label;
    o.adjustable = RuntimeAdjustable;
    if (o.shown) {
        box.AddCaption(Translate("Optionen"));
        box.AddEdit(Translate("Name"), o.label, 0, 120);
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), o.adjustable);
    }
    return o;
}

void TAnalogSmallBase::ApplyOptions(const Options& o)
{
    // The rows write back on OK only: after Cancel these are the old values.
    if (!o.shown)
        return;
    if (o.label != Label)
        SetLabel(o.label);
    RuntimeAdjustable = o.adjustable;
}

std::string TAnalogSmallBase::StateSection(const std::string& sheetPath) const
{
    return sheetPath + "." + Prefix + std::to_string(Number);
}

// ---------------------------------------------------------------- increment

void TBT_Inkretment::AfterConstruction()
{
    TAnalogSmallBase::AfterConstruction();
    Init("INC", 5, 1, 18426, false);
}

void TBT_Inkretment::NameInputs() { namePins(Inputs, {"INC", "U/D", "|CLK", "/RST", "RES"}); }
void TBT_Inkretment::NameOutputs() { namePins(Outputs, {"Z"}); }

std::string TBT_Inkretment::GetDefaultName() const
{
    return ByLanguage("Inkrementation", "Incrementation", "Incrémentation", TOtherLanguage::Empty);
}

void TBT_Inkretment::Calculate()
{
    const Extended inc = InputValue(0);
    const bool up = InputHigh(1);
    const bool clk = InputHigh(2);
    if (!InputHigh(3))
        Z = InputValue(4);
    else if (Clock.Falling(clk))
        Z = up ? Z + inc : Z - inc;
    SetOutputValue(0, Z);
    Clock.Store(clk);
}

void TBT_Inkretment::SimStart()
{
    Z = 0;
}

void TBT_Inkretment::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Z", double(Z));
}

void TBT_Inkretment::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Z = ini.ReadFloat(StateSection(sheetPath), "Z", 0.0);
}

// ---------------------------------------------------------------- analog delay

void TBT_AnalogDelay::AfterConstruction()
{
    TAnalogSmallBase::AfterConstruction();
    Init("ADL", 2, 1, 18427, true);
    SetLength(100);
}

void TBT_AnalogDelay::NameInputs() { namePins(Inputs, {"IN", "|CLK"}); }
void TBT_AnalogDelay::NameOutputs() { namePins(Outputs, {"OUT"}); }

std::string TBT_AnalogDelay::GetDefaultName() const
{
    return ByLanguage("Analogverzögerung", "Analogue delay", "Délai analogique", TOtherLanguage::Empty);
}

void TBT_AnalogDelay::SetLength(int32_t n)
{
    // A length of 0 would never wrap the index; a damaged file must not
    // make the ring huge.
    N = std::clamp(n, kMinLength, kMaxLength);
    Values.assign(size_t(N) + 1, 0.0L);
    Index = 0;
}

void TBT_AnalogDelay::Calculate()
{
    const bool clk = InputHigh(1);
    if (Clock.Falling(clk)) {
        SetOutputValue(0, Values[size_t(Index)]);
        Values[size_t(Index)] = InputValue(0);
        if (++Index >= N)
            Index = 0;
    }
    Clock.Store(clk);
}

void TBT_AnalogDelay::SimStart()
{
    std::fill(Values.begin(), Values.begin() + N, 0.0L);
    Index = 0;
}

int TBT_AnalogDelay::EditProperties()
{
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(GetLabel());
    dlg.HelpContext = HelpContext;
    int n = N;
    dlg.PropScrollbox->AddSpin(Translate("Verzögerung") + " [x CLK]", n, kMinLength, kMaxLength, 64);
    const Options o = AddOptions(*dlg.PropScrollbox);
    const int result = dlg.ShowModal();
    // Set again whatever the result: the stored values are dropped.
    SetLength(n);
    ApplyOptions(o);
    return result;
}

void TBT_AnalogDelay::SaveToStream(TWriter& w) const
{
    TAnalogSmallBase::SaveToStream(w);
    w.WriteInteger(N);
}

void TBT_AnalogDelay::LoadFromStream(TReader& r, int version)
{
    TAnalogSmallBase::LoadFromStream(r, version);
    SetLength(r.ReadInteger());
}

// ---------------------------------------------------------------- comparator

void TBTAnalogVgl::AfterConstruction()
{
    TAnalogSmallBase::AfterConstruction();
    // The prefix follows the language in effect when the object is made.
    Init("", 2, 3, 18430, false);
    Prefix = ByLanguage("AVG", "ACP", "CPA", TOtherLanguage::Empty);
}

void TBTAnalogVgl::NameInputs() { namePins(Inputs, {"A", "B"}); }
void TBTAnalogVgl::NameOutputs() { namePins(Outputs, {"A<B", "A=B", "A>B"}); }

std::string TBTAnalogVgl::GetDefaultName() const
{
    return ByLanguage("Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique", TOtherLanguage::Empty);
}

void TBTAnalogVgl::Calculate()
{
    const Extended a = InputValue(0);
    const Extended b = InputValue(1);
    SetOutputHigh(0, a < b);
    SetOutputHigh(1, a == b);
    SetOutputHigh(2, a > b);
}

void TBTAnalogVgl::SimStart()
{
    for (int i = 0; i < 3; ++i)
        SetOutputValue(i, 0.0L);
}

// ---------------------------------------------------------------- sample and hold

void TBTSample::AfterConstruction()
{
    TAnalogSmallBase::AfterConstruction();
    Init("S&H", 2, 1, 18425, false);
}

void TBTSample::NameInputs() { namePins(Inputs, {"E", "/Hld"}); }
void TBTSample::NameOutputs() { namePins(Outputs, {"A"}); }

std::string TBTSample::GetDefaultName() const
{
    return ByLanguage("Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur", TOtherLanguage::Empty);
}

void TBTSample::Calculate()
{
    if (InputHigh(1))
        Held = InputValue(0);
    SetOutputValue(0, Held);
}

void TBTSample::SimStart()
{
    Held = 0;
    SetOutputValue(0, 0.0L);
}

void TBTSample::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Hold", double(Held));
}

void TBTSample::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Held = ini.ReadFloat(StateSection(sheetPath), "Hold", 0.0);
    SetOutputValue(0, Held);
}

void TBTSample::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 36, cy - 22, "S&H");
}

// ---------------------------------------------------------------- relays

void TRelaisBase::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 3;
    canvas.Rectangle(cx - 20, cy - 24, cx + 20, cy + 24);
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx - 12, cy + 12);   // blade
    canvas.LineTo(cx + 12, cy - 8);
    canvas.MoveTo(cx - 20, cy + 12);   // common lead
    canvas.LineTo(cx - 12, cy + 12);
    canvas.MoveTo(cx + 12, cy - 12);   // contact lead
    canvas.LineTo(cx + 20, cy - 12);
}

void TBTRelais::AfterConstruction()
{
    TRelaisBase::AfterConstruction();
    Init("REL", 3, 1, 18420, false);
}

void TBTRelais::NameInputs() { namePins(Inputs, {"E0", "E1", "SEL"}); }
void TBTRelais::NameOutputs() { namePins(Outputs, {"A"}); }

std::string TBTRelais::GetDefaultName() const
{
    return ByLanguage("Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées", TOtherLanguage::Empty);
}

void TBTRelais::Calculate()
{
    SetOutputValue(0, InputHigh(2) ? InputValue(1) : InputValue(0));
}

void TBTRelais_2::AfterConstruction()
{
    TRelaisBase::AfterConstruction();
    Init("REL", 2, 2, 18422, false);
}

void TBTRelais_2::NameInputs() { namePins(Inputs, {"E", "SEL"}); }
void TBTRelais_2::NameOutputs() { namePins(Outputs, {"A1", "A0"}); }

std::string TBTRelais_2::GetDefaultName() const
{
    return ByLanguage("Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties", TOtherLanguage::Empty);
}

void TBTRelais_2::Calculate()
{
    const Extended e = InputValue(0);
    const bool sel = InputHigh(1);
    SetOutputValue(0, sel ? e : 0.0L);
    SetOutputValue(1, sel ? 0.0L : e);
}

// ---------------------------------------------------------------- trigger

void TBTTrigger::AfterConstruction()
{
    TAnalogSmallBase::AfterConstruction();
    Init("TRG", 1, 1, 18415, true);
}

void TBTTrigger::NameInputs() { namePins(Inputs, {"E"}); }
void TBTTrigger::NameOutputs() { namePins(Outputs, {"A"}); }

std::string TBTTrigger::GetDefaultName() const
{
    return "Trigger";
}

void TBTTrigger::Calculate()
{
    SetOutputHigh(0, InputValue(0) > Threshold);
}

void TBTTrigger::SimStart()
{
    SetOutputHigh(0, false);
}

int TBTTrigger::EditProperties()
{
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(GetLabel());
    dlg.HelpContext = HelpContext;
    std::string text = FloatToText(Threshold);
    dlg.PropScrollbox->AddEdit(Translate("Schwelle"), text, 0, 64);
    const Options o = AddOptions(*dlg.PropScrollbox);
    const int result = dlg.ShowModal();
    // Read back whatever the result; on Cancel the text is the shown one.
    Threshold = TextToValue(text);
    ApplyOptions(o);
    return result;
}

void TBTTrigger::SaveToStream(TWriter& w) const
{
    TAnalogSmallBase::SaveToStream(w);
    w.Write(&Threshold, 10);   // 80-bit extended, no tag
}

void TBTTrigger::LoadFromStream(TReader& r, int version)
{
    TAnalogSmallBase::LoadFromStream(r, version);
    Extended v = 0;
    r.Read(&v, 10);
    Threshold = v;
}

std::string TBTTrigger::GetHintText() const
{
    return TAnalogSmallBase::GetHintText() + "\r= " + FloatToText(Threshold);
}

void TBTTrigger::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const TColor c = canvas.Pen.Color;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = c;
    canvas.FillRect(TRect{cx - 8, cy - 12, cx + 8, cy + 12});
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx - 24, cy + 12);   // lower left lead
    canvas.LineTo(cx - 8, cy + 12);
    canvas.MoveTo(cx + 8, cy - 12);    // upper right lead
    canvas.LineTo(cx + 24, cy - 12);
}

void RegisterAnalogSwitchingClasses()
{
    RegisterClass<TBT_Inkretment>();
    RegisterClass<TBT_AnalogDelay>();
    RegisterClass<TBTAnalogVgl>();
    RegisterClass<TBTSample>();
    RegisterClass<TBTRelais>();
    RegisterClass<TBTRelais_2>();
    RegisterClass<TBTTrigger>();
}

} // namespace vk
