// Modbus/TCP function interfaces stepped by hand, against Debian's pymodbus
// server and a scripted peer on 127.0.0.1.
#include "comm/CommRegister.h"
#include "comm/IO_ModbusTCP.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

using namespace vk;
using vk::test::WaitUntil;

namespace {

// Merged pins: inputs of the component |CLK 0, then write data pins;
// outputs ERR 0, CN 1, BSY 2, then read data pins.
bool Transfer(TModbusTCP& m)
{
    m.SetValue(0, 5);
    m.MachEsJetzt();
    m.SetValue(0, 0);
    m.MachEsJetzt(); // falling edge: pending
    m.MachEsJetzt(); // sent
    if (m.GetInputValue(2) != 1.0L)
        return false;
    return WaitUntil([&] { m.MachEsJetzt(); return TModbusTCP::Outstanding == nullptr; });
}

void ModbusTCPInterfaceSetCount(TModbusTCP& m, int n)
{
    m.ChannelCount = n;
    m.DataPort()->BuildPins(m.FunctionCode, n);
    m.BuildPinList();
}

} // namespace

TEST(ModbusTCPInterface, NamesPinsAndFunctionTexts)
{
    TModbus_ReadCoils rc;
    EXPECT_EQ(rc.Name, "Modbus/TCP-Read Coils");
    EXPECT_EQ(rc.Beschriftung(), "Read Coils");
    EXPECT_EQ(rc.Praefix(), "MBTCP-");
    EXPECT_EQ(rc.TcpPort, 502);
    EXPECT_TRUE(rc.Legacy);
    EXPECT_EQ(rc.OutputPinName(0), "Send Clock");
    EXPECT_EQ(rc.InputPinShortName(0), "ERR");
    EXPECT_EQ(rc.InputPinShortName(3), "CL1");
    TModbus_WriteRegs wr;
    ModbusTCPInterfaceSetCount(wr, 3);
    EXPECT_EQ(wr.OutputPinName(3), "Register status 3");
    EXPECT_EQ(wr.OutputPinShortName(3), "REG3");
    TModbus_WriteSingleCoil wc;
    EXPECT_EQ(wc.OutputPinName(1), "Coil status");
    TModbus_ReadDiscreteInputs di;
    EXPECT_EQ(di.InputPinShortName(3), "IN1");
}

TEST(ModbusTCPInterface, WritesAndReadsBackOnPymodbus)
{
    vk::test::PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TNetLinks links;
    auto setUp = [&](TModbusTCP& m, int32_t start, int n) {
        m.TcpPort = server.Port();
        m.StartAddress = start;
        ModbusTCPInterfaceSetCount(m, n);
        m.SimStart();
    };

    TModbus_WriteSingleReg w;
    setUp(w, 5, 1);
    w.SetValue(1, 4321);
    ASSERT_TRUE(Transfer(w));
    EXPECT_EQ(w.GetInputValue(0), 0.0L);
    EXPECT_EQ(w.GetInputValue(1), 5.0L);
    EXPECT_EQ(w.GetInputValue(2), 0.0L);

    TModbus_ReadRegs r;
    setUp(r, 4, 2);
    ASSERT_TRUE(Transfer(r));
    EXPECT_EQ(r.GetInputValue(0), 0.0L);
    EXPECT_EQ(r.GetInputValue(3), 1234.0L);
    EXPECT_EQ(r.GetInputValue(4), 4321.0L);

    TModbus_WriteCoils wc;
    setUp(wc, 30, 10);
    wc.SetValue(1, 5);
    wc.SetValue(3, 5);
    wc.SetValue(10, 5);
    ASSERT_TRUE(Transfer(wc));
    EXPECT_EQ(wc.GetInputValue(0), 0.0L);
    TModbus_ReadCoils rc;
    setUp(rc, 30, 10);
    ASSERT_TRUE(Transfer(rc));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(rc.GetInputValue(3 + k), k == 0 || k == 2 || k == 9 ? 5.0L : 0.0L) << k;

    // An address the server does not have: exception 2.
    TModbus_ReadInputRegs bad;
    setUp(bad, 200, 2);
    ASSERT_TRUE(Transfer(bad));
    EXPECT_EQ(bad.GetInputValue(0), 258.0L);
    EXPECT_EQ(bad.GetInputValue(3), 0.0L);

    for (TModbusTCP* m : std::initializer_list<TModbusTCP*>{&w, &r, &wc, &rc, &bad})
        m->SimStop();
    links.RunStopped();
}

TEST(ModbusTCPInterface, ForeignShortAndMissingAnswers)
{
    TNetLinks links;
    uint16_t port = vk::test::FreeTcpPort();
    TNetListener peer;
    ASSERT_TRUE(peer.Listen("127.0.0.1", port));
    TModbus_ReadRegs m;
    m.TcpPort = port;
    m.ReadTimeout = 300;
    ModbusTCPInterfaceSetCount(m, 2);
    m.SimStart();
    TNetConnection dev(peer.Accept(2000));
    ASSERT_TRUE(dev.Connected());
    auto request = [&] {
        std::vector<uint8_t> q;
        WaitUntil([&] { m.MachEsJetzt(); dev.ReadSome(q, 5); return q.size() >= 12; });
        return q;
    };
    auto pulse = [&] {
        m.SetValue(0, 5);
        m.MachEsJetzt();
        m.SetValue(0, 0);
        m.MachEsJetzt();
    };

    // An answer of another transaction is dropped; the own one is taken.
    pulse();
    auto q = request();
    ASSERT_EQ(q.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(q.begin() + 2, q.end()),
              (std::vector<uint8_t>{0, 0, 0, 6, 1, 3, 0, 0, 0, 2}));
    std::vector<uint8_t> foreign{uint8_t(q[0] + 1), q[1], 0, 0, 0, 7, 1, 3, 4, 0, 9, 0, 9};
    std::vector<uint8_t> own{q[0], q[1], 0, 0, 0, 7, 1, 3, 4, 0x12, 0x34, 0, 7};
    dev.Write(foreign.data(), foreign.size());
    dev.Write(own.data(), own.size());
    ASSERT_TRUE(WaitUntil([&] { m.MachEsJetzt(); return TModbusTCP::Outstanding == nullptr; }));
    EXPECT_EQ(m.GetInputValue(0), 0.0L);
    EXPECT_EQ(m.GetInputValue(3), 0x1234);
    EXPECT_EQ(m.GetInputValue(4), 7.0L);

    // A short answer sets no data pins and ends the request as failed.
    pulse();
    q = request();
    std::vector<uint8_t> shortAnswer{q[0], q[1], 0, 0, 0, 5, 1, 3, 2, 0, 1};
    dev.Write(shortAnswer.data(), shortAnswer.size());
    ASSERT_TRUE(WaitUntil([&] { m.MachEsJetzt(); return TModbusTCP::Outstanding == nullptr; }));
    EXPECT_EQ(m.GetInputValue(0), 5.0L);
    EXPECT_EQ(m.GetInputValue(2), 0.0L);
    EXPECT_EQ(m.GetInputValue(3), 0x1234);

    // Silence: "nothing yet" while polling, then given up after the time-out,
    // no step waiting long.
    pulse();
    request();
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 512.0L);
    int64_t t0 = NetNowMs(), longest = 0;
    int steps = 0;
    while (TModbusTCP::Outstanding && NetNowMs() - t0 < 2000) {
        int64_t a = NetNowMs();
        m.MachEsJetzt();
        ++steps;
        longest = std::max(longest, NetNowMs() - a);
    }
    // A step takes what has come and goes on: the 300 ms of silence hold
    // thousands of steps (a step that waited a few milliseconds for the
    // socket made a few dozen).
    EXPECT_GT(steps, 500);
    EXPECT_EQ(TModbusTCP::Outstanding, nullptr);
    EXPECT_EQ(m.GetInputValue(0), 5.0L);
    // A step polls only briefly (with room for a busy machine), and the
    // request ends with its time-out, not later.
    EXPECT_LE(longest, 200);
    EXPECT_LE(NetNowMs() - t0, 1500);

    // The device goes away.
    dev.Disconnect();
    pulse();
    ASSERT_TRUE(WaitUntil([&] { m.MachEsJetzt(); return m.GetInputValue(1) == 0.0L; }));
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 768.0L);
    m.SimStop();
    links.RunStopped();
}

TEST(ModbusTCPInterface, CreatedByClassNameAndRestoredFromStream)
{
    RegisterCommInterfaceClasses();
    for (const char* name : {"TTCP", "TPureTCP", "TModbus_ReadCoils", "TModbus_ReadDiscreteInputs",
                             "TModbus_ReadRegs", "TModbus_ReadInputRegs", "TModbus_WriteSingleCoil",
                             "TModbus_WriteSingleReg", "TModbus_WriteCoils", "TModbus_WriteRegs"})
        EXPECT_EQ(CreateInterface(name)->ClassName(), name);

    TModbus_WriteRegs a;
    a.Host = "192.168.1.5";
    a.UnitId = 17;
    a.StartAddress = 40001;
    a.ReadTimeout = 250;
    ModbusTCPInterfaceSetCount(a, 5);
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    auto b = CreateInterface("TModbus_WriteRegs");
    s.seek(0);
    TReader r(s);
    b->readFromStream(s, r);
    auto* m = static_cast<TModbusTCP*>(b.get());
    EXPECT_EQ(m->Host, "192.168.1.5");
    EXPECT_EQ(m->UnitId, 17);
    EXPECT_EQ(m->StartAddress, 40001);
    EXPECT_EQ(m->ReadTimeout, 250);
    EXPECT_EQ(m->DataPort()->PinCount(), 5);
    EXPECT_EQ(m->OutputPinShortName(5), "REG5");
}
