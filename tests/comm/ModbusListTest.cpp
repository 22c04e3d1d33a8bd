// The request-list interface stepped by hand: its pins, the start rules, a
// sequence against Debian's pymodbus server, its stream, and a run stopped
// while a request is in flight.
#include "comm/IO_MODBUS_LIST.h"
#include "comm/NetSocket.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

TModbusRequest* Add(TModbusList& m, const char* name, int function, int32_t address, int values, uint16_t port)
{
    TModbusRequest* q = m.Lists.Sequence.AddRequest();
    q->Name = name;
    q->FunctionIndex = uint8_t(function);
    q->StartAddress = address;
    q->NumValues = values;
    q->Device.TcpPort = port;
    q->Device.ConnectTimeout = 1000;
    q->ResponseTimeout = 1500;
    return q;
}

std::vector<std::string> ModbusListShortNames(TModbusList& m)
{
    std::vector<std::string> v;
    for (auto& p : m.Pins)
        v.push_back(p->ShortName);
    return v;
}

// Merged pins with one write: component inputs |CLK 0, $W1 1; outputs BSY 0,
// ERR 1, $ERR 2, then the read pins.
void Pulse(TModbusList& m)
{
    m.SetValue(0, 5);
    m.MachEsJetzt();
    m.SetValue(0, 0);
    m.MachEsJetzt();
}

bool RunsToEnd(TModbusList& m, int ms = 8000)
{
    return WaitUntil([&] { m.MachEsJetzt(); return m.GetInputValue(0) == 0 && !m.WorkerRunning(); }, ms);
}

struct ModbusListEnglish {
    ModbusListEnglish() : was(UiLanguage()) { SetUiLanguage(LangEnglish); }
    ~ModbusListEnglish() { SetUiLanguage(was); }
    int was;
};

} // namespace

TEST(ModbusList, PinsFollowTheSequence)
{
    TModbusList m;
    EXPECT_EQ(m.Name, "Modbus Client");
    EXPECT_EQ(m.BiboName(), "Modbus Request List");
    EXPECT_EQ(m.Beschriftung(), "Modbus");
    Add(m, "Level", 2, 1, 1, 502);
    Add(m, "Valve", 5, 1, 1, 502);
    Add(m, "Flow", 3, 1, 1, 502);
    m.BuildRequestPins();
    EXPECT_EQ(ModbusListShortNames(m), (std::vector<std::string>{"|CLK", "$W1", "BSY", "ERR", "$ERR", "$R1", "$R2"}));
    EXPECT_EQ(m.OutputPinName(1), "Valve");
    EXPECT_EQ(m.InputPinName(4), "Flow");
    // Reordering renumbers.
    std::swap(m.Lists.Sequence.Items[0], m.Lists.Sequence.Items[2]);
    m.BuildRequestPins();
    EXPECT_EQ(m.InputPinName(3), "Flow");
    EXPECT_EQ(m.Lists.Sequence[0]->PinId, "$R1");
    EXPECT_EQ(m.Lists.Sequence[2]->PinId, "$R2");

    m.Lists.Devices.AddDevice()->Name = "Boiler";
    EXPECT_EQ(m.BiboName(), "Boiler");
    EXPECT_EQ(m.Beschriftung(), "Boiler");
}

TEST(ModbusList, StreamRoundTrip)
{
    TModbusList m;
    Add(m, "Level", 2, 7, 2, 1502);
    Add(m, "Valve", 5, 1, 1, 1502)->DefaultWriteValue = "3";
    m.Lists.Devices.AddDevice()->Name = "Boiler";
    m.Lists.Presets.AddPreset()->Name = "P";
    m.AutoWrite = true;
    m.BuildRequestPins();
    TStream s;
    TWriter w(s);
    m.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TModbusList back;
    back.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_TRUE(back.AutoWrite);
    EXPECT_EQ(back.Name, "Boiler");
    ASSERT_EQ(back.Lists.Sequence.Count(), 2u);
    EXPECT_EQ(back.Lists.Sequence[0]->StartAddress, 7);
    EXPECT_EQ(back.Lists.Sequence[1]->DefaultWriteValue, "3");
    EXPECT_EQ(back.Lists.Presets.Count(), 1u);
    EXPECT_EQ(ModbusListShortNames(back), ModbusListShortNames(m));
}

TEST(ModbusList, ReadWriteReadSequenceOnPymodbus)
{
    ModbusListEnglish en;
    PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TModbusList m;
    Add(m, "Pair", 2, 2, 2, server.Port());
    Add(m, "Set", 5, 60, 1, server.Port());
    Add(m, "Back", 2, 60, 1, server.Port());
    Add(m, "Missing", 2, 201, 1, server.Port());
    m.BuildRequestPins();
    m.SimStart();
    EXPECT_EQ(m.getStringInput(3), "Pair"); // read pins show their names at start
    m.SetText(1, "321");
    Pulse(m);
    EXPECT_EQ(m.GetInputValue(0), 1.0L);
    // A clock pulse while the sequence runs starts nothing more.
    Pulse(m);
    ASSERT_TRUE(RunsToEnd(m));
    EXPECT_EQ(m.getStringInput(3), "10;65535");
    EXPECT_EQ(m.GetInputValue(3), 10.0L);
    EXPECT_EQ(m.getStringInput(4), "321");
    EXPECT_EQ(m.GetInputValue(4), 321.0L);
    EXPECT_EQ(m.GetInputValue(1), 5.0L);
    EXPECT_EQ(m.getStringInput(2), "Missing: Modbus Error: Illegal Data Address");
    for (int i = 0; i < 20; ++i)
        m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 0.0L);

    // The next start clears "Error"; a good read sets "Last Error" to OK.
    m.Lists.Sequence.Items.pop_back();
    m.BuildRequestPins();
    Pulse(m);
    EXPECT_EQ(m.GetInputValue(1), 0.0L);
    ASSERT_TRUE(RunsToEnd(m));
    EXPECT_EQ(m.getStringInput(2), "OK");
    EXPECT_EQ(m.GetInputValue(1), 0.0L);
    m.SimStop();
}

TEST(ModbusList, AutoWriteStartsOncePerChangedText)
{
    ModbusListEnglish en;
    PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TModbusList m;
    Add(m, "Set", 5, 70, 1, server.Port());
    m.BuildRequestPins();
    m.SimStart();
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 0.0L); // without AutoWrite nothing starts
    m.AutoWrite = true;
    m.SetText(1, "12");
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 1.0L);
    ASSERT_TRUE(RunsToEnd(m));
    EXPECT_EQ(m.GetInputValue(1), 0.0L);
    m.SetText(1, "12");
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 0.0L);
    m.SetText(1, "13");
    m.MachEsJetzt();
    EXPECT_EQ(m.GetInputValue(0), 1.0L);
    ASSERT_TRUE(RunsToEnd(m));
    m.SimStop();
}

TEST(ModbusList, FailedRequestsSetTheErrorAndTheSequenceGoesOn)
{
    ModbusListEnglish en;
    const uint16_t closed = FreeTcpPort();
    PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TModbusList m;
    Add(m, "Here", 2, 2, 1, server.Port());
    TModbusRequest* gone = Add(m, "Gone", 2, 2, 1, closed);
    gone->Device.Name = "Nowhere";
    Add(m, "Again", 2, 3, 1, server.Port());
    m.BuildRequestPins();
    m.SimStart();
    Pulse(m);
    ASSERT_TRUE(RunsToEnd(m));
    // "Error" stays set; "Last Error" shows OK again after the good read that followed.
    EXPECT_EQ(m.GetInputValue(1), 5.0L);
    EXPECT_EQ(m.getStringInput(2), "OK");
    EXPECT_EQ(m.getStringInput(3), "10");
    EXPECT_EQ(m.getStringInput(4), "Gone"); // untouched
    EXPECT_EQ(m.getStringInput(5), "65535");
    m.Lists.Sequence.Items.pop_back();
    m.BuildRequestPins();
    Pulse(m);
    ASSERT_TRUE(RunsToEnd(m));
    EXPECT_EQ(m.getStringInput(2), "Gone: Error: No Connection! Nowhere (127.0.0.1:" + std::to_string(closed) + ")");
    m.SimStop();
}

// Build this one under ASan too: the worker must not touch the interface
// after the run stopped and the interface is gone.
TEST(ModbusList, StopWhileARequestIsInFlight)
{
    TNetListener silent; // takes connections, never answers
    ASSERT_TRUE(silent.Listen("127.0.0.1", 0));
    auto m = std::make_unique<TModbusList>();
    Add(*m, "Slow", 2, 1, 1, silent.LocalPort())->Pause = 200;
    m->BuildRequestPins();
    m->SimStart();
    Pulse(*m);
    ASSERT_TRUE(WaitUntil([&] { m->MachEsJetzt(); return m->WorkerRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the request is out
    const auto t0 = std::chrono::steady_clock::now();
    m->SimStop();
    m.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    // The worker gives up soon after being told and ends on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}
