/*
 * Checks the analog-to-digital and digital-to-analog converter components. The checks cover class
 * values, pin names and default names per language, how a voltage becomes a code and a code a
 * voltage, the hint text, the stream, the property dialog, a wired sheet and the painted symbol.
 * Inputs are driven by pointing an input's Driver at a free output whose Value the test sets. A
 * conversion is read back bit by bit through the output pin names. The dialog is run through a
 * replaced RunModal hook that fills the editors and presses OK or Cancel.
 */
#include "components/Converters.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "support/CircuitParts.h"
#include "support/DialogKit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

// A free output that drives one input, as a wire would.
struct Driver {
    // The free output's Value is what every input fed by this Driver reads, so a later feed with
    // another value also changes what earlier-fed inputs see.
    std::unique_ptr<TIOBauteil> src = MakeObject<TIOBauteil>();
    Driver() { src->SetOutputCount(1); }
    void feed(TIOBauteil& c, int input, Extended v)
    {
        src->Out(0).Value = v;
        c.In(input).Driver = &src->Out(0);
    }
};

// The ADC's code read back from its outputs by pin name.
unsigned codeOf(TBTADC& adc)
{
    // Pins are looked up by name because Out(0) is D7, not D0. Example: with only D7 at or above
    // kThreshold the code is 1 << 7 = 128.
    unsigned code = 0;
    for (int k = 0; k < adc.OutputCount; ++k)
        if (test::PinNamed(adc.Outputs, "D" + std::to_string(k)).Value >= kThreshold)
            code |= 1u << k;
    return code;
}

std::string lastLine(const std::string& s)
{
    // With no '\r', rfind returns npos, and npos + 1 wraps to 0, so the whole string is returned.
    return s.substr(s.rfind('\r') + 1);
}

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(Converters, ClassValuesAndPins)
{
    auto adc = MakeObject<TBTADC>();
    EXPECT_EQ(adc->Prefix, "ADC");
    EXPECT_EQ(adc->HelpContext, 18395);
    EXPECT_TRUE(adc->HasDialog);
    ASSERT_EQ(adc->OutputCount, 8);
    EXPECT_EQ(adc->In(0).Name, "E");
    EXPECT_EQ(adc->Out(0).Name, "D7");
    EXPECT_EQ(adc->Out(7).Name, "D0");
    EXPECT_EQ(adc->Minimum, 0);
    EXPECT_EQ(adc->Maximum, 5.0L);

    auto dac = MakeObject<TBTDAC>();
    EXPECT_EQ(dac->Prefix, "DAC");
    EXPECT_EQ(dac->HelpContext, 18400);
    ASSERT_EQ(dac->InputCount, 8);
    EXPECT_EQ(dac->In(0).Name, "D0");
    EXPECT_EQ(dac->In(7).Name, "D7");
    EXPECT_EQ(dac->Out(0).Name, "A");

    // Language 3 has empty names. The loop is followed by SetUiLanguage(0) so later tests see the
    // default language again.
    struct Case { int lang; const char* adc; const char* dac; } names[] = {
        {0, "A/D-Wandler", "D/A-Wandler"}, {1, "ADC", "DAC"},
        {2, "Convertisseur\rA/N", "Convertisseur\rN/A"}, {3, "", ""},
    };
    for (auto c : names) {
        SetUiLanguage(c.lang);
        EXPECT_EQ(adc->GetDefaultName(), c.adc);
        EXPECT_EQ(dac->GetDefaultName(), c.dac);
    }
    SetUiLanguage(0);

    // Re-created pins are named again.
    adc->SetResolution(12);
    EXPECT_EQ(adc->Out(0).Name, "D11");
    dac->SetResolution(3);
    EXPECT_EQ(dac->In(2).Name, "D2");
}

TEST(Converters, AnalogToDigital)
{
    // Worked cases: 8 bits over 0..5 give a step of 5/255, so 2.5 is 127.5 steps and rounds to the
    // even 128. 2 bits over -1..1 give a step of 2/3, so 0 lies 1.5 steps above the minimum and
    // gives 2.
    struct Case { int bits; Extended mn, mx, x; unsigned code; } cases[] = {
        {8, 0, 5, -1, 0}, {8, 0, 5, 7, 255}, {8, 0, 5, 2.5L, 128}, {8, 0, 5, 0, 0}, {8, 0, 5, 5, 255},
        {16, 0, 5, 5, 65535}, {16, 0, 5, 2.5L, 32768}, {2, -1, 1, 0, 2},   // 1.5 rounds to even
        {8, 5, 0, 1, 255},                         // minimum above maximum: all bits high
        {8, 3, 3, 3, 0}, {8, 3, 3, -7, 0},         // no range: code 0
    };
    Driver d;
    for (auto c : cases) {
        // A fresh ADC for each case, so SimStart derives its step from that case's resolution and
        // range.
        auto adc = MakeObject<TBTADC>();
        adc->SetResolution(c.bits);
        adc->Minimum = c.mn;
        adc->Maximum = c.mx;
        // SimStart comes before the feed because the step is fixed here, as the next test shows.
        adc->SimStart();
        d.feed(*adc, 0, c.x);
        adc->Calculate();
        EXPECT_EQ(codeOf(*adc), c.code) << c.bits << " bits " << double(c.mn) << ".." << double(c.mx) << " x="
                                        << double(c.x);
    }

    // NaN on the input gives code 0, not a fault.
    auto adc = MakeObject<TBTADC>();
    adc->SimStart();
    d.feed(*adc, 0, NAN);
    adc->Calculate();
    EXPECT_EQ(codeOf(*adc), 0u);
}

TEST(Converters, StepIsFixedAtTheStart)
{
    Driver d;
    auto adc = MakeObject<TBTADC>();
    adc->SimStart();   // step 5/255
    adc->Maximum = 2.5L;
    // Trace: 4 is clamped to the new maximum 2.5, and 2.5 / (5/255) = 127.5 rounds to 128.
    d.feed(*adc, 0, 4);   // clamped by the new maximum, converted with the old step
    adc->Calculate();
    EXPECT_EQ(codeOf(*adc), 128u);
    // A new start takes the step 2.5/255, so the same clamped 2.5 now gives the full 255.
    adc->SimStart();
    adc->Calculate();
    EXPECT_EQ(codeOf(*adc), 255u);

    // A step from a smaller range that overflows 16 bits keeps the low 16 bits
    // and never faults, whatever the size.
    adc->Minimum = 0;
    adc->Maximum = 1e-30L;
    adc->SimStart();
    adc->Maximum = 1e90L;
    d.feed(*adc, 0, 1e90L);
    adc->Calculate();
    EXPECT_EQ(codeOf(*adc), 0u);   // only zeros below bit 64 of so large a code
}

TEST(Converters, DigitalToAnalog)
{
    auto dac = MakeObject<TBTDAC>();
    dac->SimStart();
    // All eight unconnected inputs read high, giving code 255, which is 255 * 5/255 = 5.
    dac->Calculate();   // unconnected inputs read high
    EXPECT_EQ(dac->Out(0).Value, 5.0L);

    // Each input gets its own Driver, so setting one bit does not change the others.
    std::vector<Driver> d(8);
    for (int i = 0; i < 8; ++i)
        d[size_t(i)].feed(*dac, i, i == 7 ? kHigh : kLow);
    dac->Calculate();
    EXPECT_NEAR(double(dac->Out(0).Value), 128 * 5.0 / 255, 1e-12);

    // The minimum offsets; a reversed range falls from it.
    dac->Minimum = 1;
    dac->Maximum = 0;
    dac->SimStart();
    d[0].feed(*dac, 0, kHigh);
    d[7].feed(*dac, 7, kLow);
    dac->Calculate();
    EXPECT_NEAR(double(dac->Out(0).Value), 1 - 1.0 / 255, 1e-12);

    // Outputs are not written at the start of a run.
    dac->Out(0).Value = 3;
    dac->SimStart();
    EXPECT_EQ(dac->Out(0).Value, 3);
}

TEST(Converters, Hint)
{
    auto adc = MakeObject<TBTADC>();
    const std::string hint = adc->GetHintText();
    // The last hint line is the code range in hex: 8 bits end at 00FFh, 16 bits at FFFFh and 10
    // bits at 03FFh (1023).
    EXPECT_EQ(lastLine(hint), "0000h ... 00FFh");
    EXPECT_NE(hint.find("\r" + FloatToText(0) + " ... " + FloatToText(5) + "\r"), std::string::npos) << hint;
    // The hint begins with the base class's hint text unchanged.
    EXPECT_EQ(hint.substr(0, adc->TGrundBT::GetHintText().size()), adc->TGrundBT::GetHintText());
    adc->SetResolution(16);
    EXPECT_EQ(lastLine(adc->GetHintText()), "0000h ... FFFFh");
    auto dac = MakeObject<TBTDAC>();
    dac->SetResolution(10);
    EXPECT_EQ(lastLine(dac->GetHintText()), "0000h ... 03FFh");
}

TEST(Converters, StreamOfTheRange)
{
    auto dac = MakeObject<TBTDAC>();
    TStream all, base;
    TWriter wa(all), wb(base);
    dac->SaveToStream(wa);
    dac->TGrundBT::SaveToStream(wb);
    // 0 and 5.0 as raw 80-bit values, no tags.
    const Bytes tail(all.bytes().begin() + ptrdiff_t(base.size()), all.bytes().end());
    EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40}));

    dac->Minimum = -1.0L / 3;
    dac->Maximum = 1e40L;
    dac->SetResolution(12);
    TStream s;
    TWriter w(s);
    dac->SaveToStream(w);
    s.seek(0);
    TReader r(s);
    auto back = MakeObject<TBTDAC>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(back->Minimum, -1.0L / 3);
    EXPECT_EQ(back->Maximum, 1e40L);
    EXPECT_EQ(back->InputCount, 12);
    EXPECT_EQ(back->In(11).Name, "D11");

    // Cut inside the maximum: an error, and the minimum stays untouched.
    Bytes cut = s.bytes();
    // Dropping 3 bytes ends the stream inside the last stored value. The test expects a
    // StreamError and the minimum left at its default 0.
    cut.resize(cut.size() - 3);
    TStream sc(cut, false);
    TReader rc(sc);
    auto damaged = MakeObject<TBTDAC>();
    EXPECT_THROW(damaged->LoadFromStream(rc, 46), StreamError);
    EXPECT_EQ(damaged->Minimum, 0);
}

namespace {

struct DialogRun {
    std::vector<std::string> labels;
    std::string caption;
    std::function<void(TDefault_Dlg&)> fill;
    bool ok = true;
    DialogRun()
    {
        // The hook records the caption and the row labels, lets the test's fill change the
        // editors, then presses OK or Cancel. It returns the dialog result, which EditProperties
        // passes on (1 for OK, 2 for Cancel in these tests).
        DialogHooks().RunModal = [this](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            labels.clear();
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            if (fill)
                fill(dlg);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
    }
    // Resetting the hooks stops later tests from running dialogs through this object's captured
    // this pointer.
    ~DialogRun() { DialogHooks() = TDialogHooks{}; }
};


} // namespace

TEST(Converters, Dialog)
{
    {
        // OK: resolution, range and options are taken.
        DialogRun run;
        auto adc = MakeObject<TBTADC>();
        adc->SetLabel("Tank");
        run.fill = [](TDefault_Dlg& dlg) {
            // Row 0 is the resolution spin box, limited to 2..16 and starting at the current 8.
            // Row 1 is the range and row 3 is the name. Row 2, the options, gets no editor input.
            EXPECT_EQ(editor<TSpinPropEditor>(dlg, 0)->Spin->minimum(), 2);
            EXPECT_EQ(editor<TSpinPropEditor>(dlg, 0)->Spin->maximum(), 16);
            EXPECT_EQ(editor<TSpinPropEditor>(dlg, 0)->Spin->value(), 8);
            editor<TSpinPropEditor>(dlg, 0)->Spin->setValue(12);
            editor<TRangePropEditor>(dlg, 1)->Edit1->setText("-2");
            editor<TRangePropEditor>(dlg, 1)->Edit2->setText("10");
            editor<TEditPropEditor>(dlg, 3)->Edit->setText("Level");
        };
        EXPECT_EQ(adc->EditProperties(), 1);
        EXPECT_EQ(run.caption, "Tank");
        EXPECT_EQ(run.labels, (std::vector<std::string>{Translate("Auflösung") + " [bit]",
                                                        Translate("Bereich") + " [min/max]", Translate("Optionen"),
                                                        Translate("Name"), Translate("Zur Laufzeit einstellbar")}));
        EXPECT_EQ(adc->OutputCount, 12);
        EXPECT_EQ(adc->Out(0).Name, "D11");
        EXPECT_EQ(adc->Minimum, -2);
        EXPECT_EQ(adc->Maximum, 10);
        EXPECT_EQ(adc->GetLabel(), "Level");
    }
    {
        // Cancel still reads the range back from its texts.
        DialogRun run;
        run.ok = false;
        auto dac = MakeObject<TBTDAC>();
        dac->Maximum = 1.0L / 3;
        run.fill = [](TDefault_Dlg& dlg) {
            editor<TSpinPropEditor>(dlg, 0)->Spin->setValue(4);
            editor<TRangePropEditor>(dlg, 1)->Edit1->setText("7");
        };
        // Cancel leaves the resolution at 8 but still parses the range texts. The maximum
        // therefore becomes 1/3 after a round trip through its text, which differs from the exact
        // 1/3.
        EXPECT_EQ(dac->EditProperties(), 2);
        EXPECT_EQ(dac->InputCount, 8);
        EXPECT_EQ(dac->Minimum, 0);
        EXPECT_NE(dac->Maximum, 1.0L / 3);
        EXPECT_EQ(dac->Maximum, TextToValue(FloatToText(1.0L / 3)));
        EXPECT_NEAR(double(dac->Maximum), 0.33333333, 1e-12);
        EXPECT_EQ(dac->GetLabel(), dac->GetDefaultName());
    }
    {
        // During a run only the range is offered.
        DialogRun run;
        // While Running is set only the range row exists, so the range editor sits at index 0.
        // Running is cleared again before the checks.
        Program().Running = true;
        auto adc = MakeObject<TBTADC>();
        run.fill = [](TDefault_Dlg& dlg) { editor<TRangePropEditor>(dlg, 0)->Edit2->setText("2,5"); };
        adc->EditProperties();
        Program().Running = false;
        EXPECT_EQ(run.labels, (std::vector<std::string>{Translate("Bereich") + " [min/max]"}));
        EXPECT_EQ(adc->Maximum, 2.5L);
        EXPECT_EQ(adc->OutputCount, 8);
    }
}

namespace {

// Places o so that its pin (first input or first output) lies at height y.
template <class T>
T& placeLevel(TPlatine& sheet, std::unique_ptr<T> o, int32_t x, int32_t y, bool byOutput)
{
    // The pin's offset from the object's top is pin.Y - o->Y. Example: a pin 40 units below the
    // top at y = 1000 gives top = 960.
    const TBauteilPin& pin = byOutput ? o->Out(0) : o->In(0);
    const int32_t top = y - (pin.Y - o->Y);
    return test::Place(sheet, std::move(o), x, top);
}

} // namespace

TEST(Converters, InACircuit)
{
    // Both registries are filled before a sheet is built and simulated.
    RegisterCoreClasses();
    RegisterComponentClasses();
    using namespace vk::test;
    TPlatine sheet;
    auto adcObj = MakeObject<TBTADC>();
    // The ADC is moved to 1000,1000 before anything is placed, so its input's height is known when
    // the source is lined up with it.
    adcObj->MoveBy(1000 - adcObj->X, 1000 - adcObj->Y);
    auto& src = placeLevel(sheet, MakeObject<TTestSource>(), 400, adcObj->In(0).Y, true);
    auto& adc = static_cast<TBTADC&>(sheet.AddObject(std::move(adcObj)));
    sheet.AddWire(WiringPoint(src.Out(0)), WiringPoint(adc.In(0)));
    const TBauteilPin& msb = PinNamed(adc.Outputs, "D7");
    auto& probe = placeLevel(sheet, MakeObject<TTestProbe>(), msb.X + 200, msb.Y, false);
    sheet.AddWire(WiringPoint(msb), WiringPoint(probe.In(0)));

    auto& dac = Place(sheet, MakeObject<TBTDAC>(), 1000, 3000);
    auto& analog = placeLevel(sheet, MakeObject<TTestProbe>(), dac.Out(0).X + 200, dac.Out(0).Y, false);
    sheet.AddWire(WiringPoint(dac.Out(0)), WiringPoint(analog.In(0)));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();

    // D7 is set from code 128 on. 2.4 is 122.4 steps and rounds to 122 (low), 2.6 is 132.6 and
    // rounds to 133 (high). -3 clamps to code 0 and 9 clamps to 255.
    for (auto [x, high] : {std::pair{2.4L, false}, {2.6L, true}, {-3.0L, false}, {9.0L, true}}) {
        src.Value = x;
        sheet.SimStep();
        EXPECT_EQ(probe.High, high) << double(x);
    }
    // The DAC's inputs stay unconnected, so it reads all bits high and outputs the full 5.
    EXPECT_EQ(analog.Value, 5.0L);
}

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

namespace {

// Dark pixels inside the body, one sheet unit per pixel.
int inkInBody(TIOBauteil& c)
{
    // The body is moved to 100,100 on a white 600x800 image. Pixels with gray below 100 are
    // counted inside the body, inset 4 units on each side so the outline is left out.
    QImage img(600, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    c.MoveBy(100 - c.X, 100 - c.Y);
    {
        // The painter lives in its own scope so it is destroyed, ending the painting, before the
        // pixels are read.
        QPainter painter(&img);
        TCanvas canvas(&painter);
        c.Paint(canvas);
    }
    int n = 0;
    for (int y = c.Body.top + 4; y < c.Body.bottom - 4; ++y)
        for (int x = c.Body.left + 4; x < c.Body.right - 4; ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

} // namespace

TEST(Converters, GlyphOnlyForKnownLanguages)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    // Each class is created by name after registration, so each is checked to draw something
    // inside its body in the default language.
    for (const char* cls : {"TBTADC", "TBTDAC", "TBTIntConv", "TBTIntOp", "TBTIntToBytes", "TBTIntBit",
                            "TBTIntCheckBit", "TBTIntFromBytes"}) {
        auto obj = CreateObjectByName(cls);
        EXPECT_GT(inkInBody(static_cast<TIOBauteil&>(*obj)), 20) << cls;
    }
    auto adc = MakeObject<TBTADC>();
    // In language 3 the ADC draws nothing inside its body.
    SetUiLanguage(3);
    EXPECT_EQ(inkInBody(*adc), 0);
    SetUiLanguage(0);
}
