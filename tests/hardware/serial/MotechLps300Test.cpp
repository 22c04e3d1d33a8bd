// The LPS-300 power supply: the set commands a run sends, their limits and
// number texts, and the status queries against a supply on a
// pseudo-terminal.
#include "hardware/serial/IO_Motech_LPS305.h"

#include "InstrumentLine.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

using namespace vk;
using namespace vk::test;

namespace {

enum { V1, V2, OE, I1, I2, TR1, TR2, VD3, VD5, BPE, LOW };
enum { SV1, SV2, CC1, CC2, STR1, STR2, VDE, SVD3, SOE, kDOL, FAN, SBPE, CCC };

const char* const kStartSequence = "VSET1 0\rVSET2 0\rOUT0\rISET1 0\rISET2 0\rTRACK0\rVDD0\rBEEP0\rLOWA0\r";

class Lps300Line : public InstrumentLine {
protected:
    Lps300Line()
    {
        l.SetComNumber(kCom);
        Attach(l);
    }
    // Runs one control pass and returns what the supply got.
    std::string Control(size_t expected)
    {
        control().MachEsJetzt();
        return Fresh(expected);
    }
    TMotech_LPS305ControlPort& control() { return static_cast<TMotech_LPS305ControlPort&>(*l.Ports[0]); }
    TMotech_LPS305 l;
};

} // namespace

TEST_F(Lps300Line, StartSendsEverySettingOnceInOrder)
{
    l.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 2400u);
    EXPECT_EQ(Fresh(std::strlen(kStartSequence)), kStartSequence);
    // Each command with its pause, stepped through: 4 x 100 ms and 5 x 80 ms.
    EXPECT_EQ(nested, 4 * 10 + 5 * 8);
    EXPECT_EQ(Control(0), "") << "unchanged pins send nothing";

    // A new run sends everything again, whatever the pins hold.
    l.SimStop();
    l.Ports[0]->SetValue(V1, 5);
    l.Ports[0]->SetValue(BPE, 5);
    Attach(l);
    l.SimStart();
    const char* const expected = "VSET1 5\rVSET2 0\rOUT0\rISET1 0\rISET2 0\rTRACK0\rVDD0\rBEEP1\rLOWA0\r";
    EXPECT_EQ(Fresh(std::strlen(expected)), expected);
    l.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

TEST_F(Lps300Line, ChangedPinsSendTheirCommands)
{
    l.SimStart();
    Fresh(std::strlen(kStartSequence));
    struct Case {
        int pin;
        long double value;
        const char* sent;
    } const cases[] = {
        // a point whatever the locale (this also runs under de_DE)
        {V1, 12.5L, "VSET1 12.5\r"},
        {V2, 3.3L, "VSET2 3.3\r"},
        {I1, 1.25L, "ISET1 1.25\r"},
        {I2, 0.1L, "ISET2 0.1\r"},
        {TR1, 5, "TRACK1\r"},
        {TR2, 5, "TRACK0\r"},  // both on
        {TR1, 0, "TRACK2\r"},
        {VD3, 5, "VDD3\r"},
        {VD5, 5, "VDD0\r"},
        {VD3, 0, "VDD5\r"},
        // switching the outputs on sends the digital output again
        {OE, 5, "OUT1\rVDD5\r"},
        {OE, 0, "OUT0\r"},
        {BPE, 5, "BEEP1\r"},
        {LOW, 5, "LOWA1\r"},
        {LOW, 2.5L, "LOWA0\r"},  // 2.5 is low
    };
    for (const Case& c : cases) {
        l.Ports[0]->SetValue(c.pin, c.value);
        EXPECT_EQ(Control(std::strlen(c.sent)), c.sent) << c.pin << " " << double(c.value);
    }
    l.SimStop();
}

// The supply's range: values beyond it went out as they were, and numbers
// whose short text has an exponent went out as an empty number.
TEST_F(Lps300Line, SetValuesAreLimitedAndSentAsPlainDecimals)
{
    l.SimStart();
    Fresh(std::strlen(kStartSequence));
    struct Case {
        int pin;
        long double value;
        const char* sent;
    } const cases[] = {
        {V1, 40, "VSET1 30\r"},
        {V1, 41, "VSET1 30\r"},
        {V2, -2, "VSET2 0\r"},
        {I1, 3, "ISET1 2.5\r"},
        {I2, NAN, "ISET2 0\r"},
        {V1, 0.00001L, "VSET1 0.00001\r"},
        {V2, 1e-7L, "VSET2 0.0000001\r"},
        {I1, 2.4999999L, "ISET1 2.4999999\r"},
    };
    for (const Case& c : cases) {
        l.Ports[0]->SetValue(c.pin, c.value);
        EXPECT_EQ(Control(std::strlen(c.sent)), c.sent) << c.pin << " " << double(c.value);
    }
    // An out-of-range pin that stays is not sent again.
    EXPECT_EQ(Control(0), "");
    l.SimStop();
}

TEST_F(Lps300Line, StatusQueriesCycleAndIgnoreErrorReplies)
{
    std::map<std::string, std::string> answers = {
        {"VOUT1", "12.50\r\n"}, {"VOUT2", "ERROR\r\n"}, {"STATUS", "1747\r\n"}};
    std::mutex m;
    PtyDevice supply([&](std::string& pending) {
        std::string reply;
        size_t cr;
        while ((cr = pending.find('\r')) != std::string::npos) {
            const std::string command = pending.substr(0, cr);
            pending.erase(0, cr + 1);
            std::lock_guard<std::mutex> g(m);
            if (answers.count(command))
                reply += answers[command];
        }
        return reply;
    });
    map.Map(9, supply.SlavePath());
    TMotech_LPS305 s;
    s.SetComNumber(9);
    // The supply answers within a query's pause: its first nested step waits
    // for the answer (with the usual margin, so a loaded machine's late
    // answer still counts); a supply that stays silent fails the test once.
    bool silent = false;
    Attach(s, [&] {
        if (!s.Ports[1]->Waiting || silent || s.GetComm()->InQueCount() > 0)
            return;
        silent = !PumpUntil([&] { return s.GetComm()->InQueCount() > 0; });
        EXPECT_FALSE(silent) << "the supply did not answer a query";
    });
    s.SimStart();
    auto& status = static_cast<TMotech_LPS305StatusPort&>(*s.Ports[1]);
    TIOPort& pins = *s.Ports[1];
    auto sent = [&, seen = size_t(0)](size_t n) mutable {
        PumpUntil([&] { return supply.Received().size() >= seen + n; });
        std::string all = supply.Received();
        std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    };
    sent(std::strlen(kStartSequence));

    s.MachEsJetzt();  // control
    s.MachEsJetzt();  // status
    EXPECT_EQ(sent(6), "VOUT1\r");
    EXPECT_EQ(pins.GetValue(SV1), 12.5L);
    EXPECT_EQ(status.QueryState, 1);

    // "ERROR" leaves the state: the same query goes out at the next status step.
    s.MachEsJetzt();
    s.MachEsJetzt();
    EXPECT_EQ(sent(6), "VOUT2\r");
    EXPECT_EQ(status.QueryState, 1);
    {
        std::lock_guard<std::mutex> g(m);
        answers["VOUT2"] = "OK\r\n";
    }
    s.MachEsJetzt();
    s.MachEsJetzt();
    EXPECT_EQ(sent(6), "VOUT2\r");
    EXPECT_EQ(status.QueryState, 1);
    {
        std::lock_guard<std::mutex> g(m);
        answers["VOUT2"] = "3.30\r\n";
    }
    s.MachEsJetzt();
    s.MachEsJetzt();
    EXPECT_EQ(sent(6), "VOUT2\r");
    EXPECT_NEAR(double(pins.GetValue(SV2)), 3.3, 1e-12);
    EXPECT_EQ(status.QueryState, 2);

    // The status word's bits, and tracking in bits 2-3 (1 is neither channel).
    struct Case {
        int word;
        std::map<int, long double> pins;
    } const cases[] = {
        {0x6D3, {{CC1, 5}, {CC2, 5}, {STR1, 0}, {STR2, 0}, {VDE, 5}, {SVD3, 0}, {SOE, 5}, {kDOL, 5}, {FAN, 0},
                 {SBPE, 5}, {CCC, 5}}},
        {4, {{STR1, 0}, {STR2, 0}, {CC1, 0}}},
        {8, {{STR1, 5}, {STR2, 0}}},
        {12, {{STR1, 0}, {STR2, 5}}},
        {0x120, {{SVD3, 5}, {FAN, 5}, {VDE, 0}}},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> g(m);
            answers["STATUS"] = std::to_string(c.word) + "\r\n";
        }
        status.QueryState = 2;
        s.MachEsJetzt();
        s.MachEsJetzt();
        EXPECT_EQ(sent(7), "STATUS\r");
        EXPECT_EQ(status.QueryState, 0);
        for (const auto& [pin, value] : c.pins)
            EXPECT_EQ(pins.GetValue(pin), value) << c.word << " pin " << pin;
    }
    s.SimStop();
}

TEST_F(Lps300Line, TheTwoPortsTakeTurnsAndSkipStepsInsideAPause)
{
    l.SimStart();
    Fresh(std::strlen(kStartSequence));
    EXPECT_EQ(l.NextPort, 0);
    // Steps nested in the control port's pauses leave the supply alone.
    l.Ports[0]->SetValue(V1, 1);
    int inside = 0;
    Attach(l, [&] {
        if (inside++ == 0)
            l.MachEsJetzt();
    });
    l.MachEsJetzt();
    EXPECT_EQ(Fresh(8), "VSET1 1\r");
    EXPECT_EQ(l.NextPort, 1);
    l.MachEsJetzt();
    EXPECT_EQ(Fresh(6), "VOUT1\r");
    EXPECT_EQ(l.NextPort, 0);
    l.SimStop();
}

TEST(Lps300, OneVoltageRangeInEveryLanguage)
{
    HwTestEnv env;
    const char* const names[] = {"MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300"};
    const char* const pin0[] = {"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"};
    for (int language = 0; language < 3; ++language) {
        SetUiLanguage(language);
        TMotech_LPS305 l;
        EXPECT_EQ(l.Name, names[language]);
        EXPECT_EQ(l.Beschriftung(), names[language]);
        EXPECT_EQ(l.Ports[0]->Pins[V1]->Name, pin0[language]);
        for (int port = 0; port < 2; ++port)
            for (int pin : {0, 1})
                EXPECT_EQ(l.Ports[size_t(port)]->Pins[size_t(pin)]->Max, kLpsMaxVoltage) << language;
        EXPECT_EQ(l.Ports[0]->Pins[I1]->Max, 2.5L);
        EXPECT_EQ(l.OutputPinCount, 11);
        EXPECT_EQ(l.InputCount(), 13);
        EXPECT_TRUE(l.Legacy);
    }
}
