// The Teracom interfaces against Debian's SNMP agent on 127.0.0.1, serving the
// modules' OIDs from "override" lines of its own configuration.
#include "SnmpPeers.h"
#include "comm/io_Teracom_CW100.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"
#include "hardware/framework/HwPropDialog.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives the interface until it has no request outstanding and returns what WaitUntil reports, so
// callers can ASSERT that the exchange finished.
bool TeracomFinish(TSNMPC& c)
{
    return WaitUntil([&] {
        c.MachEsJetzt();
        return !c.Awaiting();
    });
}

// Points an interface at the local agent; "rd" is the community polls use, and "wr" is the one a
// SET carries.
template <class T> void Aim(T& itf, const TSnmpAgent& agent)
{
    itf.Host = "127.0.0.1";
    itf.SnmpPort = agent.Port();
    itf.ReadCommunity = "rd";
    itf.WriteCommunity = "wr";
}

// A falling edge on control pin i, seen by the checks between exchanges.
void Fall(TTeracomDevice& itf, int i)
{
    // The pin is set high and the interface run once before it goes low, so it sees both levels;
    // with no call in between it would see only the low value and no edge.
    itf.ControlPort().Pins[size_t(i)]->SetValue(5);
    itf.MachEsJetzt();
    itf.ControlPort().Pins[size_t(i)]->SetValue(0);
    itf.MachEsJetzt();
}

// Flattens a message's bindings into "oid=value" strings so a whole request can be compared in one
// expectation.
std::vector<std::string> Oids(const snmp::TMessage& m)
{
    std::vector<std::string> v;
    for (auto& b : m.Bindings)
        v.push_back(b.Oid + "=" + b.Value);
    return v;
}

// Kept without a leading dot because request OIDs are compared in that form; the agent lines add
// the dot themselves.
const std::string P = "1.3.6.1.4.1.38783";

} // namespace

TEST(TeracomAgent, TCW120IsPolledAndSwitchesItsRelays)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSnmpAgent agent;
    ASSERT_TRUE(agent.Start({"-rw ." + P + ".3.1.1.0 integer 1", "-rw ." + P + ".3.1.2.0 integer 0",
                             "." + P + ".3.3.1.0 integer 0", "." + P + ".3.3.2.0 integer 1",
                             "." + P + ".3.2.1.0 integer 512", "." + P + ".3.2.3.0 integer 7",
                             "." + P + ".3.4.0 integer 21", "-rw ." + P + ".3.1.3.0 integer 0",
                             "-rw ." + P + ".3.1.4.0 integer 0"}))
        << agent.Error();
    TCW100 itf;
    Aim(itf, agent);
    // After SimStart the first MachEsJetzt sends the poll at once, without waiting on the clock.
    itf.SimStart();
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(itf.LastRequest().PduType, snmp::kGetRequest);
    ASSERT_TRUE(TeracomFinish(itf));
    // Binary module values appear as level 0 or 5 with the raw digit as text, while analog and
    // temperature values pass unchanged; the entries follow the read port's pin order.
    const struct {
        const char* pin;
        double value;
        const char* text;
    } polled[] = {{"RL1", 5, "1"}, {"RL2", 0, "0"}, {"DI1", 0, "0"}, {"DI2", 5, "1"},
                  {"A1", 512, "512"}, {"A2", 7, "7"}, {"T", 21, "21"}};
    for (size_t i = 0; i < std::size(polled); ++i) {
        TPin& pin = *itf.ReadPort().Pins[i];
        EXPECT_EQ(pin.ShortName, polled[i].pin);
        EXPECT_DOUBLE_EQ(double(pin.GetValue()), polled[i].value) << pin.Name;
        EXPECT_EQ(pin.Text, polled[i].text) << pin.Name;
    }
    // BSY is low once no exchange is outstanding.
    EXPECT_FALSE(itf.BusyPin().IsHigh());

    // "|PR1" falls: a SET of the pulse OID alone, then at once a poll of all seven.
    Fall(itf, 1);
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(itf.LastRequest().PduType, snmp::kSetRequest);
    EXPECT_EQ(itf.LastRequest().Community, "wr");
    EXPECT_EQ(Oids(itf.LastRequest()), std::vector<std::string>{P + ".3.1.3.0=1"});
    ASSERT_TRUE(TeracomFinish(itf));
    // A finished SET is followed at the next call by a full poll of the seven read values, without
    // the clock moving.
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(itf.LastRequest().PduType, snmp::kGetRequest);
    EXPECT_EQ(itf.LastRequest().Bindings.size(), 7u);
    ASSERT_TRUE(TeracomFinish(itf));

    // "|SET" falls with REL1 low and REL2 high: both relays are written, and
    // the following poll reads them back from the agent.
    itf.WritePort().Pins[0]->SetValue(0);
    // Write pins 0 and 1 are the two relays and control pin 0 is the Set input; level 5 is sent as
    // 1 and 0 as 0.
    itf.WritePort().Pins[1]->SetValue(5);
    Fall(itf, 0);
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(Oids(itf.LastRequest()), (std::vector<std::string>{P + ".3.1.1.0=0", P + ".3.1.2.0=1"}));
    ASSERT_TRUE(TeracomFinish(itf));
    // The poll after the SET reads the relays back from the agent, so the read pins show the
    // values just written.
    itf.MachEsJetzt();
    ASSERT_TRUE(TeracomFinish(itf));
    EXPECT_FALSE(itf.ReadPort().Pins[0]->IsHigh());
    EXPECT_TRUE(itf.ReadPort().Pins[1]->IsHigh());

    // A Set pin that falls while a request is outstanding acts after that exchange.
    itf.WritePort().Pins[0]->SetValue(5);
    itf.ControlPort().Pins[0]->SetValue(5);
    itf.MachEsJetzt();
    EXPECT_FALSE(itf.Awaiting()) << "a rise asks for nothing";
    // Only after the clock moves on by 1000 ms is the next poll due.
    clock.AdvanceMs(1000);
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(itf.LastRequest().PduType, snmp::kGetRequest);
    // The Set input falls while this GET is outstanding; the SET waits until the poll has been
    // answered and then carries REL1, now high, and REL2, still high.
    itf.ControlPort().Pins[0]->SetValue(0);
    ASSERT_TRUE(TeracomFinish(itf));
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(Oids(itf.LastRequest()), (std::vector<std::string>{P + ".3.1.1.0=1", P + ".3.1.2.0=1"}));
    ASSERT_TRUE(TeracomFinish(itf));
    itf.SimStop();
}

// The agent serves the other enterprise prefix: the first poll fails, the
// interface switches and keeps the prefix that answers.
TEST(TeracomAgent, SwitchesToThePrefixTheModuleAnswers)
{
    FakeClock clock;
    ScopedClock use(clock);
    // Only the older enterprise prefix is configured, so the interface's default prefix gets no
    // answer.
    const std::string old = "1.3.6.1.4.1.17095";
    TSnmpAgent agent;
    ASSERT_TRUE(agent.Start({"." + old + ".3.1.0 integer 1", "-rw ." + old + ".3.2.0 integer 1",
                             "." + old + ".3.4.0 integer 33", "." + old + ".3.5.0 integer 215",
                             "." + old + ".3.6.0 integer 456"}))
        << agent.Error();
    TCW112 itf;
    Aim(itf, agent);
    itf.SimStart();
    itf.MachEsJetzt();
    // The first poll fails: pin 0 shows "no reply" and the interface has switched its prefix,
    // stored with a trailing dot.
    ASSERT_TRUE(TeracomFinish(itf));
    EXPECT_EQ(itf.ReadPort().Pins[0]->Text, "no reply");
    EXPECT_EQ(itf.EnterpiseID(), old + ".");
    // Two further polls show that the switched prefix stays and that the values now arrive.
    for (int poll = 0; poll < 2; ++poll) {
        clock.AdvanceMs(1000);
        itf.MachEsJetzt();
        ASSERT_TRUE(itf.Awaiting());
        ASSERT_TRUE(TeracomFinish(itf));
        EXPECT_EQ(itf.EnterpiseID(), old + ".");
        EXPECT_TRUE(itf.ReadPort().Pins[0]->IsHigh());
        // The agent's 215 and 456 become 21.5 and 45.6, a tenth of the raw value, while the text
        // keeps the raw digits.
        EXPECT_DOUBLE_EQ(double(itf.ReadPort().Pins[3]->GetValue()), 21.5);
        EXPECT_DOUBLE_EQ(double(itf.ReadPort().Pins[4]->GetValue()), 45.6);
        EXPECT_EQ(itf.ReadPort().Pins[4]->Text, "456");
    }
    itf.SimStop();
}

// The TCW240B asks for its 28 values in three smaller polls, and a pulse pin
// carries the pulse length in milliseconds.
TEST(TeracomAgent, TCW240BPollsInThreePhasesAndSendsPulseLengths)
{
    FakeClock clock;
    ScopedClock use(clock);
    std::vector<std::string> lines;
    // For each relay n the agent holds a state n % 2, so relays 1 and 3 are on, a pulse value of
    // 0, a digital input of 1 and an analog value 100 + n, read as 10.n, e.g. V3 = 10.3.
    for (int n = 1; n <= 4; ++n) {
        lines.push_back("-rw ." + P + ".1.3.4." + std::to_string(n) + ".1.0 integer " + std::to_string(n % 2));
        lines.push_back("-rw ." + P + ".1.3.4." + std::to_string(n) + ".2.0 integer 0");
        lines.push_back("." + P + ".1.3.3." + std::to_string(n) + ".0 integer 1");
        lines.push_back("." + P + ".1.3.2." + std::to_string(n) + ".0 integer " + std::to_string(100 + n));
    }
    // Each of the eight sensors has two values, 200 + n and 300 + n, read as 20.n and 30.n.
    for (int n = 1; n <= 8; ++n) {
        lines.push_back("." + P + ".1.3.1." + std::to_string(n) + ".1.0 integer " + std::to_string(200 + n));
        lines.push_back("." + P + ".1.3.1." + std::to_string(n) + ".2.0 integer " + std::to_string(300 + n));
    }
    TSnmpAgent agent;
    ASSERT_TRUE(agent.Start(lines)) << agent.Error();
    TCW240B itf;
    Aim(itf, agent);
    // With no delay, each phase's request goes out at the call after the previous reply.
    itf.RequestDelay = 0;
    itf.SimStart();
    // Three phases of 8, 8 and 12 bindings cover the 28 read values; the fourth poll, again 8,
    // shows the cycle starting over.
    const size_t sizes[] = {8, 8, 12, 8};
    for (size_t poll = 0; poll < std::size(sizes); ++poll) {
        itf.MachEsJetzt();
        ASSERT_TRUE(itf.Awaiting());
        EXPECT_EQ(itf.LastRequest().Bindings.size(), sizes[poll]) << "poll " << poll;
        ASSERT_TRUE(TeracomFinish(itf));
    }
    TIOPort& read = itf.ReadPort();
    ASSERT_EQ(read.Pins.size(), 28u);
    const struct {
        const char* pin;
        double value;
    } values[] = {{"RL1", 5}, {"RL2", 0}, {"DI4", 5}, {"V3", 10.3}, {"S1a", 20.1}, {"S8a", 20.8}, {"S1b", 30.1},
                  {"S8b", 30.8}};
    // Pins are found by short name, so only the presence and value of each is checked, not the
    // port order.
    for (const auto& v : values) {
        bool found = false;
        for (auto& pin : read.Pins)
            if (pin->ShortName == v.pin) {
                EXPECT_NEAR(double(pin->GetValue()), v.value, 1e-9) << v.pin;
                found = true;
            }
        EXPECT_TRUE(found) << v.pin;
    }

    // "|PR2" rises carrying 1500 ms, then falls: the SET sends 15 tenths.
    itf.RequestDelay = 10;
    TPin& pr2 = *itf.ControlPort().Pins[3];
    EXPECT_EQ(pr2.ShortName, "|PR2");
    // The rise only records the length, 1500 ms; the SET goes out on the fall, as 15 tenths to the
    // second relay's pulse OID.
    pr2.SetValue(1500);
    itf.MachEsJetzt();
    EXPECT_FALSE(itf.Awaiting());
    pr2.SetValue(0);
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(Oids(itf.LastRequest()), std::vector<std::string>{P + ".1.3.4.2.2.0=15"});
    EXPECT_EQ(itf.LastRequest().PduType, snmp::kSetRequest);
    ASSERT_TRUE(TeracomFinish(itf));
    // The poll after the SET goes out even though a delay of 10 is set and the clock has not
    // moved, and it has the 8 bindings of the phase that was due next.
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    EXPECT_EQ(itf.LastRequest().Bindings.size(), 8u) << "the SET left the phase alone";
    ASSERT_TRUE(TeracomFinish(itf));
    itf.SimStop();
}

// The pulse pin's milliseconds, 100 ms to 24 h, become tenths of a second,
// the nearest, halves to the even neighbour.
TEST(Teracom, PulseLengthsAreClampedAndRoundedToTenths)
{
    // Worked through: 50 is raised to the 100 ms floor, giving 1; 250 is 2.5 tenths and rounds to
    // the even 2; 350 is 3.5 and rounds to 4; 149.9 is 1.499, giving 1; 1e9 is held at 24 h,
    // 86400000 ms, and sent as 864000.
    const struct {
        double ms;
        const char* sent;
    } cases[] = {{1500, "15"}, {50, "1"}, {250, "2"}, {350, "4"}, {149.9, "1"}, {1e9, "864000"}};
    for (const auto& c : cases) {
        // Each case gets its own clock, scripted peer and interface, so no state carries over
        // between lengths.
        FakeClock clock;
        ScopedClock use(clock);
        TSnmpScriptedPeer peer;
        TCW240B itf;
        itf.Host = "127.0.0.1";
        itf.SnmpPort = peer.Port();
        itf.SimStart();
        // The scripted peer takes and answers the first poll, so the interface is idle before the
        // pulse.
        itf.MachEsJetzt();
        snmp::TMessage request;
        ASSERT_TRUE(peer.Take(request));
        peer.Answer(snmp::Encode(TSnmpScriptedPeer::ResponseTo(request, {})));
        ASSERT_TRUE(TeracomFinish(itf));
        // Control pin 1 is the first relay's pulse input, whose OID ends .1.3.4.1.2.0.
        TPin& pr1 = *itf.ControlPort().Pins[1];
        pr1.SetValue(c.ms);
        itf.MachEsJetzt();
        pr1.SetValue(0);
        itf.MachEsJetzt();
        ASSERT_TRUE(itf.Awaiting()) << c.ms;
        EXPECT_EQ(Oids(itf.LastRequest()), std::vector<std::string>{P + ".1.3.4.1.2.0=" + c.sent}) << c.ms;
        itf.SimStop();
    }
}

TEST(Teracom, ModelsNamePinsAndControls)
{
    TCW100 a;
    EXPECT_EQ(a.Name, "Teracom TCW120");
    EXPECT_EQ(a.Praefix(), "TCW2B-");
    EXPECT_EQ(a.Beschriftung(), "TCW120");
    EXPECT_EQ(a.Host, "192.168.32.182");
    EXPECT_TRUE(a.Legacy);
    EXPECT_EQ(a.BaseAddress, 1);
    // MapID joins the enterprise prefix and the relative OID with a single dot, dropping the OID's
    // own leading one.
    EXPECT_EQ(a.MapID(".3.1.1.0"), "1.3.6.1.4.1.38783.3.1.1.0");
    // Per model: class name, whether it starts on the older prefix, the pin counts of the write,
    // read and control ports, and the short name of the control pin one before the port's last.
    const struct {
        TTeracomDevice* itf;
        const char* cls;
        bool legacy;
        size_t write, read, control;
        const char* lastControl;
    } models[] = {
        {new TCW100, "TCW100", true, 2, 7, 4, "|PR2"},    {new TCW110, "TCW110", true, 1, 4, 3, "|PR1"},
        {new TCW112, "TCW112", false, 1, 5, 3, "|PR1"},   {new TCW180, "TCW180", true, 8, 9, 20, "AP"},
        {new TCW181, "TCW181", false, 8, 9, 20, "AP"},    {new TCW121, "TCW121", true, 2, 10, 5, "|PR2"},
        {new TCW122, "TCW122", false, 2, 10, 5, "|PR2"},  {new TCW240B, "TCW240B", false, 4, 28, 9, "|PR4"},
    };
    for (const auto& m : models) {
        std::unique_ptr<TTeracomDevice> itf(m.itf);
        SCOPED_TRACE(m.cls);
        EXPECT_EQ(itf->ClassName(), m.cls);
        EXPECT_EQ(itf->Legacy, m.legacy);
        EXPECT_EQ(itf->WritePort().Pins.size(), m.write);
        EXPECT_EQ(itf->ReadPort().Pins.size(), m.read);
        // There is one read OID per read pin.
        EXPECT_EQ(itf->ReadOIDs.size(), m.read);
        ASSERT_EQ(itf->ControlPort().Pins.size(), m.control);
        EXPECT_EQ(itf->BusyPin().ShortName, "BSY");
        EXPECT_EQ(itf->BusyPin().IsOutput, 0);
        EXPECT_EQ(itf->ControlPort().Pins[m.control - 2]->ShortName, m.lastControl);
        // Circuit-driven: write and control pins; device-driven: read pins and BSY.
        EXPECT_EQ(itf->OutputPinCount, int(m.write + m.control - 1));
    }
}

// A TCW180's "ALL OFF" sends its one binding; only the relays whose Set pin
// fell are written.
TEST(Teracom, MultiRelaySetsWriteOnlyWhatFell)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSnmpScriptedPeer peer;
    TCW180 itf;
    itf.Host = "127.0.0.1";
    itf.SnmpPort = peer.Port();
    itf.SimStart();
    auto answerAll = [&] {
        snmp::TMessage request;
        ASSERT_TRUE(peer.Take(request));
        peer.Answer(snmp::Encode(TSnmpScriptedPeer::ResponseTo(request, {})));
        ASSERT_TRUE(TeracomFinish(itf));
    };
    itf.MachEsJetzt();
    answerAll();
    // Both inputs rise together and fall together, so one SET carries both bindings; relays whose
    // Set pin did not fall are left out.
    itf.ControlPort().Pins[17]->SetValue(5); // "ALL OFF"
    itf.ControlPort().Pins[4]->SetValue(5);  // "Set REL3"
    itf.WritePort().Pins[2]->SetValue(5);
    itf.MachEsJetzt();
    itf.ControlPort().Pins[17]->SetValue(0);
    itf.ControlPort().Pins[4]->SetValue(0);
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting());
    const std::string p = "1.3.6.1.4.1.38783";
    EXPECT_EQ(Oids(itf.LastRequest()), (std::vector<std::string>{p + ".3.4.0=1", p + ".3.19.0=1"}));
    answerAll();
    itf.SimStop();
}

// The stream keeps host, port, delay and both communities after the ports;
// a stored enterprise index 0 is used from the first request on.
TEST(Teracom, StreamKeepsSettingsAndTheEnterpriseIndex)
{
    TCW121 a;
    a.Host = "10.1.2.3";
    a.SnmpPort = 1161;
    a.RequestDelay = 25;
    a.ReadCommunity = "r-secret";
    a.WriteCommunity = "w-secret";
    // BaseAddress 0 selects the older prefix, which the reading interface takes over in place of
    // its default.
    a.BaseAddress = 0;
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    TCW121 b;
    EXPECT_EQ(b.EnterpiseID(), "1.3.6.1.4.1.38783.");
    // The written bytes are copied into a fresh stream; nothing left after reading shows that the
    // reader consumes exactly what the writer produced.
    TStream in(std::vector<uint8_t>(s.bytes().begin(), s.bytes().end()), false);
    TReader r(in);
    b.readFromStream(in, r);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(b.Host, "10.1.2.3");
    EXPECT_EQ(b.SnmpPort, 1161);
    EXPECT_EQ(b.RequestDelay, 25);
    EXPECT_EQ(b.ReadCommunity, "r-secret");
    EXPECT_EQ(b.WriteCommunity, "w-secret");
    EXPECT_EQ(b.EnterpiseID(), "1.3.6.1.4.1.17095.");
    // The OID lists are rebuilt from the stored prefix, not kept from the default.
    EXPECT_EQ(b.ReadOIDs[0], "1.3.6.1.4.1.17095.3.3.0");
    EXPECT_EQ(b.WriteOIDs[1], "1.3.6.1.4.1.17095.3.5.0");
}

// The settings page: host, port and delay, and the communities shown masked.
TEST(Teracom, SettingsPageMasksTheCommunities)
{
    TCW181 itf;
    std::unique_ptr<QDialog> dlg(itf.CreateConfigDialog());
    // The dialog is handed to the interface before getKonfigData fills it, and cleared before
    // dlg's unique_ptr deletes it at scope end, so the interface holds no pointer to a deleted
    // dialog.
    itf.ConfigDialog = dlg.get();
    itf.getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(dlg.get());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> labels;
    for (int i = 0; i < d->RowCount(); ++i)
        labels.push_back(d->PropScrollbox->Row(size_t(i))->Label);
    // Only the presence of each label is checked, not the row order.
    for (const char* l : {"Host", "IP", "SNMP Port", "Request Delay [x 100ms]", "SNMP", "Read Community",
                          "Write Community"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), l), labels.end()) << l;
    const struct {
        const char* id;
        QLineEdit::EchoMode mode;
        const char* typed;
    } rows[] = {{"Host", QLineEdit::Normal, "10.9.8.7"},
                {"ReadCommunity", QLineEdit::Password, "ro-word"},
                {"WriteCommunity", QLineEdit::Password, "rw-word"}};
    for (const auto& r : rows) {
        // Editors are looked up by setting id; the communities are Password fields and the host a
        // Normal one.
        auto* e = qobject_cast<QLineEdit*>(itf.SettingsEditor(r.id));
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(e->echoMode(), r.mode) << r.id;
        e->setText(r.typed);
    }
    // OkClick and then ApplyConfig copy the typed texts into the interface.
    d->OkClick();
    itf.ApplyConfig();
    itf.ConfigDialog = nullptr;
    EXPECT_EQ(itf.Host, "10.9.8.7");
    EXPECT_EQ(itf.ReadCommunity, "ro-word");
    EXPECT_EQ(itf.WriteCommunity, "rw-word");
    EXPECT_EQ(itf.BaseAddress, 1) << "the page has no row for the enterprise index";
}
