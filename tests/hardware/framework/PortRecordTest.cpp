// Stored records of ports and pins: versioned names, older records, palette
// reading, and damaged data.
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/HwServices.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Writes the port's record into a new stream and rewinds it to 0, so a reader starts at the first
// byte.
TStream Written(TIOPort& port)
{
    TStream s;
    TWriter w(s);
    port.writeToStream(s, w);
    s.seek(0);
    return s;
}

// A version-0 pin record as older files hold it.
void WriteOldPin(TWriter& w, const std::string& name, const std::string& shortName, Extended value)
{
    // Fields in the order a version-0 pin record holds them: two strings, two integers, two
    // floats, a boolean, the value and two more integers.
    w.WriteString(name);
    w.WriteString(shortName);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteFloat(0);
    w.WriteFloat(5);
    w.WriteBoolean(false);
    w.WriteFloat(value);
    w.WriteInteger(0);
    w.WriteInteger(255);
}

} // namespace

TEST(PortRecord, RoundTripKeepsEveryStoredField)
{
    TDOutPort a;
    a.BaseAddress = 0x300;
    TPin& p = *a.Pins[2];
    p.Name = "Relay^2";
    p.Min = -1;
    p.Max = 10;
    p.Configurable = true;
    p.SetValue(3.25L);
    p.RawMin = 10;
    p.RawMax = 4000;
    p.Factor = 2.5L;
    p.Extra = 0.125L;
    p.DriverByte1 = 7;
    p.DriverByte2 = 200;
    p.DirectionSelectable = 1;
    for (int i = 0; i < 11; ++i)
        p.DriverInts[i] = i * 1000 - 3;
    TStream s = Written(a);

    TDOutPort b;
    TReader r(s);
    b.readFromStream(s, r);
    // Nothing is left over: the reader consumes exactly the bytes the writer produced.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.BaseAddress, 0x300);
    EXPECT_EQ(b.ReadVersion, 1);
    const TPin& q = *b.Pins[2];
    EXPECT_EQ(q.Name, "Relay 2"); // "^" separates name and version
    // Writing already replaced the caret in the source pin's own name.
    EXPECT_EQ(p.Name, "Relay 2");
    EXPECT_EQ(q.Min, -1.0L);
    EXPECT_EQ(q.Max, 10.0L);
    EXPECT_TRUE(q.Configurable);
    EXPECT_EQ(q.Value, 3.25L);
    EXPECT_EQ(q.RawMin, 10);
    EXPECT_EQ(q.RawMax, 4000);
    EXPECT_EQ(q.Factor, 2.5L);
    EXPECT_EQ(q.Extra, 0.125L);
    EXPECT_EQ(q.IsOutput, 1);
    EXPECT_EQ(q.DriverByte1, 7);
    EXPECT_EQ(q.DriverByte2, 200);
    EXPECT_EQ(q.DirectionSelectable, 1);
    EXPECT_EQ(q.DriverInts[10], 9997);
    EXPECT_EQ(q.PinIndex, 2);

    // Writing what was read gives the same bytes.
    TStream again = Written(b);
    // Byte-for-byte equality shows that a read followed by a write loses or alters no field.
    EXPECT_EQ(again.bytes(), s.bytes());
}

TEST(PortRecord, PortNameIsWrittenWithVersionButKeptFromConstructor)
{
    TDOutPort a;
    a.Name = "Digital outputs";
    TStream s = Written(a);
    TReader peek(s);
    // The name is stored with a caret and the record version 1.
    EXPECT_EQ(peek.ReadString(), "Digital outputs^1");
    s.seek(0);

    TDOutPort b; // keeps the name in the current language
    TReader r(s);
    b.readFromStream(s, r);
    EXPECT_EQ(b.Name, "Digitalausgänge");
}

TEST(PortRecord, OlderRecordsTakeDirectionFromThePort)
{
    TStream s;
    TWriter w(s);
    w.WriteString("Digital inputs"); // no "^": version 0
    // After the name come the base address, the input-port flag and the pin count, then the pins.
    w.WriteInteger(0x2F8);
    w.WriteBoolean(true);
    w.WriteInteger(2);
    WriteOldPin(w, "Bit 0", "DI0", 5);
    WriteOldPin(w, "Bit 1", "DI1", 0);
    s.seek(0);

    TDOutPort port; // constructed as outputs
    // A non-default Factor, which the old record must overwrite.
    port.Pins[0]->Factor = 9;
    TReader r(s);
    port.readFromStream(s, r);
    // With no caret the record reads as version 0. Its input flag turns the output port into an
    // input port holding the record's two pins.
    EXPECT_EQ(port.ReadVersion, 0);
    EXPECT_TRUE(port.IsInputPort);
    ASSERT_EQ(port.PinCount(), 2);
    for (auto& p : port.Pins) {
        EXPECT_EQ(p->IsOutput, 0);
        // Fields the version-0 record lacks go back to their defaults: Factor is 1, not the 9 set
        // before, DriverInts[0] is 0, and the direction follows the port.
        EXPECT_EQ(p->Factor, 1.0L);
        EXPECT_EQ(p->DriverInts[0], 0);
    }
    EXPECT_EQ(port.Pins[0]->Value, 5.0L);
    EXPECT_EQ(port.Pins[1]->ShortName, "DI1");
}

TEST(PortRecord, PaletteReadingKeepsConstructorPinNames)
{
    TDOutPort stored;
    for (auto& p : stored.Pins)
        p->Name = "user text";
    TStream s = Written(stored);

    for (bool palette : {true, false}) {
        // PaletteLoading is global, so it is reset straight after each read and cannot leak into
        // later reads or tests.
        PaletteLoading = palette;
        TDOutPort port;
        s.seek(0);
        TReader r(s);
        port.readFromStream(s, r);
        PaletteLoading = false;
        // A palette read keeps the constructor names; a normal read takes the stored text.
        EXPECT_EQ(port.Pins[4]->Name, palette ? "Bit 4" : "user text") << palette;
    }
}

TEST(PortRecord, DamagedRecordsFailClearlyAndLeaveThePortAlone)
{
    TDOutPort good;
    TStream full = Written(good);

    // A pin count far beyond what the stream holds.
    TStream huge;
    {
        TWriter w(huge);
        w.WriteString("Digital outputs^1");
        w.WriteInteger(0);
        w.WriteBoolean(false);
        // One million pins, far more than the stream holds.
        w.WriteInteger(1000000);
    }
    // The same record cut inside its fifth pin.
    TStream cut(std::vector<uint8_t>(full.bytes().begin(), full.bytes().begin() + full.size() / 2), false);
    // A negative count.
    TStream negative;
    {
        TWriter w(negative);
        w.WriteString("x^1");
        w.WriteInteger(0);
        w.WriteBoolean(false);
        w.WriteInteger(-1);
    }

    // Each damaged stream must throw a StreamError carrying the reader's context class. The port
    // must still have eight pins and the name "kept", so a failed read changes nothing.
    for (TStream* s : {&huge, &cut, &negative}) {
        TDOutPort port;
        port.Pins[0]->Name = "kept";
        s->seek(0);
        TReader r(*s);
        r.setContext("TDOutPort");
        try {
            port.readFromStream(*s, r);
            FAIL() << "no error";
        } catch (const StreamError& e) {
            EXPECT_EQ(e.className(), "TDOutPort");
        }
        ASSERT_EQ(port.PinCount(), 8);
        EXPECT_EQ(port.Pins[0]->Name, "kept");
    }
}
