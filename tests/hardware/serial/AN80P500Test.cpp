// The AN-80 anemometer's records and the P500 thermometer's request and
// line reading, decoded and against devices on a pseudo-terminal.
#include "hardware/serial/IO_AN80.h"

#include "InstrumentLine.h"

using namespace vk;
using namespace vk::test;

namespace {

// A record as the anemometer sends it: 16 characters, the last one CR.
std::string Record(const char* code, char sign, char places, const char* digits)
{
    // The record is one lead byte, "41", the two-character code, sign, places, eight digits and
    // CR, so 1+2+2+1+1+8+1 = 16 characters; Record("01",'1','2',"00002345") yields the case that
    // decodes to -23.45.
    return std::string("\x02") + "41" + code + sign + places + digits + "\r";
}

// Indices of the anemometer port's values as GetValue reads them: Speed 0, Temp 1, Unit 2, CF 3.
enum { Speed, Temp, Unit, CF };

} // namespace

TEST(AN80Decode, QuantityUnitSignAndDecimalPlaces)
{
    // Sign '1' negates and places counts the decimals, so "00002345" with 2 places gives 23.45.
    // The expected quantities are 1 for codes 01/02, 2 for 08–12 and 0 for 05.
    struct Case {
        const char* code;
        char sign, places;
        const char* digits;
        int quantity;
        long double value, unit;
    } const cases[] = {
        {"01", '1', '2', "00002345", 1, -23.45L, 5.0L},
        {"02", '0', '1', "00000723", 1, 72.3L, 0},
        {"08", '0', '3', "00012345", 2, 12.345L, 0},
        {"12", '0', '4', "00012345", 2, 1.2345L, 1},
        {"11", '0', '0', "00000042", 2, 42, 2},
        {"09", '0', '9', "00000042", 2, 42, 3},
        {"10", '1', '1', "00000005", 2, -0.5L, 4},
        // a code the anemometer has no quantity for
        {"05", '0', '0', "00000001", 0, 1, 0},
    };
    for (const Case& c : cases) {
        TAn80Reading r;
        ASSERT_TRUE(DecodeAn80(Record(c.code, c.sign, c.places, c.digits), r)) << c.code;
        EXPECT_EQ(r.Quantity, c.quantity) << c.code;
        EXPECT_NEAR(double(r.Value), double(c.value), 1e-12) << c.code;
        EXPECT_EQ(r.Unit, c.unit) << c.code;
    }
    // The same good record must fail decoding when cut to 15 characters, when it has 17, or when
    // its digits hold a space.
    TAn80Reading r;
    const std::string good = Record("01", '0', '0', "00000001");
    EXPECT_FALSE(DecodeAn80(good.substr(0, 15), r));
    EXPECT_FALSE(DecodeAn80(good + "x", r)) << "17 characters";
    EXPECT_FALSE(DecodeAn80(Record("01", '0', '0', "0000 001"), r)) << "no decimal integer";
}

using AN80Line = InstrumentLine;

TEST_F(AN80Line, RecordsAreJoinedAndWrongLengthsDropped)
{
    TAN80 a;
    a.SetComNumber(kCom);
    a.SimStart();
    // SimStart opens the pseudo-terminal at 9600 baud.
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    TIOPort& port = *a.Ports[0];

    const std::string temp = Record("01", '1', '2', "00002345");
    dev.Send(temp);
    ASSERT_TRUE(StepUntil(a, [&] { return port.GetValue(Temp) != 0; }));
    EXPECT_NEAR(double(port.GetValue(Temp)), -23.45, 1e-12);
    // Code 01 sets CF to 5, the unit the decode table gives for it.
    EXPECT_EQ(port.GetValue(CF), 5.0L);

    // A record in two pieces.
    const std::string speed = Record("12", '0', '1', "00000123");
    // After nine characters, one step must leave Speed at 0, because the record is not yet
    // complete.
    dev.Send(speed.substr(0, 9));
    ASSERT_TRUE(Arrived(a, 9));
    a.MachEsJetzt();
    EXPECT_EQ(port.GetValue(Speed), 0.0L);
    // The remaining seven characters complete the record: 123 with one decimal place gives 12.3,
    // and code 12 gives Unit 1.
    dev.Send(speed.substr(9));
    ASSERT_TRUE(StepUntil(a, [&] { return port.GetValue(Speed) != 0; }));
    EXPECT_NEAR(double(port.GetValue(Speed)), 12.3, 1e-12);
    EXPECT_EQ(port.GetValue(Unit), 1.0L);

    // 17 characters at once: dropped whole; the next record is read.
    dev.Send(Record("08", '0', '0', "00000777") + "x");
    // All 17 characters are queued before the step, so the whole chunk is dropped and Speed keeps
    // 12.3.
    ASSERT_TRUE(Arrived(a, 17));
    a.MachEsJetzt();
    EXPECT_NEAR(double(port.GetValue(Speed)), 12.3, 1e-12);
    dev.Send(Record("08", '0', '0', "00000777"));
    // With zero places "00000777" reads as 777, and code 08 sets Unit back to 0.
    ASSERT_TRUE(StepUntil(a, [&] { return port.GetValue(Speed) == 777; }));
    EXPECT_EQ(port.GetValue(Unit), 0.0L);
    a.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

TEST(AN80, NamesPinsAndLegacyFlag)
{
    HwTestEnv env;
    TAN80 a;
    EXPECT_EQ(a.Name, "Voltcraft AN-80");
    EXPECT_EQ(a.Praefix(), "AN80-");
    EXPECT_TRUE(a.Legacy);
    ASSERT_EQ(a.Pins.size(), 4u);
    EXPECT_EQ(a.Pins[3]->ShortName, "\u00B0C/F");
    EXPECT_EQ(a.Pins[0]->Max, 10000.0L);
    EXPECT_EQ(a.OutputPinCount, 0);
}

// ---- P500 ----

using P500Line = InstrumentLine;

// The thermometer line runs at 2400 baud with RTS raised and DTR low from SimStart on.
TEST_F(P500Line, AsksEverySecondWhileRunningWithRtsOnAndDtrOff)
{
    ScopedRecordedLines lines;
    TP500 t;
    t.SetComNumber(kCom);
    t.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 2400u);
    EXPECT_TRUE(lines.State().Rts());
    EXPECT_FALSE(lines.State().Dtr());

    PumpFor(120);
    // Before any clock advance, no request is sent.
    EXPECT_EQ(Fresh(0), "") << "nothing before the first second";
    for (int i = 0; i < 3; ++i) {
        // Each full second on the test clock must produce exactly one "A" request.
        clock.AdvanceMs(1000);
        EXPECT_EQ(Fresh(1), "A") << i;
    }
    // 999 ms is short of the next second, so no request goes out.
    clock.AdvanceMs(999);
    PumpFor(120);
    EXPECT_EQ(Fresh(0), "");
    t.SimStop();
    clock.AdvanceMs(5000);
    PumpFor(120);
    EXPECT_EQ(Fresh(0), "") << "no request after the run";
}

TEST_F(P500Line, OneCharacterPerStepAndTheLineReadAsANumber)
{
    TP500 t;
    t.SetComNumber(kCom);
    t.SimStart();
    TIOPort& port = *t.Ports[0];
    // The line is ten characters; its comma is read as the decimal point.
    const std::string line = " 23,45 C\r\n";
    ASSERT_EQ(line.size(), 10u);
    dev.Send(line);
    ASSERT_TRUE(Arrived(t, 10));
    for (int i = 0; i < 9; ++i)
        t.MachEsJetzt();
    // Each step takes one character, so after nine steps the '\n' is still queued and the value is
    // unchanged.
    EXPECT_EQ(port.GetValue(0), 0.0L) << "nine steps read nine characters";
    t.MachEsJetzt();
    EXPECT_NEAR(double(port.GetValue(0)), 23.45, 1e-12);

    struct Case {
        const char* line;
        long double value;
    } const cases[] = {{"---\n", 0}, {"9E9999\n", 1e99L}, {"-5.5\n", -5.5L}};
    for (const Case& c : cases) {
        const std::string text = c.line;
        dev.Send(text);
        ASSERT_TRUE(Arrived(t, int(text.size())));
        // Steps run until the queue is empty, so every character of the line has been consumed.
        ASSERT_TRUE(StepUntil(t, [&] { return t.GetComm()->InQueCount() == 0; }));
        EXPECT_EQ(port.GetValue(0), c.value) << c.line;
    }
    t.SimStop();
}

// Only the long names follow the UI language; the short pin name "T1" and the label "TMP" are the
// same in all three.
TEST(P500, NamesByLanguage)
{
    HwTestEnv env;
    struct Case {
        int language;
        const char* name;
        const char* port;
        const char* pin;
        const char* bibo;
    } const cases[] = {
        {0, "Dostmann Thermometer", "Temperaturfühler", "Temperatur 1", "Dostmann\rThermometer"},
        {1, "Dostmann thermometer", "Temperature sensors", "Temperature 1", "Dostmann\rthermometer"},
        {2, "Thermomètre Dostmann", "Capteurs de température", "Température 1", "Thermomètre\rDostmann"},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.language);
        TP500 t;
        EXPECT_EQ(t.Name, c.name);
        EXPECT_EQ(t.Ports[0]->Name, c.port);
        EXPECT_EQ(t.Ports[0]->Pins[0]->Name, c.pin);
        EXPECT_EQ(t.Ports[0]->Pins[0]->ShortName, "T1");
        EXPECT_EQ(t.BiboName(), c.bibo);
        EXPECT_EQ(t.Beschriftung(), "TMP");
        EXPECT_TRUE(t.Legacy);
    }
}
