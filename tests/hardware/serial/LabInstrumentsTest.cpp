// What the six serial lab instruments share: created by their class names,
// their COM number in the settings page, the settings file and the record,
// and a run on a COM port that does not open.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/SerialInstruments.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include "InstrumentLine.h"
#include "hardware/serial/SerialRegister.h"

#include <QComboBox>

#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

// Each entry gives the class name, its expected prefix and legacy flag, and the counts of output
// pins and inputs that the created interface must report.
struct Instrument {
    const char* cls;
    const char* prefix;
    bool legacy;
    int outputs, inputs;
};
// The six instruments that every test below walks through; for example, TMotech_LPS305 must come
// with 11 output pins and 13 inputs.
const Instrument kInstruments[] = {
    {"TLCR4080", "LCR4080-", false, 0, 27},      {"TAN80", "AN80-", true, 0, 4},
    {"TP500", "TMP-", true, 0, 1},               {"TMotech_LPS305", "LPS", true, 11, 13},
    {"TVoltcraft_MXG9810A", "MXG", false, 0, 5}, {"TVoltcraft_Digi35CPU", "PS", true, 3, 0},
};

} // namespace

TEST(LabInstruments, CreatedByClassNameWithTheirPins)
{
    HwTestEnv env;
    TSerialPortTable table;
    // Creation by class name only works once the serial classes are registered, so this must come
    // before the loop.
    RegisterSerialInterfaceClasses();
    for (const Instrument& i : kInstruments) {
        auto itf = CreateInterface(i.cls);
        ASSERT_TRUE(itf) << i.cls;
        EXPECT_EQ(itf->ClassName(), i.cls);
        EXPECT_EQ(itf->Praefix(), i.prefix);
        EXPECT_EQ(itf->Legacy, i.legacy) << i.cls;
        EXPECT_EQ(itf->OutputPinCount, i.outputs) << i.cls;
        EXPECT_EQ(itf->InputCount(), i.inputs) << i.cls;
        // Every instrument must derive from TSerialInterface, because the tests below cast to it
        // to reach the COM number.
        EXPECT_NE(dynamic_cast<TSerialInterface*>(itf.get()), nullptr) << i.cls;
    }
    // The older component names of the power supplies, the counter and the
    // thermometer build them.
    EXPECT_STREQ(HardwareClassOfComponent("TBTMotech300"), "TMotech_LPS305");
    // These map old component names to current class names, so older hardware files still build
    // the right interface.
    EXPECT_STREQ(HardwareClassOfComponent("TBTVoltcraft_MXG9810A"), "TVoltcraft_MXG9810A");
    EXPECT_STREQ(HardwareClassOfComponent("TBTVoltcraft_DIGI_35_CPU"), "TVoltcraft_Digi35CPU");
    EXPECT_STREQ(HardwareClassOfComponent("TBTP500"), "TP500");
}

TEST(LabInstruments, ComNumberInPageSettingsFileAndRecord)
{
    HwTestEnv env;
    TSerialPortTable table;
    // The hardware classes are registered as well, because the TBTHardware container is also made
    // by class name.
    RegisterHardwareClasses();
    RegisterSerialInterfaceClasses();
    test::TempDir dir;
    for (const Instrument& i : kInstruments) {
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(CreateInterface(i.cls));
        // Stands in for the user: it takes the first row whose editor is a combo box, expects 101
        // entries, picks index 5 and presses OK. If no combo box is found it returns 2, so the
        // check on EditProperties fails.
        SetModalRunner([](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            QComboBox* com = nullptr;
            for (int r = 0; p && r < p->RowCount() && !com; ++r)
                com = qobject_cast<QComboBox*>(p->RowEditor(r));
            EXPECT_NE(com, nullptr);
            if (!com)
                return 2;
            EXPECT_EQ(com->count(), 101);
            com->setCurrentIndex(5);
            p->OkClick();
            return d.result();
        });
        // EditProperties passes on the dialog's result, which is 1 after OkClick; index 5 must
        // then read back as COM 5.
        EXPECT_EQ(dev->EditProperties(), 1) << i.cls;
        auto& itf = static_cast<TSerialInterface&>(*dev->Interface);
        EXPECT_EQ(itf.ComNumber(), 5) << i.cls;

        // The COM number is written as text under the key COM. Overwriting it with "12" and
        // loading again shows that LoadSettings really reads the file.
        TIniFile ini(dir.path() + "hardware.ini");
        itf.SaveSettings(ini, "X1");
        EXPECT_EQ(ini.ReadString("X1", "COM", ""), "5") << i.cls;
        ini.WriteString("X1", "COM", "12");
        itf.LoadSettings(ini, "X1");
        EXPECT_EQ(itf.ComNumber(), 12) << i.cls;

        // The record ends with the COM number as one byte.
        TStream s;
        TWriter w(s);
        itf.writeToStream(s, w);
        ASSERT_GT(s.size(), 0u);
        // The last byte of the record is the COM number, 12 here. The reader must use up exactly
        // the whole record and rebuild the same number of pins.
        EXPECT_EQ(s.bytes().back(), 12) << i.cls;
        s.seek(0);
        TReader r(s);
        auto back = CreateInterface(i.cls);
        back->readFromStream(s, r);
        EXPECT_EQ(s.position(), s.size()) << i.cls;
        EXPECT_EQ(static_cast<TSerialInterface&>(*back).ComNumber(), 12) << i.cls;
        EXPECT_EQ(back->Pins.size(), itf.Pins.size()) << i.cls;
    }
}

using LabInstrumentsLine = InstrumentLine;

TEST_F(LabInstrumentsLine, APortThatDoesNotOpenIsReportedOncePerRunAndNeverHoldsTheStep)
{
    // COM 8 points at a path that cannot open, so each SimStart meets a port that fails.
    map.Map(8, "/nonexistent/ttyLab");
    RegisterSerialInterfaceClasses();
    for (const Instrument& i : kInstruments) {
        auto itf = CreateInterface(i.cls);
        auto& serial = static_cast<TSerialInterface&>(*itf);
        serial.SetComNumber(8);
        nested = 0;
        // This count is taken once per instrument, so run 2 expects before + 2: one message per
        // run, not one per step.
        const size_t before = problems.Messages().size();
        for (int run = 1; run <= 2; ++run) {
            Attach(*itf);
            itf->SimStart();
            // 20 steps, 500 ms apart, make 10 simulated seconds per run, which is longer than the
            // LCR4080's two-second wait for an answer.
            for (int k = 0; k < 20; ++k) {
                // Output pins get a new value k on each step, so instruments that have outputs,
                // such as the LPS305 with 11, are stepped with changing values.
                for (int pin = 0; pin < itf->OutputPinCount; ++pin)
                    itf->SetValue(pin, k);
                itf->MachEsJetzt();
                clock.AdvanceMs(500);
            }
            itf->SimStop();
            EXPECT_EQ(problems.Messages().size(), before + size_t(run)) << i.cls << " run " << run;
        }
        EXPECT_EQ(nested, 0) << i.cls << ": no pause without a device";
    }
    // No byte may reach the pseudo-terminal, since no instrument uses its COM number.
    EXPECT_EQ(dev.Received(), "");
}

// The text is always fixed-point: 1/3 gives fifteen 3s, 0.1 + 0.2 gives "0.3", and NaN, infinity
// and -0 all give "0".
TEST(SerialInstruments, DecimalTextHasAPointAndNoExponent)
{
    struct Case {
        long double x;
        const char* text;
    } const cases[] = {
        {12.5L, "12.5"},   {0, "0"},           {-0.0L, "0"},       {30, "30"},
        {0.00001L, "0.00001"}, {1e-7L, "0.0000001"}, {2.5L, "2.5"},  {0.1L + 0.2L, "0.3"},
        {1.0L / 3, "0.333333333333333"},   {123456789.125L, "123456789.125"},
        {-4.75L, "-4.75"}, {1e14L, "100000000000000"},
        {NAN, "0"},        {INFINITY, "0"},
    };
    for (const Case& c : cases) {
        char out[48];
        // The returned length is the only end marker the test uses; it assumes no terminator.
        const size_t n = DecimalText(c.x, out);
        EXPECT_EQ(std::string(out, n), c.text) << double(c.x);
    }
}

TEST(SerialInstruments, LinesTakenOffTheReceivedText)
{
    TReceivedText t;
    // An 8-byte line buffer, so a longer line such as "STATUS-TOO-LONG" comes back cut to
    // "STATUS-T".
    char line[8];
    size_t n = 0;
    t.Append("12.5", 4);
    EXPECT_FALSE(t.TakeLine(line, sizeof line, n)) << "no CR yet";
    t.Append("0\r", 2);
    ASSERT_TRUE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(std::string(line, n), "12.50");
    // The LF of that line comes with the next answer.
    t.Append("\n3.3\r\nSTATUS-TOO-LONG\r\nx", 24);
    ASSERT_TRUE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(std::string(line, n), "3.3");
    ASSERT_TRUE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(std::string(line, n), "STATUS-T") << "cut to the line's length";
    EXPECT_FALSE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(t.View(), "x");

    // More than the buffer holds without a line end: dropped whole.
    std::string junk(TReceivedText::Capacity + 10, 'j');
    // Capacity + 10 bytes with no line end overflow the buffer, and all of them are dropped (Total
    // is 0). Text appended afterwards is still taken as new lines.
    t.Append(junk.data(), junk.size());
    EXPECT_TRUE(t.Overflowed());
    EXPECT_FALSE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(t.Total(), 0u);
    t.Append("ok\r", 3);
    ASSERT_TRUE(t.TakeLine(line, sizeof line, n));
    EXPECT_EQ(std::string(line, n), "ok");
}
