// Modbus RTU and ASCII framing, and the RTU function interfaces stepped by
// hand against a scripted device on a pseudo-terminal and against Debian's
// pymodbus RTU server behind a socat pseudo-terminal pair.
#include "comm/IO_ModbusRTU.h"
#include "comm/ModbusSerial.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Filer.h"
#include "hardware/serial/SerialReads.h"
#include "support/LineFlood.h"
#include "support/NetPeers.h"
#include "support/PtyDevice.h"
#include "support/HexText.h"

#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

using namespace vk;
using namespace vk::test;

namespace {

// The frame with bit 0 of byte i inverted.
std::string FlipByte(std::string s, size_t i)
{
    // XOR with 0x01 toggles only the lowest bit, so the byte always changes while the frame keeps
    // its length. The CRC cases below use this to spoil exactly one of the two CRC bytes.
    s[i] = char(s[i] ^ 0x01);
    return s;
}

// Appends the Modbus CRC-16 of the whole frame, low byte first and then high byte. For 01 03 04 00
// 0A FF FF this gives DB then 81, as the first test checks.
std::string WithCrc(std::string s)
{
    uint16_t crc = modbus::Crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    s += char(crc & 0xFF);
    s += char(crc >> 8);
    return s;
}

// Merged pins: component inputs Unit-ID 0, |CLK 1, then write data; outputs
// ERR 0, CN 1, BSY 2, then read data.
void Clock(TModbusRTU& m)
{
    // Raises |CLK (component input 1) to 5 and steps once, so the drop to 0 below is seen as a
    // falling edge. Clock therefore takes three steps before a request can be on the line.
    m.SetValue(1, 5);
    m.MachEsJetzt();
    m.SetValue(1, 0);
    m.MachEsJetzt(); // falling edge: pending
    m.MachEsJetzt(); // sent
}

bool ModbusRTUFinish(TModbusRTU& m, int ms = 3000)
{
    // Outstanding is a static member, so it is shared by all TModbusRTU interfaces, and nullptr
    // means none of them is awaiting an answer. Each poll also steps the interface, because the
    // answer is read from the line during steps.
    return WaitUntil([&] { m.MachEsJetzt(); return TModbusRTU::Outstanding == nullptr; }, ms);
}

void ModbusRTUSetCount(TModbusRTU& m, int n)
{
    // The data port is rebuilt for the current function code before BuildPinList, so that the
    // merged list is built from the new data pins.
    m.ChannelCount = n;
    m.DataPort()->BuildPins(m.FunctionCode, n);
    m.BuildPinList();
}

// A device on COM 9 that answers each request with the next scripted reply.
struct ScriptedDevice {
    ScriptedDevice()
        : dev([this](std::string& pending) {
              // The device's handler and the test's Requests and Reply all touch the same vectors,
              // so each of them holds m.
              std::lock_guard<std::mutex> g(m);
              // The requests these tests send to this device are 8-byte frames: unit, function,
              // four address and count bytes, and two CRC bytes. A shorter buffer is a request
              // still arriving, so the handler answers nothing yet.
              if (pending.size() < 8)
                  return std::string();
              // The whole buffer is recorded and then cleared, so the next request is collected
              // from an empty buffer.
              requests.push_back(pending);
              pending.clear();
              // With no reply scripted the device stays silent. The "silence" case relies on this
              // to make the request time out.
              if (replies.empty())
                  return std::string();
              // Replies are used in the order Reply queued them, one per request.
              std::string r = replies.front();
              replies.erase(replies.begin());
              return r;
          })
    {
        // Maps COM 9 onto the pseudo-terminal, so an interface with SetComNumber(9) talks to this
        // device.
        map.Map(9, dev.SlavePath());
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(m);
        return requests;
    }
    void Reply(std::string r)
    {
        std::lock_guard<std::mutex> g(m);
        replies.push_back(std::move(r));
    }
    std::mutex m;
    std::vector<std::string> requests, replies;
    ScopedComMap map;
    // dev is declared after m, the vectors and map, so it is destroyed before the state its
    // handler uses.
    PtyDevice dev;
    TSerialPortTable table;
};

} // namespace

TEST(ModbusSerialFrames, CrcLrcAndAsciiFrames)
{
    const std::vector<uint8_t> adu{1, 3, 0, 0, 0, 2};
    auto rtu = modbus::RtuFrame(adu);
    EXPECT_EQ(Hex(std::string(rtu.begin(), rtu.end())), "01 03 00 00 00 02 C4 0B");
    // The LRC is the two's complement of the byte sum: 1+3+0+0+0+2 = 6, and 256-6 = 250 = 0xFA.
    EXPECT_EQ(modbus::Lrc(adu.data(), adu.size()), 0xFA);
    // The ASCII frame is ':' followed by two hex digits per byte, then the LRC in hex, then CR LF.
    EXPECT_EQ(modbus::AsciiFrame(adu), ":010300000002FA\r\n");
    // The reply of registers 10 and 65535 as the notes give it.
    EXPECT_EQ(Hex(WithCrc(Bytes({1, 3, 4, 0, 0x0A, 0xFF, 0xFF}))), "01 03 04 00 0A FF FF DB 81");

    std::vector<uint8_t> b;
    EXPECT_TRUE(modbus::DecodeAscii(":0103040000000AEE\r\n", b));
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 3, 4, 0, 0, 0, 0x0A, 0xEE}));
    // Here 1+3+4+0+0+0+10+238 = 256, which wraps to 0.
    EXPECT_EQ(modbus::Lrc(b.data(), b.size()), 0); // the sum with the LRC is 0
    // Rejected inputs: no leading colon, an odd digit count without CR LF, and a non-hex digit.
    for (const char* bad : {"0103", ":01030", ":01G3\r\n", ""})
        EXPECT_FALSE(modbus::DecodeAscii(bad, b)) << bad;
}

TEST(ModbusSerialFrames, AnswersAreCheckedAgainstTheRequest)
{
    const struct {
        const char* name;
        std::vector<uint8_t> adu;
        uint8_t function;
        int count;
        modbus::TAnswer::Kind kind;
    } cases[] = {
        {"good read", {1, 3, 4, 0, 10, 0xFF, 0xFF}, 3, 2, modbus::TAnswer::Good},
        {"exception", {1, 0x83, 2}, 3, 2, modbus::TAnswer::Exception},
        {"other unit", {2, 3, 4, 0, 10, 0xFF, 0xFF}, 3, 2, modbus::TAnswer::Malformed},
        {"other function", {1, 4, 4, 0, 10, 0xFF, 0xFF}, 3, 2, modbus::TAnswer::Malformed},
        {"byte count short of the request", {1, 3, 2, 0, 10}, 3, 2, modbus::TAnswer::Malformed},
        {"data shorter than its count", {1, 3, 4, 0, 10}, 3, 2, modbus::TAnswer::Malformed},
        {"write echo", {1, 6, 0, 4, 0x10, 0xE1}, 6, 1, modbus::TAnswer::Good},
        {"short write echo", {1, 6, 0, 4}, 6, 1, modbus::TAnswer::Malformed},
    };
    for (const auto& c : cases) {
        // Each answer is checked against unit 1 and the case's function and value count. For a
        // register read of 2 values the byte count must be 4.
        auto a = modbus::ParseSerialAnswer(c.adu.data(), c.adu.size(), 1, c.function, c.count);
        EXPECT_EQ(a.kind, c.kind) << c.name;
    }
    // The length of a whole RTU answer is known from its first three bytes. An exception is 5
    // bytes (unit, function, code, two CRC bytes). A read with byte count 4 is 3+4+2 = 9 bytes.
    // Function 16 is a fixed 8 bytes. Function 7 gives 0.
    const uint8_t head[][3] = {{1, 0x83, 2}, {1, 3, 4}, {1, 16, 0}, {1, 7, 0}};
    EXPECT_EQ(modbus::RtuAnswerLength(head[0]), 5u);
    EXPECT_EQ(modbus::RtuAnswerLength(head[1]), 9u);
    EXPECT_EQ(modbus::RtuAnswerLength(head[2]), 8u);
    EXPECT_EQ(modbus::RtuAnswerLength(head[3]), 0u);
}

TEST(ModbusRTUInterface, NamesPinsAndStream)
{
    TSerialPortTable table;
    TModbusRTU_ReadRegs r;
    EXPECT_EQ(r.Name, "Modbus/RTU-Read Holding Registers");
    EXPECT_EQ(r.Praefix(), "MBRTU-");
    EXPECT_EQ(r.OutputPinName(0), "Unit-ID");
    EXPECT_EQ(r.OutputPinShortName(1), "|CLK");
    EXPECT_EQ(r.InputPinShortName(0), "ERR");
    EXPECT_EQ(r.InputPinShortName(2), "BSY");
    EXPECT_EQ(r.InputPinShortName(3), "REG1");
    EXPECT_EQ(r.ResponseTimeout, 2000);
    EXPECT_EQ(r.UnitId, 255);

    ModbusRTUSetCount(r, 3);
    r.StartAddress = 40001;
    r.ResponseTimeout = 750;
    r.UnitId = 7;
    r.SetComNumber(4);
    r.GetComm()->SetBaudRate(TBaudRate::_115200);
    TStream s;
    TWriter w(s);
    r.writeToStream(s, w);
    s.seek(0);
    TReader rd(s);
    TModbusRTU_ReadRegs back;
    back.readFromStream(s, rd);
    EXPECT_EQ(back.StartAddress, 40001);
    EXPECT_EQ(back.ResponseTimeout, 750);
    EXPECT_EQ(back.UnitId, 7);
    EXPECT_EQ(back.ComNumber(), 4);
    EXPECT_EQ(back.GetComm()->BaudRate(), TBaudRate::_115200);
    EXPECT_EQ(back.DataPort()->PinCount(), 3);
    // Nothing left over means the reader consumed exactly what the writer wrote.
    EXPECT_EQ(s.remaining(), 0u);
}

TEST(ModbusRTUInterface, ExactFramesAndAnswersOfAScriptedDevice)
{
    // d is declared before m, so the device and its COM mapping outlive the interface.
    ScriptedDevice d;
    TModbusRTU_ReadRegs m;
    m.SetComNumber(9);
    ModbusRTUSetCount(m, 2);
    m.SimStart();
    // Sets the Unit-ID pin to 1. The scripted answers carry unit 1, and an answer from another
    // unit is refused.
    m.SetValue(0, 1);

    // A good answer fills the data pins.
    d.Reply(WithCrc(Bytes({1, 3, 4, 0, 0x0A, 0xFF, 0xFF})));
    Clock(m);
    // BSY (output 2) is 1 right after the clock, while the answer is awaited.
    EXPECT_EQ(m.GetInputValue(2), 1.0L);
    ASSERT_TRUE(ModbusRTUFinish(m));
    ASSERT_EQ(d.Requests().size(), 1u);
    EXPECT_EQ(Hex(d.Requests()[0]), "01 03 00 00 00 02 C4 0B");
    EXPECT_EQ(m.GetInputValue(0), 0.0L);
    EXPECT_EQ(m.GetInputValue(1), 5.0L);
    EXPECT_EQ(m.GetInputValue(2), 0.0L);
    // REG1 and REG2 take the answer's registers as unsigned values: 0x000A gives 10 and 0xFFFF
    // gives 65535.
    EXPECT_EQ(m.GetInputValue(3), 10.0L);
    EXPECT_EQ(m.GetInputValue(4), 65535.0L);

    // Faulty answers set no data pins and give 5.0; the next request goes out.
    const struct {
        const char* name;
        std::string reply;
        Extended error;
    } cases[] = {
        {"exception 2", WithCrc(Bytes({1, 0x83, 2})), 258},
        {"wrong CRC", Bytes({1, 3, 4, 0, 1, 0, 2, 0x00, 0x00}), 5},
        // one CRC byte right, the other wrong: still refused
        {"CRC high byte wrong", FlipByte(WithCrc(Bytes({1, 3, 4, 0, 1, 0, 2})), 8), 5},
        {"CRC low byte wrong", FlipByte(WithCrc(Bytes({1, 3, 4, 0, 1, 0, 2})), 7), 5},
        {"other unit", WithCrc(Bytes({2, 3, 4, 0, 1, 0, 2})), 5},
        {"other function", WithCrc(Bytes({1, 4, 4, 0, 1, 0, 2})), 5},
        {"short frame", WithCrc(Bytes({1, 3, 2, 0, 1})), 5},
        {"silence", "", 5},
    };
    // A short timeout keeps the "silence" case from waiting the 2000 ms default.
    m.ResponseTimeout = 300;
    for (const auto& c : cases) {
        if (!c.reply.empty())
            d.Reply(c.reply);
        const size_t before = d.Requests().size();
        Clock(m);
        ASSERT_TRUE(ModbusRTUFinish(m)) << c.name;
        // Exactly one more request per case shows that a faulty answer does not stop the next
        // request from going out.
        EXPECT_EQ(d.Requests().size(), before + 1) << c.name;
        EXPECT_EQ(m.GetInputValue(0), c.error) << c.name;
        EXPECT_EQ(m.GetInputValue(2), 0.0L) << c.name;
        // The data pins keep the values of the last good answer.
        EXPECT_EQ(m.GetInputValue(3), 10.0L) << c.name;
        EXPECT_EQ(m.GetInputValue(4), 65535.0L) << c.name;
    }
    EXPECT_EQ(m.GetInputValue(1), 0.0L); // the silence cleared "Connected"
    m.SimStop();
}

TEST(ModbusRTUInterface, UnitPinIsClampedAndZeroIsABroadcast)
{
    ScriptedDevice d;
    TModbusRTU_WriteSingleReg m;
    m.SetComNumber(9);
    m.SimStart();
    // 4321 is 0x10E1, the data bytes that appear in the request below.
    m.SetValue(2, 4321);
    // 300 is out of range for a unit and is clamped to 255, which goes out as FF.
    m.SetValue(0, 300);
    d.Reply(WithCrc(Bytes({0xFF, 6, 0, 0, 0x10, 0xE1})));
    Clock(m);
    ASSERT_TRUE(ModbusRTUFinish(m));
    // Waits until the pseudo-terminal has all 8 bytes, so the recorded request is complete before
    // it is read.
    ASSERT_TRUE(d.dev.WaitReceived(8));
    EXPECT_EQ(Hex(d.Requests()[0].substr(0, 6)), "FF 06 00 00 10 E1");
    EXPECT_EQ(m.GetInputValue(0), 0.0L);

    // -1 clamps to unit 0, a broadcast. No answer is awaited for it, so Outstanding stays nullptr
    // and BSY and ERR stay 0.
    m.SetValue(0, -1);
    m.SetValue(2, 7);
    Clock(m);
    EXPECT_EQ(TModbusRTU::Outstanding, nullptr); // nothing awaited
    EXPECT_EQ(m.GetInputValue(0), 0.0L);
    EXPECT_EQ(m.GetInputValue(2), 0.0L);
    // The broadcast is not awaited, so the test has to wait for the device itself to record it.
    ASSERT_TRUE(WaitUntil([&] { return d.Requests().size() == 2; }));
    EXPECT_EQ(Hex(d.Requests()[1].substr(0, 6)), "00 06 00 00 00 07");
    m.SimStop();
}

// A line that floods while an answer is awaited: a step takes at most its
// bound, the answer buffer never holds more than the longest answer, and
// the next request drops the rest unread and gets its answer.
TEST(ModbusRTUInterface, AFloodingLineHoldsNoStepAndTheNextRequestIsAnswered)
{
    ScriptedDevice d;
    TModbusRTU_ReadRegs m;
    m.SetComNumber(9);
    ModbusRTUSetCount(m, 2);
    m.SimStart();
    m.SetValue(0, 1);
    Clock(m);
    ASSERT_EQ(TModbusRTU::Outstanding, &m);
    TCate& line = *m.GetComm();
    // The head of an answer of the longest length, 260 bytes, then noise.
    d.dev.Send(Bytes({1, 3, 0xFF}) + std::string(size_t(kFloodBytes - 3), 'U'));
    // The flood must be queued in full before stepping, or the bytes counted per step would depend
    // on timing.
    ASSERT_TRUE(PumpUntil([&] { return line.InQueCount() >= kFloodBytes; }, 5000));
    m.MachEsJetzt();
    EXPECT_EQ(kFloodBytes - line.InQueCount(), kLineBytesPerStep) << "one step takes its bound";
    EXPECT_EQ(TModbusRTU::Outstanding, &m) << "the answer is not whole yet";
    m.MachEsJetzt();
    EXPECT_EQ(kFloodBytes - line.InQueCount(), 260) << "no more than the longest answer";
    EXPECT_EQ(TModbusRTU::Outstanding, nullptr);
    // The 260 bytes taken as the answer end in noise, so the CRC check refuses them.
    EXPECT_EQ(m.GetInputValue(0), 5.0L) << "its CRC is wrong";

    // The registers 0x000A and 0x000B are expected on REG1 and REG2 as 10 and 11.
    d.Reply(WithCrc(Bytes({1, 3, 4, 0, 0x0A, 0, 0x0B})));
    Clock(m);
    ASSERT_TRUE(ModbusRTUFinish(m));
    EXPECT_EQ(m.GetInputValue(0), 0.0L);
    EXPECT_EQ(m.GetInputValue(3), 10.0L);
    EXPECT_EQ(m.GetInputValue(4), 11.0L);
    m.SimStop();
}

TEST(ModbusRTUInterface, EveryFunctionOnPymodbus)
{
    QTemporaryDir dir;
    PythonPeer server;
    // The server gets the mode and the temporary directory, and it creates there the
    // pseudo-terminal pair whose client end is mapped to COM 11 below.
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_serial_server.py", {"rtu", dir.path()}))
        << server.Error();
    ScopedComMap map;
    map.Map(11, (dir.path() + "/client").toStdString());
    TSerialPortTable table;
    // values: the write data pins (component inputs from 2 on).
    auto run = [&](TModbusRTU& m, int32_t start, int n, std::vector<Extended> values = {}) {
        m.SetComNumber(11);
        m.StartAddress = start;
        ModbusRTUSetCount(m, n);
        for (size_t k = 0; k < values.size(); ++k)
            m.SetValue(int(k) + 2, values[k]);
        m.SimStart();
        m.SetValue(0, 1);
        Clock(m);
        bool done = ModbusRTUFinish(m);
        m.SimStop();
        return done;
    };

    TModbusRTU_WriteSingleReg w6;
    ASSERT_TRUE(run(w6, 6, 1, {4321}));
    EXPECT_EQ(w6.GetInputValue(0), 0.0L);
    EXPECT_EQ(w6.GetInputValue(1), 5.0L);

    TModbusRTU_WriteRegs w16;
    // Registers 8 and 9 are written here; r3 below reads 8 back as 11.
    ASSERT_TRUE(run(w16, 8, 2, {11, 70000}));
    EXPECT_EQ(w16.GetInputValue(0), 0.0L);

    TModbusRTU_ReadRegs r3;
    ASSERT_TRUE(run(r3, 6, 4)); // wire addresses 5..8
    EXPECT_EQ(r3.GetInputValue(0), 0.0L);
    // Reading 6..9 returns 4321 written by w6 at 6, then 0, then 11 written by w16 at 8.
    EXPECT_EQ(r3.GetInputValue(3), 4321.0L);
    EXPECT_EQ(r3.GetInputValue(4), 0.0L);
    EXPECT_EQ(r3.GetInputValue(5), 11.0L);
    EXPECT_EQ(r3.GetInputValue(6), 65535.0L);

    TModbusRTU_ReadInputRegs r4;
    ASSERT_TRUE(run(r4, 2, 3));
    EXPECT_EQ(r4.GetInputValue(3), 7.0L);
    EXPECT_EQ(r4.GetInputValue(5), 9.0L);

    TModbusRTU_WriteSingleCoil w5;
    ASSERT_TRUE(run(w5, 11, 1, {5}));
    TModbusRTU_WriteCoils w15;
    ASSERT_TRUE(run(w15, 12, 3, {0, 5, 5}));
    EXPECT_EQ(w15.GetInputValue(0), 0.0L);
    TModbusRTU_ReadCoils r1;
    ASSERT_TRUE(run(r1, 11, 4));
    EXPECT_EQ(r1.GetInputValue(0), 0.0L);
    // Coil 11 comes from w5 and coils 12..14 from w15 (0, 5, 5), so reading 11..14 gives 5, 0, 5,
    // 5.
    EXPECT_EQ(r1.GetInputValue(3), 5.0L);
    EXPECT_EQ(r1.GetInputValue(4), 0.0L);
    EXPECT_EQ(r1.GetInputValue(5), 5.0L);
    EXPECT_EQ(r1.GetInputValue(6), 5.0L);

    TModbusRTU_ReadDiscreteInputs r2;
    ASSERT_TRUE(run(r2, 2, 4));
    EXPECT_EQ(r2.GetInputValue(3), 5.0L);
    EXPECT_EQ(r2.GetInputValue(4), 0.0L);
    EXPECT_EQ(r2.GetInputValue(5), 5.0L);
    EXPECT_EQ(r2.GetInputValue(6), 5.0L);

    TModbusRTU_ReadRegs bad;
    ASSERT_TRUE(run(bad, 201, 1));
    // Address 201 lies outside the server's registers; its exception answer gives the same 258 as
    // "exception 2" against the scripted device.
    EXPECT_EQ(bad.GetInputValue(0), 258.0L);
}

TEST(ModbusRTUInterface, SettingsPageRowsAndChannelsRebuildThePins)
{
    TSerialPortTable table;
    TModbusRTU_WriteRegs m;
    std::unique_ptr<QDialog> dlg(m.CreateConfigDialog());
    // getKonfigData fills the dialog that ConfigDialog points to, so it is set first.
    m.ConfigDialog = dlg.get();
    m.getKonfigData();
    auto& d = *qobject_cast<THwPropDialog*>(dlg.get());
    std::vector<std::string> labels;
    for (int i = 0; i < d.RowCount(); ++i)
        labels.push_back(d.PropScrollbox->Row(size_t(i))->Label);
    for (const char* want : {"Baud", "Data", "Parity", "Stop", "Start address", "Response timeout [ms]"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
    QWidget* row = m.SettingsEditor("Channels");
    auto* channels = qobject_cast<QSpinBox*>(row);
    // The editor of the Channels row may be the spin box itself or a widget holding it.
    if (!channels && row)
        channels = row->findChild<QSpinBox*>();
    ASSERT_NE(channels, nullptr);
    channels->setValue(5);
    d.OkClick();
    m.ApplyConfig();
    // dlg is destroyed before m at the end of the scope, so the pointer is cleared to keep m from
    // holding a dangling dialog.
    m.ConfigDialog = nullptr;
    EXPECT_EQ(m.DataPort()->PinCount(), 5);
    // Component inputs are Unit-ID 0 and |CLK 1, so five data pins REG1..REG5 end at input 6.
    EXPECT_EQ(m.OutputPinShortName(6), "REG5");

    // The single-value functions offer no channel count.
    TModbusRTU_WriteSingleCoil c;
    std::unique_ptr<QDialog> dlg2(c.CreateConfigDialog());
    c.ConfigDialog = dlg2.get();
    c.getKonfigData();
    EXPECT_EQ(c.SettingsEditor("Channels"), nullptr);
    c.ConfigDialog = nullptr;
}
