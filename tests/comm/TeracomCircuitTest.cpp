// A circuit reads a TCW120 and pulses its relay through a hardware component,
// created by its stored class name, against Debian's SNMP agent: the sheet is
// prepared and stepped as a run does.
#include "SnmpPeers.h"
#include "comm/CommRegister.h"
#include "comm/io_Teracom_CW100.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "platform/Clock.h"
#include "support/CircuitParts.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vk;
using namespace vk::test;

namespace {

// The agent's value of one OID, asked with a request of the test's own.
std::string AgentValue(const TSnmpAgent& agent, const std::string& oid)
{
    // Sends a GET of its own with community "rd" to the agent's port, so the value is read without
    // going through the interface under test; the reply must decode and carry exactly one binding.
    TUdpClient c;
    c.Host = "127.0.0.1";
    c.Port = agent.Port();
    const std::string bytes = snmp::Encode({"rd", snmp::kGetRequest, 99, 0, 0, {{oid, "", snmp::kNull}}});
    c.Send(bytes.data(), bytes.size());
    std::string buf(1500, '\0');
    // Waits up to 2000 for at most 1500 bytes; no reply, an undecodable one or a wrong binding
    // count all give "?", which never equals an expected value, so a caller polling with this just
    // keeps waiting.
    const int n = c.ReceiveFromPeer(buf.data(), buf.size(), 2000);
    snmp::TMessage reply;
    if (n <= 0 || !snmp::Decode(buf.substr(0, size_t(n)), reply) || reply.Bindings.size() != 1)
        return "?";
    return reply.Bindings[0].Value;
}

} // namespace

TEST(TeracomCircuit, ReadsTheModuleAndPulsesARelay)
{
    // The classes must be registered before CreateInterface and MakeObject can build them from
    // their stored class names.
    RegisterCoreClasses();
    RegisterHardwareClasses();
    RegisterCommInterfaceClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();
    FakeClock clock;
    ScopedClock use(clock);
    // The prefix keeps its leading dot for the agent lines; AgentValue gets it with the dot
    // stripped by substr(1).
    const std::string p = ".1.3.6.1.4.1.38783";
    TSnmpAgent agent;
    // Only the "-rw" lines, the relay and pulse OIDs, can be written; the read-only values 1, 0,
    // 300, 0 and 24 are what the probes should show after the first poll.
    ASSERT_TRUE(agent.Start({"-rw " + p + ".3.1.1.0 integer 1", "-rw " + p + ".3.1.2.0 integer 0",
                             p + ".3.3.1.0 integer 1", p + ".3.3.2.0 integer 0", p + ".3.2.1.0 integer 300",
                             p + ".3.2.3.0 integer 0", p + ".3.4.0 integer 24", "-rw " + p + ".3.1.3.0 integer 0",
                             "-rw " + p + ".3.1.4.0 integer 0"}))
        << agent.Error();

    TPlatine sheet;
    auto itf = CreateInterface("TCW100");
    ASSERT_NE(itf, nullptr);
    // The cast holds because the interface was created from that class name.
    auto& tcw = static_cast<TCW100&>(*itf);
    tcw.Host = "127.0.0.1";
    tcw.SnmpPort = agent.Port();
    tcw.ReadCommunity = "rd";
    tcw.WriteCommunity = "wr";
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(std::move(itf));
    // MoveBy takes an offset, so subtracting the current X and Y puts the device at exactly (2000,
    // 1000); the source and probes are then placed relative to its pins.
    dev->MoveBy(2000 - dev->X, 1000 - dev->Y);
    auto& hw = static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));

    TBauteilPin& pulse = PinNamed(hw.Inputs, "|PR1");
    auto s = MakeObject<TTestSource>();
    TPoint from{pulse.X - 200, pulse.Y};
    // The source's output is moved onto the point 200 left of the pulse input, so the wire below
    // joins two pin points.
    s->MoveBy(from.x - s->Out(0).X, from.y - s->Out(0).Y);
    auto& source = static_cast<TTestSource&>(sheet.AddObject(std::move(s)));
    sheet.AddWire(from, WiringPoint(pulse));
    std::map<std::string, TTestProbe*> probes;
    for (const char* name : {"T", "DI1", "A1", "BSY"}) {
        TBauteilPin& out = PinNamed(hw.Outputs, name);
        auto pr = MakeObject<TTestProbe>();
        TPoint to{out.X + 200, out.Y};
        // Likewise each probe's input sits 200 right of its output pin, and the probe is kept by
        // pin name for the checks.
        pr->MoveBy(to.x - pr->In(0).X, to.y - pr->In(0).Y);
        probes[name] = &static_cast<TTestProbe&>(sheet.AddObject(std::move(pr)));
        sheet.AddWire(WiringPoint(out), to);
    }
    sheet.SelectAll(false);
    // Deselect first, then PrepareSimulation sets up the run state the SimStep calls need.
    sheet.PrepareSimulation();

    // Each wait step advances the whole sheet by one step, so the interface's network work and the
    // probes' updates happen as in a run.
    auto stepUntil = [&](const std::function<bool()>& cond) {
        return WaitUntil([&] {
            sheet.SimStep();
            return cond();
        });
    };
    // 24 arrives only once the first poll's reply is in; DI1 reads 5 because the agent's input
    // value 1 is shown as a high level, and A1 passes the raw 300.
    EXPECT_TRUE(stepUntil([&] { return probes["T"]->Value == 24; }));
    EXPECT_EQ(probes["DI1"]->Value, 5);
    EXPECT_EQ(probes["A1"]->Value, 300);
    EXPECT_EQ(probes["BSY"]->Value, 0);

    // Two steps with the source high and then a switch to low give the pulse input a falling edge;
    // the interface then writes 1 to the pulse OID, which the agent reports back.
    source.SetHigh(true);
    sheet.SimStep();
    sheet.SimStep();
    source.SetHigh(false);
    EXPECT_TRUE(stepUntil([&] { return AgentValue(agent, p.substr(1) + ".3.1.3.0") == "1"; }));
    sheet.SimStopAll();
}
