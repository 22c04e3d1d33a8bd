// The DIGI 35 CPU power supply: command texts, limits, the start of a run
// and its end, against a supply on a pseudo-terminal.
#include "hardware/serial/IO_Digi35CPU.h"

#include "InstrumentLine.h"

#include <cmath>
#include <cstring>

using namespace vk;
using namespace vk::test;

namespace {
enum { U, I, EN };
}

TEST(Digi35Number, TenthsRoundedHalfToEvenAtLeastThreeDigits)
{
    // Half to even in tenths: 0.25 is 2.5 tenths and gives "002", 0.75 is 7.5 tenths and gives
    // "008", and 1.25 gives "012". 123.4 needs four digits, so three is only the minimum width.
    struct Case {
        long double x;
        const char* text;
    } const cases[] = {{0, "000"}, {0.5L, "005"}, {12.3L, "123"}, {0.04L, "000"}, {0.25L, "002"},
                       {0.75L, "008"}, {35, "350"}, {1.25L, "012"}, {123.4L, "1234"}};
    for (const Case& c : cases) {
        char out[24];
        // The text is built from the returned count, not from a terminator in out.
        const size_t n = Digi35Number(c.x, out);
        EXPECT_EQ(std::string(out, n), c.text) << double(c.x);
    }
}

class Digi35Line : public InstrumentLine {
protected:
    // Sets the supply to the base's COM 7 (the pseudo-terminal) and routes its waits through the
    // base's step hook, so each pause the supply takes raises nested.
    Digi35Line()
    {
        p.SetComNumber(kCom);
        Attach(p);
    }
    // One circuit step, then what the device got during it. Pass(0) shows that the step sent
    // nothing.
    std::string Pass(size_t expected)
    {
        p.MachEsJetzt();
        return Fresh(expected);
    }
    TVoltcraft_Digi35CPU p;
};

TEST_F(Digi35Line, StartChangesLimitsAndTheKeyboardAtTheEnd)
{
    ScopedRecordedLines lines;
    p.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    EXPECT_FALSE(lines.State().Rts());
    EXPECT_FALSE(lines.State().Dtr());
    // 14 bytes: "V000\r\n" and "C000\r\n" are six each, and "L\r" is two.
    EXPECT_EQ(Fresh(14), "V000\r\nC000\r\nL\r");
    EXPECT_GT(nested, 0) << "each command is followed by the supply's pause";
    EXPECT_EQ(Pass(0), "");

    // Out-of-range values are clamped: 40 and 41 give V350, -3 and NaN give V000, and a current of
    // 9 gives C250. 41 after 40 sends V350 again, so a changed pin value is sent even when its
    // text repeats.
    struct Case {
        int pin;
        long double value;
        const char* sent;
    } const cases[] = {
        {U, 12.3L, "V123\r\n"},
        {I, 1.5L, "C150\r\n"},
        {U, 0.04L, "V000\r\n"},
        {U, 40, "V350\r\n"},
        {U, 41, "V350\r\n"},
        {U, -3, "V000\r\n"},
        {U, NAN, "V000\r\n"},
        {I, 0.125L, "C012\r\n"},
        {I, 9, "C250\r\n"},
        {EN, 5, "E\r"},
        {EN, 2.5L, "L\r"},
    };
    for (const Case& c : cases) {
        p.Ports[0]->SetValue(c.pin, c.value);
        EXPECT_EQ(Pass(std::strlen(c.sent)), c.sent) << c.pin << " " << double(c.value);
        EXPECT_EQ(Pass(0), "") << "an unchanged pin, in range or not, is not sent again";
    }

    // The end of a run gives the keyboard back, though the pin locks it.
    p.SimStop();
    EXPECT_EQ(Fresh(2), "E\r");
    // And every run starts by sending everything (the run's end took the step hook).
    Attach(p);
    p.SimStart();
    EXPECT_EQ(Fresh(14), "V000\r\nC250\r\nL\r");
    p.SimStop();
    EXPECT_EQ(Fresh(2), "E\r");
    EXPECT_TRUE(problems.Messages().empty());
}

TEST(Digi35, NamesAndPins)
{
    HwTestEnv env;
    const char* const ports[] = {"Steuerport", "Control port", "Contrôle port"};
    const char* const pins[] = {"Ausgangsspannung", "Output voltage", "Tension sortie"};
    // The names come from the language set before the supply is constructed. Each index picks its
    // entry in both tables.
    for (int language = 0; language < 3; ++language) {
        SetUiLanguage(language);
        TVoltcraft_Digi35CPU p;
        EXPECT_EQ(p.Ports[0]->Name, ports[language]);
        EXPECT_EQ(p.Ports[0]->Pins[0]->Name, pins[language]);
    }
    TVoltcraft_Digi35CPU p;
    EXPECT_EQ(p.Name, "Voltcraft DIGI 35 CPU");
    EXPECT_EQ(p.Beschriftung(), "DIGI 35");
    EXPECT_EQ(p.Praefix(), "PS");
    EXPECT_TRUE(p.Legacy);
    EXPECT_EQ(p.OutputPinCount, 3);
    EXPECT_EQ(p.Pins[0]->Max, 35.0L);
    EXPECT_EQ(p.Pins[1]->Max, 2.5L);
    EXPECT_EQ(p.Pins[2]->ShortName, "EN");
}
