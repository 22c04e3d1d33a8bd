// The network and module drivers keep the record layout of their projects:
// after the ports, each writes its fields in the order and form projects hold
// them, and reads them back limited to the ranges of its settings page.
#include "comm/IO_ModbusTCP.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/IO_TCP_Pure.h"
#include "comm/io_SORVEK_Multi.h"
#include "comm/io_TCP.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vk;

namespace {

// The interface's port record and ports, then the fields as given.
std::vector<uint8_t> Record(TIOInterface& itf, const std::function<void(TWriter&)>& fields)
{
    // Builds the expected record: first the port record of the TIOPort base (the qualified call
    // skips the interface's own writeToStream), then each port's record, then the fields the test
    // writes.
    TStream s;
    TWriter w(s);
    itf.TIOPort::writeToStream(s, w);
    for (auto& p : itf.Ports)
        p->writeToStream(s, w);
    fields(w);
    return {s.bytes().begin(), s.bytes().end()};
}

std::vector<uint8_t> SettingsRecordWritten(TIOInterface& itf)
{
    TStream s;
    TWriter w(s);
    // The record as the interface writes it itself, through its override.
    itf.writeToStream(s, w);
    return {s.bytes().begin(), s.bytes().end()};
}

template <class T> void ReadInto(T& itf, const std::vector<uint8_t>& bytes)
{
    TStream s(bytes, false);
    TReader r(s);
    itf.readFromStream(s, r);
    // Every byte must be read, so a reader that takes more or fewer fields than were written fails
    // here.
    EXPECT_EQ(s.remaining(), 0u);
}

} // namespace

TEST(SettingsRecord, RawTcpAndModbusFieldsInTheirStoredOrder)
{
    TPureTCP a;
    a.Mode = 1;
    a.Host = "10.0.0.9";
    a.TcpPort = 4321;
    a.Synchronisation = 1;
    a.FixedLength = 12;
    a.SeparatorText = "10";
    a.PrefixText = "\"<\"";
    a.SuffixText = "$3E";
    a.ReadTimeout = 1500;
    // The raw TCP fields in stored order: mode, host, port, synchronisation, fixed length,
    // separator, prefix and suffix texts, then the timeout; the three texts are stored as typed,
    // not as the bytes they give.
    auto fields = [](int mode, int port, int sync, int fixed, int timeout) {
        return [=](TWriter& w) {
            w.WriteInteger(mode);
            w.WriteString("10.0.0.9");
            w.WriteInteger(port);
            w.WriteInteger(sync);
            w.WriteInteger(fixed);
            w.WriteString("10");
            w.WriteString("\"<\"");
            w.WriteString("$3E");
            w.WriteInteger(timeout);
        };
    };
    EXPECT_EQ(SettingsRecordWritten(a), Record(a, fields(1, 4321, 1, 12, 1500)));

    // Stored values beyond the page's ranges.
    TPureTCP b;
    // Numbers beyond their range are capped at the top (70000 to 65535, 5000 to 1000, 99999 to
    // 20000), while mode 7 and synchronisation 3 fall back to 0.
    ReadInto(b, Record(a, fields(7, 70000, 3, 5000, 99999)));
    EXPECT_EQ(b.Mode, 0);
    EXPECT_EQ(b.TcpPort, 65535);
    EXPECT_EQ(b.Synchronisation, 0);
    EXPECT_EQ(b.FixedLength, 1000);
    EXPECT_EQ(b.ReadTimeout, 20000);
    EXPECT_EQ(b.Host, "10.0.0.9");

    TModbus_WriteRegs m;
    m.Host = "10.0.0.9";
    m.TcpPort = 502;
    m.UnitId = 17;
    m.StartAddress = 40001;
    m.ReadTimeout = 800;
    m.SeparatorText = "10";
    m.PrefixText = "\"<\"";
    m.SuffixText = "$3E";
    // A Modbus record is the raw TCP one (here with mode 0, synchronisation 0 and fixed length 1),
    // followed by the unit id and the start address.
    auto modbus = [&](int unit, int start) {
        return [=](TWriter& w) {
            fields(0, 502, 0, 1, 800)(w);
            w.WriteInteger(unit);
            w.WriteInteger(start);
        };
    };
    EXPECT_EQ(SettingsRecordWritten(m), Record(m, modbus(17, 40001)));
    TModbus_WriteRegs n;
    // Unit 300 is capped at 255 and start 0 is raised to 1; the timeout is in range and stays 800.
    ReadInto(n, Record(m, modbus(300, 0)));
    EXPECT_EQ(n.UnitId, 255);
    EXPECT_EQ(n.StartAddress, 1);
    EXPECT_EQ(n.ReadTimeout, 800);
}

TEST(SettingsRecord, LinkAndModuleFieldsInTheirStoredOrder)
{
    TTCP t;
    t.Mode = 1;
    t.Host = "link.local";
    t.TcpPort = 31000;
    t.Channel = 9;
    t.SetSignalMode(1);
    // The link fields: mode, host, port, channel, then the signal mode.
    EXPECT_EQ(SettingsRecordWritten(t), Record(t, [](TWriter& w) {
                  w.WriteInteger(1);
                  w.WriteString("link.local");
                  w.WriteInteger(31000);
                  w.WriteInteger(9);
                  w.WriteInteger(1);
              }));
    TTCP u;
    ReadInto(u, SettingsRecordWritten(t));
    EXPECT_EQ(std::tie(u.Mode, u.Host, u.TcpPort, u.Channel, u.Signal),
              std::tie(t.Mode, t.Host, t.TcpPort, t.Channel, t.Signal));
    EXPECT_EQ(u.PinCount(), 34);

    TSORVEK_BRENO18_NET a;
    a.Address = "modul.local";
    a.UdpPort = 4000;
    Breno18Adc(a).RefSource = 1;
    Breno18Adc(a).VRef = 2048;
    a.RequestDelay = 300;
    a.ProhibitWrite = false;
    // The module fields: address text, UDP port, RefSource and VRef of Breno18Adc, request delay,
    // then ProhibitWrite as a boolean.
    auto net = [](int port, int source, int vref, int delay) {
        return [=](TWriter& w) {
            w.WriteString("modul.local");
            w.WriteInteger(port);
            w.WriteInteger(source);
            w.WriteInteger(vref);
            w.WriteInteger(delay);
            w.WriteBoolean(false);
        };
    };
    EXPECT_EQ(SettingsRecordWritten(a), Record(a, net(4000, 1, 2048, 300)));
    TSORVEK_BRENO18_NET b;
    // Out of range: port -1 gives the family's port 37155, RefSource 9 is capped at 2, VRef 9000
    // at 5300, and delay -4 is raised to 0.
    ReadInto(b, Record(a, net(-1, 9, 9000, -4)));
    EXPECT_EQ(b.UdpPort, 37155) << "a port that is none gives the family's port";
    EXPECT_EQ(Breno18Adc(b).RefSource, 2);
    EXPECT_EQ(Breno18Adc(b).VRef, 5300);
    EXPECT_EQ(b.RequestDelay, 0);

    TSerialPortTable table;
    TSORVEK_Multi m;
    m.SetComNumber(12);
    Breno18Adc(m).RefSource = 0;
    Breno18Adc(m).VRef = 5000;
    m.RequestDelay = 250;
    // The serial module's record starts with the COM number as one raw byte, not an integer,
    // followed by RefSource, VRef and the request delay.
    auto multi = [](uint8_t com, int delay) {
        return [=](TWriter& w) {
            w.Write(&com, 1);
            w.WriteInteger(0);
            w.WriteInteger(5000);
            w.WriteInteger(delay);
        };
    };
    EXPECT_EQ(SettingsRecordWritten(m), Record(m, multi(12, 250)));
    TSORVEK_Multi n;
    n.SetComNumber(4);
    ReadInto(n, Record(m, multi(200, 9999)));
    EXPECT_EQ(n.ComNumber(), 4) << "a number beyond COM 100 leaves the interface on its own";
    // Delay 9999 is capped at 5300.
    EXPECT_EQ(n.RequestDelay, 5300);
}
