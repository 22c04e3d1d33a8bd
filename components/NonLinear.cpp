/*
 * Implements the three blocks declared in the header; each reads its parameters from input pins on
 * every Calculate. The two-position controller keeps an On flag that flips only when the actual
 * value leaves the band w ± h/2. The play element keeps a band [L, H] that the input drags along.
 * Both write their state to the retained-state INI file in SaveState, and LoadState puts it
 * straight back on the output. The dead zone keeps no state and maps its three inputs through the
 * static Characteristic.
 */
#include "components/NonLinear.h"

#include "components/BoxedBlock.h"
#include "core/ClassRegistry.h"
#include "platform/Canvas.h"
#include "platform/IniFile.h"

namespace vk {

namespace {
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

const TComponentRow kTwoPositionRow{
    .ClassName = "TBT_2_Punkt_Regler", .Prefix = {"2HYS-"},
    .DefaultName = {"2-Punkt-Regler", "Two-position\rcontroller", "Contrôleur\rdeux-positions", kNone},
    .HelpContext = 18856, .Inputs = 3, .Outputs = 1, .InputNames = "X+ X- HYS", .OutputNames = "ON"};
const TComponentRow kPlayRow{
    .ClassName = "TBT_Spiel", .Prefix = {"HYS-"}, .DefaultName = {"Spiel", "Play", "Lecture", kNone},
    .HelpContext = 18428, .Inputs = 2, .Outputs = 1, .InputNames = "X HYS", .OutputNames = "Y"};
const TComponentRow kDeadZoneRow{
    .ClassName = "TBT_Totzone", .Prefix = {"DZN-"}, .DefaultName = {"Totzone", "Dead zone", "Zone morte", kNone},
    .HelpContext = 18429, .Inputs = 3, .Outputs = 1, .InputNames = "X XL XH", .OutputNames = "Y"};

// ---- two-position controller ----

void TBT_2_Punkt_Regler::Calculate()
{
    const Extended w = InputValue(0), x = InputValue(1), h = InputValue(2);
    // The controller switches off only above w + h/2 and on only below w - h/2; in between the
    // state holds. Example w = 50, h = 4: once on it stays on until x > 52, and once off it stays
    // off until x < 48. The output is written only when the state flips.
    if (On && x > w + h / 2) {
        On = false;
        SetOutputHigh(0, false);
    } else if (!On && x < w - h / 2) {
        On = true;
        SetOutputHigh(0, true);
    }
}

void TBT_2_Punkt_Regler::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TPoint c = BodyCentre();
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBlack;
    canvas.Rectangle(c.x - 40, c.y - 54, c.x + 40, c.y + 26);
    // The switching loop: low level, rising at the right edge, high level,
    // falling at the left edge.
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    // The vertical segments at x ± 12 are the two switching edges of the hysteresis loop.
    const TPoint loop[] = {{c.x - 34, c.y + 16}, {c.x + 12, c.y + 16}, {c.x + 12, c.y - 44},
                           {c.x - 12, c.y - 44}, {c.x - 12, c.y + 16}};
    canvas.Polyline(loop);
    canvas.MoveTo(c.x + 12, c.y - 44);
    canvas.LineTo(c.x + 34, c.y - 44);
    canvas.Pen.Width = 1;
}

void TBT_2_Punkt_Regler::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteBool(StateSection(sheetPath), "Status", On);
}

void TBT_2_Punkt_Regler::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // A missing key reads as off. The output is set here because Calculate writes it only on a
    // change, so without this line the pin would not match the loaded state.
    On = ini.ReadBool(StateSection(sheetPath), "Status", false);
    SetOutputHigh(0, On);
}

// ---- backlash ----

void TBT_Spiel::Calculate()
{
    const Extended x = InputValue(0), w = InputValue(1);
    // Re-centre the band on its present middle so that a new width acts at once.
    const Extended m = L + (H - L) / 2;
    L = m - w / 2;
    H = m + w / 2;
    // An input above the upper edge pulls the band up so that its top sits on x, and the output is
    // the band's middle. Example w = 2, band [1, 3], x = 5: H = 5, L = 3, Value = 4. An input
    // inside the band leaves the output as it was.
    if (x > H) {
        H = x;
        L = x - w;
        Value = x - w / 2;
        SetOutputValue(0, Value);
    }
    if (x < L) {
        L = x;
        H = x + w;
        Value = x + w / 2;
        SetOutputValue(0, Value);
    }
}

void TBT_Spiel::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TPoint c = BodyCentre();
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 2;
    // Two parallel slanted lines, joined at both ends by short horizontals.
    canvas.MoveTo(c.x - 36, c.y + 20);
    canvas.LineTo(c.x + 4, c.y - 40);
    canvas.MoveTo(c.x - 4, c.y + 20);
    canvas.LineTo(c.x + 36, c.y - 40);
    canvas.MoveTo(c.x - 36, c.y + 20);
    canvas.LineTo(c.x - 4, c.y + 20);
    canvas.MoveTo(c.x + 4, c.y - 40);
    canvas.LineTo(c.x + 36, c.y - 40);
    canvas.Pen.Width = 1;
}

void TBT_Spiel::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    const std::string section = StateSection(sheetPath);
    ini.WriteFloat(section, "Output", double(Value));
    ini.WriteFloat(section, "HLimit", double(H));
    ini.WriteFloat(section, "LLimit", double(L));
}

void TBT_Spiel::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const std::string section = StateSection(sheetPath);
    // Missing keys load as 0. The output is written here because Calculate writes it only when the
    // input pushes the band.
    Value = ini.ReadFloat(section, "Output", 0);
    H = ini.ReadFloat(section, "HLimit", 0);
    L = ini.ReadFloat(section, "LLimit", 0);
    SetOutputValue(0, Value);
}

// ---- dead zone ----

Extended TBT_Totzone::Characteristic(Extended x, Extended lo, Extended hi)
{
    // An empty or reversed range has no dead zone, and the output is the offset from lo.
    if (lo >= hi)
        return x - lo;
    // Example lo = 2, hi = 5: x = 3 gives 0, x = 5 gives 5 - 5 = 0, x = 7 gives 2, and x = 1 gives
    // -1. So the curve is continuous at both edges even though hi lies outside the half-open
    // range.
    if (x >= lo && x < hi)
        return 0;
    if (x >= hi)
        return x - hi;
    return x - lo;
}

void TBT_Totzone::Calculate()
{
    SetOutputValue(0, Characteristic(InputValue(0), InputValue(1), InputValue(2)));
}

void TBT_Totzone::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TPoint c = BodyCentre();
    canvas.Pen.Width = 2;
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(c.x - 40, c.y - 10);
    canvas.LineTo(c.x + 40, c.y - 10);
    canvas.MoveTo(c.x, c.y + 26);
    canvas.LineTo(c.x, c.y - 50);
    canvas.Pen.Color = clRed;
    // The flat middle segment is the zone that gives 0, and the slanted ends are the pass-through
    // parts.
    const TPoint curve[] = {{c.x - 38, c.y + 18}, {c.x - 14, c.y - 10}, {c.x + 14, c.y - 10},
                            {c.x + 38, c.y - 38}};
    canvas.Polyline(curve);
    canvas.Pen.Width = 1;
}

void RegisterNonLinearClasses()
{
    RegisterClass<TBT_2_Punkt_Regler>();
    RegisterClass<TBT_Spiel>();
    RegisterClass<TBT_Totzone>();
}

} // namespace vk
