// The BK 1856D frequency counter against one on a pseudo-terminal: the
// commands the control pins send, and the reply lines as value and texts.
#include "hardware/serial/IO_BK1856D.h"

#include "hardware/serial/InstrumentLine.h"
#include "platform/Filer.h"

#include <cstring>

using namespace vk;
using namespace vk::test;

namespace {

enum { Gate, Mode, Hold, Remote };
enum { kValue, Data, BkUnit };

class BkLine : public InstrumentLine {
protected:
    BkLine()
    {
        bk.SetComNumber(kCom);
        Attach(bk);
    }
    std::string Step(size_t expected)
    {
        bk.MachEsJetzt();
        return Fresh(expected);
    }
    TIOPort& control() { return *bk.Ports[0]; }
    TIOPort& data() { return *bk.Ports[1]; }
    TBK1856D bk;
};

} // namespace

TEST_F(BkLine, RemoteModeSendsTheSettingsAndEveryStepAsksForAReading)
{
    bk.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    // Remote off: "R0" once, then only the request.
    EXPECT_EQ(Step(6), "R0\rD0\r");
    EXPECT_EQ(nested, 2 * 10) << "each command is followed by the counter's pause";
    EXPECT_EQ(Step(3), "D0\r");
    control().SetValue(Mode, 2);
    EXPECT_EQ(Step(3), "D0\r") << "settings go out in remote mode only";

    // Switching remote on sends MODE, GATE and /HOLD.
    control().SetValue(Remote, 5);
    control().SetValue(Hold, 5);
    EXPECT_EQ(Step(15), "R1\rF3\rG0\rH0\rD0\r");
    struct Case {
        int pin;
        long double value;
        const char* sent;
        long double pinAfter;
    } const cases[] = {
        {Mode, 1, "F2\rD0\r", 1},
        {Mode, 2.6L, "F4\rD0\r", 3},  // rounded; the pin shows it
        {Mode, 9, "F5\rD0\r", 4},
        {Gate, 2.4L, "G2\rD0\r", 2},
        {Gate, -1, "G0\rD0\r", 0},
        {Gate, 7, "G3\rD0\r", 3},
        {Hold, 0, "H1\rD0\r", 0},
    };
    for (const Case& c : cases) {
        control().SetValue(c.pin, c.value);
        EXPECT_EQ(Step(std::strlen(c.sent)), c.sent) << c.pin << " " << double(c.value);
        EXPECT_EQ(control().GetValue(c.pin), c.pinAfter);
    }
    control().SetValue(Remote, 0);
    EXPECT_EQ(Step(6), "R0\rD0\r");
    bk.SimStop();
}

TEST_F(BkLine, ReplyLinesGiveValueDataAndUnit)
{
    bk.SimStart();
    struct Case {
        const char* line;
        long double value;
        const char* data;
        const char* unit;
    } const cases[] = {
        {"  1.234567 kHz\r", 1234.567L, "  1.234567", " kHz"},
        {"  12.50000 MHz\r\n", 12.5e6L, "  12.50000", " MHz"},
        {" 0.2500000 GHz\r", 0.25e9L, " 0.2500000", " GHz"},
        {"  500.0000 mHz\r", 0.5L, "  500.0000", " mHz"},
        {"  1500.000 RPM\r", 1500, "  1500.000", " RPM"},
        {"  12.00\r", 12, "  12.00", ""},
    };
    for (const Case& c : cases) {
        dev.Send(c.line);
        ASSERT_TRUE(StepUntil(bk, [&] { return data().Pins[Data]->Text == c.data; })) << c.line;
        EXPECT_EQ(data().Pins[BkUnit]->Text, c.unit);
        EXPECT_NEAR(double(data().GetValue(kValue)), double(c.value), double(c.value) * 1e-12) << c.line;
    }
    // Without a line end nothing changes, and the text stays bounded.
    dev.Send(std::string(3 * kBkMaxLine, '7'));
    ASSERT_TRUE(StepUntil(bk, [&] { return bk.GetComm()->InQueCount() == 0; }));
    EXPECT_EQ(data().GetValue(kValue), 12);
    dev.Send("\r  2.000000 kHz\r");
    ASSERT_TRUE(StepUntil(bk, [&] { return data().GetValue(kValue) == 2000; }));
    bk.SimStop();
}

// Every prefix letter found anywhere in the unit scaled the value in turn, so
// "RPM" read as mega and a unit with several letters was scaled several times.
TEST(Bk1856D, OnlyThePrefixLetterOfTheUnitScales)
{
    struct Case {
        const char* unit;
        double factor;
    } const cases[] = {
        {" kHz", 1e3}, {"KHz", 1e3}, {" MHz", 1e6}, {" GHz", 1e9}, {" mS", 1e-3}, {" uS", 1e-6},
        {" nS", 1e-9}, {" pS", 1e-12}, {" Hz", 1}, {" RPM", 1}, {"S", 1}, {"", 1}, {"mun", 1e-3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(double(TBK1856DDataPort::UnitFactor(c.unit)), c.factor) << c.unit;
}

TEST(Bk1856D, PinsAndStream)
{
    HwTestEnv env;
    TSerialPortTable table;
    TBK1856D bk;
    EXPECT_EQ(bk.Name, "BK 1856D");
    EXPECT_EQ(bk.Ports[0]->Name, "CONTROL");
    EXPECT_EQ(bk.Ports[1]->Pins[2]->ShortName, "$U");
    EXPECT_EQ(bk.Ports[0]->Pins[Gate]->Max, 3);
    EXPECT_EQ(bk.Ports[0]->Pins[Mode]->Max, 2);
    EXPECT_EQ(bk.OutputPinCount, 4);
    bk.SetComNumber(11);
    TStream s(true);
    TWriter w(s);
    bk.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TBK1856D copy;
    copy.readFromStream(s, r);
    EXPECT_EQ(copy.ComNumber(), 11);
}
