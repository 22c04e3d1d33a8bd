/*
 * Implements the P, PI, PID and PD controllers. The P computes its output in every step. The other
 * three share TReglerBT, which stores the output range after the sample rate, then the integral's
 * start value and the filter where the subclass returns them, and adds the matching dialog rows.
 * Their Calculate methods measure the seconds since TimeBase and, when the sample time T is above
 * 0, act only once T has passed. SimStart restarts the time base, and the PI and PID keep their
 * integral in an INI section as state.
 */
#include "components/Controllers.h"

#include "core/ClassRegistry.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"


namespace vk {

namespace {
constexpr TOtherLanguage kEnglish = TOtherLanguage::English;
} // namespace

const TComponentRow kPControllerRow{
    .ClassName = "TBT_P_Regler", .Prefix = {"P-"},
    .DefaultName = {"P-Regler", "P controller", "Contrôleur-P", kEnglish},
    .HelpContext = 18844, .Inputs = 3, .Outputs = 1, .InputNames = "X+ X- KP", .OutputNames = "Y"};
const TComponentRow kPIControllerRow{
    .ClassName = "TBT_PI_Regler", .Prefix = {"PI-"},
    .DefaultName = {"PI-Regler", "PI controller", "Contrôleur-PI", kEnglish},
    .HelpContext = 18847, .Inputs = 5, .Outputs = 1, .InputNames = "X+ X- KP KI /RST", .OutputNames = "Y",
    .HasDialog = true};
const TComponentRow kPIDControllerRow{
    .ClassName = "TBT_PID_Regler", .Prefix = {"PID-"},
    .DefaultName = {"PID-Regler", "PID controller", "Contrôleur-PID", kEnglish},
    .HelpContext = 18853, .Inputs = 6, .Outputs = 1, .InputNames = "X+ X- KP KI KD /RST", .OutputNames = "Y",
    .HasDialog = true};
const TComponentRow kPDControllerRow{
    .ClassName = "TBT_PD_Regler", .Prefix = {"PD-"},
    .DefaultName = {"PD-Regler", "PD controller", "Contrôleur-PD", kEnglish},
    .HelpContext = 18850, .Inputs = 4, .Outputs = 1, .InputNames = "X+ X- KP KD", .OutputNames = "Y",
    .HasDialog = true};

// ---- P ----

void TBT_P_Regler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), {{-36, 0}, {36, 0}});
}

void TBT_P_Regler::Calculate()
{
    // There are no limits: KP 2, X+ 5 and X- 3 give Y = 4.
    SetOutputValue(0, InputValue(2) * (InputValue(0) - InputValue(1)));
}

// ---- shared by PI, PID and PD ----

void TReglerBT::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    Rate.WriteTo(w);
    w.WriteFloat(Lower);
    w.WriteFloat(Upper);
    // InitValue and OwnFilter are non-const virtuals, so the const save calls them through a
    // non-const pointer. The overrides in the three controllers only return the address of a
    // field.
    auto* self = const_cast<TReglerBT*>(this);
    // The record length depends on the subclass: the PI adds Init, the PD adds the filter, and the
    // PID adds both in this order. LoadFromStream must read them in the same order.
    if (Extended* init = self->InitValue())
        w.WriteFloat(*init);
    if (TFilter* f = self->OwnFilter())
        f->WriteTo(w);
}

void TReglerBT::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Rate.ReadFrom(r, version);
    Lower = r.ReadFloat();
    Upper = r.ReadFloat();
    if (Extended* init = InitValue())
        *init = r.ReadFloat();
    if (TFilter* f = OwnFilter())
        f->ReadFrom(r);
}

void TReglerBT::AddOwnRows(TPropScrollbox& box)
{
    box.AddCaption(Translate("Ausgang"));
    // The texts are members because the dialog rows go on editing them while it is open, and
    // ReadOwnRows parses them afterwards.
    lowerText_ = FloatToText(Lower);
    upperText_ = FloatToText(Upper);
    box.AddRange(Translate("Grenze") + " [min/max]", lowerText_, upperText_);
    if (Extended* init = InitValue()) {
        initText_ = FloatToText(*init);
        box.AddCaption("Integration");
        box.AddEdit("Init", initText_, 0, 64);
    }
}

void TReglerBT::ReadOwnRows()
{
    // Crossed limits are kept as typed; Limit then lets Lower win.
    Lower = TextToValue(lowerText_);
    Upper = TextToValue(upperText_);
    if (Extended* init = InitValue())
        *init = TextToValue(initText_);
}

// ---- PI ----

void TBT_PI_Regler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), {{-36, 20}, {-28, 20}, {-28, -4}, {36, -44}});
}

void TBT_PI_Regler::Calculate()
{
    const int64_t now = Now();
    // /RST is active low: while input 4 is low, the integral is held at Init and TimeBase follows
    // now, so no time accrues.
    if (!InputHigh(4)) {
        I = Init;
        TimeBase = now;
    }
    const Extended e = InputValue(0) - InputValue(1);
    const Extended kp = InputValue(2), ki = InputValue(3);
    const Extended dt = Since(TimeBase, now);
    // With T = 0.1 s, a call at 0.13 s computes with dt 0.13, and the base then moves to 0.1 s, so
    // the next computation is due at 0.2 s. With T <= 0, every step computes.
    if (Rate.T > 0 && dt < Rate.T)
        return;
    // The integral also stays within the output range: e 2, KI 0.5 and dt 0.1 add 0.1.
    I = Limit(I + e * ki * dt);
    SetOutputValue(0, Limit(e * kp + I));
    // A fixed sample time keeps its grid: lateness is measured again next time.
    if (Rate.T > 0)
        TimeBase += SecondsToCounter(Rate.T);
    else
        TimeBase = now;
}

void TBT_PI_Regler::SimStart()
{
    TimeBase = Now();
    I = Init;
}

void TBT_PI_Regler::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Only the integral is written, and TimeBase is set again by SimStart.
    ini.WriteFloat(StateSection(sheetPath), "Value", double(I));
}

void TBT_PI_Regler::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // A missing key gives 0, not Init.
    I = ini.ReadFloat(StateSection(sheetPath), "Value", 0);
}

// ---- PID ----

void TBT_PID_Regler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), {{-36, 20}, {-28, 20}, {-28, -50}, {-24, -4}, {36, -40}});
}

void TBT_PID_Regler::Calculate()
{
    if (!InputHigh(5))
        I = Init;   // the schedule goes on
    const int64_t now = Now();
    const Extended e = InputValue(0) - InputValue(1);
    const Extended kp = InputValue(2), ki = InputValue(3), kd = InputValue(4);
    const Extended ef = Filter.Process(e);   // stepped in every step
    const Extended dt = Since(TimeBase, now);
    if (Rate.T > 0 && dt < Rate.T)
        return;
    // No time passed: the derivative is undefined; wait for time to pass and
    // take the whole interval then.
    if (dt <= 0)
        return;
    // Unlike the PI, the PID moves TimeBase to now, so dt is the whole interval since the last
    // computation, lateness included.
    I = Limit(I + ki * e * dt);
    // The derivative uses the filtered error: ef rising from 1 to 1.2 over dt 0.1 with KD 0.5 adds
    // 1.0.
    SetOutputValue(0, Limit(kp * e + I + kd * (ef - Previous) / dt));
    Previous = ef;
    TimeBase = now;
}

void TBT_PID_Regler::SimStart()
{
    // Time starts with the run: the pause since the last run is neither
    // integrated nor filtered. The filter's stages and the previous error
    // carry over.
    const int64_t now = Now();
    I = Init;
    TimeBase = now;
    // The filter's stamp is set to the run's start, and Started is set, before its first Process
    // of the run.
    Filter.Stamp = now;
    Filter.Started = true;
}

void TBT_PID_Regler::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Value", double(I));
}

void TBT_PID_Regler::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    I = ini.ReadFloat(StateSection(sheetPath), "Value", 0);
}

// ---- PD ----

void TBT_PD_Regler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), {{-36, 20}, {-28, 20}, {-28, -50}, {-24, -10}, {36, -10}});
}

void TBT_PD_Regler::Calculate()
{
    const int64_t now = Now();
    const Extended dt = Since(TimeBase, now);
    const Extended e = InputValue(0) - InputValue(1);
    const Extended kp = InputValue(2), kd = InputValue(3);
    const Extended ef = Filter.Process(e);   // stepped in every step
    if (Rate.T > 0 && dt < Rate.T)
        return;
    if (dt <= 0)
        return;   // as in the PID
    // There is no integral: KP 1, e 0.5 and an unchanged filtered error give Y = 0.5, held within
    // the output range.
    SetOutputValue(0, Limit(kp * e + kd * (ef - Previous) / dt));
    Previous = ef;
    // TimeBase moves to now, as in the PID, so the next dt and derivative span the full interval.
    TimeBase = now;
}

void TBT_PD_Regler::SimStart()
{
    const int64_t now = Now();
    TimeBase = now;
    Filter.Stamp = now;   // as in the PID: the pause is not filtered
    Filter.Started = true;
}

void RegisterControllerClasses()
{
    RegisterClass<TBT_P_Regler>();
    RegisterClass<TBT_PI_Regler>();
    RegisterClass<TBT_PID_Regler>();
    RegisterClass<TBT_PD_Regler>();
}

} // namespace vk
