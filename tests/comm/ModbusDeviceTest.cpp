// The request-list engine: request frames and value conversion, result
// texts, records and ".mbdef" files, and whole requests against Debian's
// pymodbus servers over TCP, RTU and ASCII.
#include "comm/ModbusDevice.h"
#include "comm/ModbusSerial.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"
#include "support/PtyDevice.h"
#include "support/HexText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace vk;
using namespace vk::test;

namespace {

// Switches the UI language to English for its lifetime and restores the previous one on
// destruction, so text comparisons do not depend on the language another test left set.
struct ModbusDeviceEnglish {
    ModbusDeviceEnglish() : was(UiLanguage()) { SetUiLanguage(LangEnglish); }
    ~ModbusDeviceEnglish() { SetUiLanguage(was); }
    // The language that was active at construction, restored by the destructor.
    int was;
};

} // namespace

TEST(ModbusRequest, FramesAndWrittenValues)
{
    // Function indexes 2, 4, 5, 6 and 7 show up as codes 03, 05, 06, 0F and 10 after unit 01.
    // Address 1 one-based goes as 0000, and so does 0. Address 40001 not one-based goes as 0x9C41.
    // DWORD 65538 = 0x00010002 goes high word first unless SwapWords is set. 70000 is limited to
    // FFFF. 258 = 0x0102 with swapped bytes goes as 02 01. Coils 1;0;1 set bits 0 and 2, giving
    // 05. Values without a text are 0, and "abc" writes 0.
    const struct {
        const char* name;
        int function; // index
        int type;
        int values;
        const char* text;
        bool swapWords, swapBytes;
        int32_t address;
        bool oneBased;
        const char* pdu;
    } cases[] = {
        {"read regs", 2, 0, 2, "0", false, false, 1, true, "01 03 00 00 00 02"},
        {"address 0, 1-based", 2, 0, 1, "0", false, false, 0, true, "01 03 00 00 00 01"},
        {"address 40001 not 1-based", 2, 0, 1, "0", false, false, 40001, false, "01 03 9C 41 00 01"},
        {"DWORD 65538", 7, 2, 1, "65538", false, false, 1, true, "01 10 00 00 00 02 04 00 01 00 02"},
        {"DWORD 65538 swapped words", 7, 2, 1, "65538", true, false, 1, true, "01 10 00 00 00 02 04 00 02 00 01"},
        {"FLOAT 1.0", 7, 4, 1, "1.0", false, false, 1, true, "01 10 00 00 00 02 04 3F 80 00 00"},
        {"INT16 -1", 5, 1, 1, "-1", false, false, 1, true, "01 06 00 00 FF FF"},
        {"WORD clamped", 5, 0, 1, "70000", false, false, 1, true, "01 06 00 00 FF FF"},
        {"swapped bytes", 5, 0, 1, "258", false, true, 1, true, "01 06 00 00 02 01"},
        {"coils 1;0;1", 6, 0, 3, "1;0;1", false, false, 1, true, "01 0F 00 00 00 03 01 05"},
        {"single coil on", 4, 0, 1, "1", false, false, 5, true, "01 05 00 04 FF 00"},
        {"single coil off", 4, 0, 1, "0", false, false, 5, true, "01 05 00 04 00 00"},
        {"registers by item", 7, 0, 3, "5;6", false, false, 1, true, "01 10 00 00 00 03 06 00 05 00 06 00 00"},
        {"INT32 by items", 7, 3, 2, "-2;3", false, false, 1, true,
         "01 10 00 00 00 04 08 FF FF FF FE 00 00 00 03"},
        {"no number", 5, 0, 1, "abc", false, false, 1, true, "01 06 00 00 00 00"},
    };
    // A fresh request per row, so no field from an earlier case leaks in.
    for (const auto& c : cases) {
        TModbusRequest q;
        q.FunctionIndex = uint8_t(c.function);
        q.DataType = uint8_t(c.type);
        q.NumValues = c.values;
        q.DefaultWriteValue = c.text;
        q.SwapWords = c.swapWords;
        q.SwapBytes = c.swapBytes;
        q.StartAddress = c.address;
        q.OneBased = c.oneBased;
        EXPECT_EQ(Hex(q.Pdu()), c.pdu) << c.name;
    }
    // The current write value wins over the default.
    TModbusRequest q;
    q.FunctionIndex = 5;
    q.DefaultWriteValue = "1";
    q.CurrentWriteValue = "2";
    // RegisterValue reads the written value from the current text whenever that text is set.
    EXPECT_EQ(q.RegisterValue(0), 2);
    // Frames of the three kinds.
    q.CurrentWriteValue.clear();
    q.FunctionIndex = 2;
    q.NumValues = 2;
    // Kind is still unset, so this is the TCP frame: a six-byte header ending in the length 6 of
    // the unit-and-PDU bytes, then those bytes.
    EXPECT_EQ(Hex(q.Frame(1)), "01 00 00 00 00 06 01 03 00 00 00 02");
    q.Device.Kind = kModbusRtu;
    // RTU: the same unit and PDU bytes followed by two CRC bytes.
    EXPECT_EQ(Hex(q.Frame(1)), "01 03 00 00 00 02 C4 0B");
    q.Device.Kind = kModbusAscii;
    auto f = q.Frame(1);
    // ASCII: a colon, the bytes as hex text, then the LRC and CR LF. The bytes 01+03+00+00+00+02
    // sum to 06, whose two's complement is FA.
    EXPECT_EQ(std::string(f.begin(), f.end()), ":010300000002FA\r\n");
}

TEST(ModbusRequest, ResultTexts)
{
    ModbusDeviceEnglish en;
    // Format 0 is decimal, 1 is hex with $ and four digits per register, 2 is binary with %, 3 is
    // Boolean and 4 is float. Coils in decimal pack lowest first, so 1,1,0,1 gives 1+2+8 = 11.
    // Boolean is True in these rows when any coil is set. 0x3F800000 is 1.0 and a NaN prints as 0.
    // Write functions report a count, and no results gives SUCCESS!.
    const struct {
        const char* name;
        int function, type, values, format;
        bool swapBytes;
        std::vector<int32_t> results;
        const char* text;
    } cases[] = {
        {"decimal", 2, 0, 2, 0, false, {0x000A, 0xFFFF}, "10;65535"},
        {"hex", 2, 0, 2, 1, false, {0x000A, 0xFFFF}, "$000A;$FFFF"},
        {"INT16 decimal", 2, 1, 2, 0, false, {0x000A, 0xFFFF}, "10;-1"},
        {"INT16 binary", 2, 1, 1, 2, false, {0x000A}, "%0000000000001010"},
        {"coils Boolean", 0, 0, 4, 3, false, {1, 1, 0, 1}, "True"},
        {"coils decimal", 0, 0, 4, 0, false, {1, 1, 0, 1}, "11"},
        {"no coils Boolean", 0, 0, 2, 3, false, {0, 0}, "False"},
        {"DWORD", 2, 2, 1, 0, false, {0x0001, 0x0002}, "65538"},
        {"DWORD hex", 2, 2, 1, 1, false, {0x0001, 0x0002}, "$00010002"},
        {"INT32", 2, 3, 1, 0, false, {0xFFFF, 0xFFFE}, "-2"},
        {"FLOAT", 2, 4, 1, 4, false, {0x3F80, 0x0000}, "1"},
        {"FLOAT 0.1", 2, 4, 1, 4, false, {0x3DCC, 0xCCCD}, "0.1"},
        {"FLOAT NaN", 2, 4, 1, 4, false, {0x7FC0, 0x0000}, "0"},
        {"swapped bytes", 2, 0, 1, 0, true, {0x0A00}, "10"},
        {"coils written", 6, 0, 3, 0, false, {3}, "3 coil(s) written."},
        {"registers written", 7, 0, 2, 0, false, {2}, "2 register(s) written."},
        {"single register", 5, 0, 1, 0, false, {4321}, "4321"},
        {"nothing", 2, 0, 1, 0, false, {}, "SUCCESS!"},
    };
    for (const auto& c : cases) {
        TModbusRequest q;
        q.FunctionIndex = uint8_t(c.function);
        q.DataType = uint8_t(c.type);
        q.NumValues = c.values;
        q.Format = uint8_t(c.format);
        q.SwapBytes = c.swapBytes;
        q.Results = c.results;
        EXPECT_EQ(q.FormatResult(), c.text) << c.name;
    }
    // Code 9 is past the known exception codes and falls back to the generic text.
    EXPECT_EQ(ModbusExceptionText(2), "Illegal Data Address");
    EXPECT_EQ(ModbusExceptionText(9), "Unknown Error");
    // The language switch applies at once; en restores the previous language when the test ends.
    SetUiLanguage(LangGerman);
    EXPECT_EQ(ModbusExceptionText(2), "Adresse nicht erlaubt");
}

namespace {

// Fills one device, one preset and two requests with non-default values in many fields, so a field
// lost in a round trip shows in the byte comparison. "Ä" checks non-ASCII text. NumberModbusPins
// assigns the pin ids, which come back as $R1 for the read and $W1 for the write.
void Fill(TModbusLists& l)
{
    TModbusConnectData* d = l.Devices.AddDevice();
    d->Name = "Pumpe Ä";
    d->Kind = kModbusAscii;
    d->ComNumber = 12;
    d->BaudIndex = 12;
    d->CheckSum = false;
    TPreset* p = l.Presets.AddPreset();
    p->Name = "Preset";
    p->FunctionIndex = 7;
    p->DataType = 4;
    TModbusRequest* q = l.Sequence.AddRequest();
    q->Name = "Temp";
    q->Device.Host = "10.0.0.7";
    q->Device.TcpPort = 1502;
    q->StartAddress = 40001;
    q->OneBased = false;
    q->NumValues = 5;
    q->Format = 1;
    q->UnitId = 17;
    q->SwapWords = true;
    q->Pause = 25;
    q->DefaultWriteValue = "1;2";
    q->Reserved = 9;
    l.Sequence.AddRequest()->FunctionIndex = 5;
    NumberModbusPins(l.Sequence);
}

// Serializes the lists into memory, so two lists can be compared byte for byte.
std::vector<uint8_t> ModbusDeviceWritten(const TModbusLists& l)
{
    TStream s;
    TWriter w(s);
    WriteModbusLists(w, l);
    return s.bytes();
}

} // namespace

TEST(ModbusLists, MbdefRoundTripAndDamagedFiles)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/lists.mbdef").toStdString();
    TModbusLists l;
    Fill(l);
    SaveModbusFile(path, l);
    TModbusLists back;
    // false replaces the target's lists; true, used below, appends to them.
    LoadModbusFile(path, back, false);
    ASSERT_EQ(back.Devices.Count(), 1u);
    ASSERT_EQ(back.Presets.Count(), 1u);
    ASSERT_EQ(back.Sequence.Count(), 2u);
    EXPECT_TRUE(back.Presets[0]->IsPreset());
    EXPECT_FALSE(back.Sequence[0]->IsPreset());
    EXPECT_EQ(back.Devices[0]->Name, "Pumpe Ä");
    EXPECT_FALSE(back.Devices[0]->CheckSum);
    EXPECT_EQ(back.Sequence[0]->PinId, "$R1");
    EXPECT_EQ(back.Sequence[1]->PinId, "$W1");
    EXPECT_EQ(back.Sequence[0]->Device.AddressText(), "10.0.0.7:1502");
    EXPECT_EQ(back.Devices[0]->AddressText(), "COM12");
    // Every field: the bytes written again are the same.
    EXPECT_EQ(ModbusDeviceWritten(back), ModbusDeviceWritten(l));

    // Importing appends, loading replaces.
    LoadModbusFile(path, back, true);
    // Importing again adds a second copy of each list: 2 requests become 4 and 1 device becomes 2.
    EXPECT_EQ(back.Sequence.Count(), 4u);
    EXPECT_EQ(back.Devices.Count(), 2u);
    LoadModbusFile(path, back, false);
    EXPECT_EQ(back.Sequence.Count(), 2u);

    // A device record of another version has no checksum flag: the check is on.
    {
        TStream s;
        TWriter w(s);
        TModbusConnectData d;
        d.CheckSum = false;
        d.WriteRecord(w);
        auto bytes = s.bytes();
        bytes.resize(bytes.size() - 1 - 2); // the Boolean, then version 1 (tag + byte)
        TStream s2(bytes, false);
        TWriter w2(s2);
        s2.seek(s2.size());
        // Writes version 0 where version 1 stood, so the record reads as one without the Boolean.
        w2.WriteInteger(0);
        s2.seek(0);
        TReader r(s2);
        TModbusConnectData e;
        // e starts false, so a true result shows that ReadRecord set the check on, not that it was
        // already on.
        e.CheckSum = false;
        e.ReadRecord(r);
        EXPECT_TRUE(e.CheckSum);
    }

    // Cut anywhere, or with a count that cannot be, the file loads nothing.
    const std::vector<uint8_t> whole = ModbusDeviceWritten(l);
    // Cuts the file at 1 byte, at a third, at a half and one byte short of the end.
    for (size_t cut : {size_t(1), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(cut));
        TModbusLists keep;
        // keep is filled first, so the test can see that a failed load or import leaves it as it
        // was.
        Fill(keep);
        EXPECT_THROW(LoadModbusFile(path, keep, false), std::exception) << cut;
        EXPECT_EQ(keep.Sequence.Count(), 2u) << cut;
        EXPECT_EQ(keep.Devices.Count(), 1u) << cut;
        EXPECT_THROW(LoadModbusFile(path, keep, true), std::exception) << cut;
        EXPECT_EQ(keep.Sequence.Count(), 2u) << cut;
    }
    TStream s;
    TWriter w(s);
    // A record count of 2000000000 at the start, which no short file can hold, is refused with
    // StreamError.
    w.WriteInteger(2000000000);
    s.saveToFile(path);
    TModbusLists keep;
    EXPECT_THROW(LoadModbusFile(path, keep, false), StreamError);
    EXPECT_THROW(LoadModbusFile((dir.path() + "/missing.mbdef").toStdString(), keep, false), std::exception);
}

TEST(ModbusLists, CopyFromAPresetKeepsTheDevice)
{
    TModbusRequest q;
    q.Device.Host = "10.1.1.1";
    TPreset p;
    p.Name = "P";
    p.FunctionIndex = 3;
    p.Device.Host = "10.2.2.2";
    // Copying from a preset takes its name and function but leaves the request's own device.
    q.CopyFrom(p);
    EXPECT_EQ(q.Name, "P");
    EXPECT_EQ(q.FunctionIndex, 3);
    EXPECT_EQ(q.Device.Host, "10.1.1.1");
    TModbusRequest r;
    r.Device.Host = "10.3.3.3";
    // Copying from another request takes its device as well.
    q.CopyFrom(r);
    EXPECT_EQ(q.Device.Host, "10.3.3.3");
}

namespace {

// A read, write, read sequence on one server.
void ReadWriteRead(TModbusConnectData& device)
{
    ModbusDeviceEnglish en;
    // Each request gets its own copy of the device settings, and a 2000 ms answer timeout.
    auto request = [&](int function, int32_t address, int values, const char* text) {
        auto q = std::make_unique<TModbusRequest>();
        q->Device.CopyFrom(device);
        q->FunctionIndex = uint8_t(function);
        q->StartAddress = address;
        q->NumValues = values;
        q->DefaultWriteValue = text;
        q->ResponseTimeout = 2000;
        return q;
    };
    auto r1 = request(2, 2, 3, "0");
    // The expected values are the ones the server holds at addresses 2 to 4. After Execute the
    // device is no longer connected.
    EXPECT_EQ(r1->Execute(), "10;65535;1234");
    EXPECT_FALSE(r1->Device.IsConnected());
    auto w = request(7, 20, 2, "77;-5");
    EXPECT_EQ(w->Execute(), "2 register(s) written.");
    auto r2 = request(2, 20, 2, "0");
    // -5 written as WORD is limited to 0, so the read back gives 77;0.
    EXPECT_EQ(r2->Execute(), "77;0");
    auto c = request(6, 30, 3, "1;0;1");
    EXPECT_EQ(c->Execute(), "3 coil(s) written.");
    auto rc = request(0, 30, 3, "0");
    rc->Format = 0;
    // Coils 1;0;1 read back in decimal as 1+4 = 5.
    EXPECT_EQ(rc->Execute(), "5");
    auto s5 = request(4, 40, 1, "1");
    EXPECT_EQ(s5->Execute(), "1");
    auto s6 = request(5, 41, 1, "4321");
    EXPECT_EQ(s6->Execute(), "4321");
    auto di = request(1, 2, 4, "0");
    di->Format = 2;
    EXPECT_EQ(di->Execute(), "%0000000000001101");
    auto ir = request(3, 2, 3, "0");
    EXPECT_EQ(ir->Execute(), "7;8;9");
    auto bad = request(2, 201, 1, "0");
    // Address 201 draws exception code 2 from the server, which shows with the same text as
    // ModbusExceptionText(2).
    EXPECT_EQ(bad->Execute(), "Modbus Error: Illegal Data Address");
}

} // namespace

TEST(ModbusClientOnPymodbus, TcpRequests)
{
    PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TModbusConnectData d;
    d.TcpPort = server.Port();
    ReadWriteRead(d);

    ModbusDeviceEnglish en;
    TModbusRequest none;
    none.Device.TcpPort = FreeTcpPort();
    none.Device.ConnectTimeout = 500;
    none.Device.Name = "Nobody";
    EXPECT_EQ(none.Execute(), "Error: No Connection! Nobody (127.0.0.1:" + std::to_string(none.Device.TcpPort) + ")");
}

TEST(ModbusClientOnPymodbus, RtuAndAsciiRequests)
{
    for (const char* kind : {"rtu", "ascii"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir dir;
        PythonPeer server;
        ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_serial_server.py", {kind, dir.path()}))
            << server.Error();
        ScopedComMap map;
        // COM13 is mapped to the client path in the server's directory, so the request opens it as
        // a serial port.
        map.Map(13, (dir.path() + "/client").toStdString());
        TModbusConnectData d;
        d.Kind = std::string(kind) == "rtu" ? kModbusRtu : kModbusAscii;
        d.ComNumber = 13;
        ReadWriteRead(d);
    }
}

TEST(ModbusClientFaults, BadSerialAnswersGiveNoResponse)
{
    ModbusDeviceEnglish en;
    // Each answer once, to a device that answers what it is told.
    std::string reply;
    std::mutex m;
    // The callback drops what the request wrote and answers with the current reply. The mutex
    // guards reply, which the loop changes between cases while the device side may be reading it.
    PtyDevice dev([&](std::string& pending) {
        std::lock_guard<std::mutex> g(m);
        pending.clear();
        return reply;
    });
    ScopedComMap map;
    map.Map(14, dev.SlavePath());
    // Builds a whole RTU frame, with CRC, from unit and PDU bytes.
    auto crc = [](std::vector<uint8_t> b) {
        auto f = modbus::RtuFrame(b);
        return std::string(f.begin(), f.end());
    };
    // Toggles the lowest bit of byte i. In the 7-byte frame made from {1,3,2,0,9}, indexes 5 and 6
    // are the two CRC bytes.
    auto flip = [](std::string f, size_t i) {
        f[i] = char(f[i] ^ 0x01);
        return f;
    };
    // The good answers hold unit 1, function 3, byte count 2 and value 0x0009. "other unit"
    // answers as unit 2, and "short" gives a byte count of 1. For ASCII, 01+03+02+00+09 = 0x0F, so
    // the LRC is F1 and F2 is wrong. For the exception, 0x83 is function 3 with its high bit set,
    // code 02, and 01+83+02 = 0x86 gives the LRC 7A.
    const struct {
        const char* name;
        uint8_t kind;
        std::string answer;
        const char* result;
    } cases[] = {
        {"good", kModbusRtu, crc({1, 3, 2, 0, 9}), "9"},
        {"wrong CRC", kModbusRtu, std::string("\x01\x03\x02\x00\x09\x00\x00", 7), "Error: No Response D (COM14)"},
        // one CRC byte right, the other wrong: still refused
        {"CRC high byte wrong", kModbusRtu, flip(crc({1, 3, 2, 0, 9}), 6), "Error: No Response D (COM14)"},
        {"CRC low byte wrong", kModbusRtu, flip(crc({1, 3, 2, 0, 9}), 5), "Error: No Response D (COM14)"},
        {"other unit", kModbusRtu, crc({2, 3, 2, 0, 9}), "Error: No Response D (COM14)"},
        {"short", kModbusRtu, crc({1, 3, 1, 9}), "Error: No Response D (COM14)"},
        {"silence", kModbusRtu, "", "Error: No Response D (COM14)"},
        {"ascii good", kModbusAscii, ":01030200" "09F1\r\n", "9"},
        {"ascii wrong LRC", kModbusAscii, ":0103020009F2\r\n", "Error: No Response D (COM14)"},
        {"ascii bad pair", kModbusAscii, ":01030200X9F1\r\n", "Error: No Response D (COM14)"},
        {"ascii exception", kModbusAscii, ":018302" "7A\r\n", "Modbus Error: Illegal Data Address"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> g(m);
            reply = c.answer;
        }
        TModbusRequest q;
        q.FunctionIndex = 2;
        // The 300 ms timeout keeps each refused answer from stalling the test.
        q.ResponseTimeout = 300;
        q.Device.Name = "D";
        q.Device.Kind = c.kind;
        q.Device.ComNumber = 14;
        EXPECT_EQ(q.Execute(), c.result) << c.name;
    }
}
