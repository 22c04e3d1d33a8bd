// The COM components against a scripted device on a pseudo-terminal: the
// exact bytes each send mode writes, the receptions a clock edge starts, and
// request/response.
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/serial/DLG_Byte.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/Io_com.h"
#include "hardware/serial/SerialReads.h"
#include "hardware/serial/SerialRegister.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/AllocCounter.h"
#include "support/LineFlood.h"
#include "support/PtyDevice.h"

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Maps COM 4 to the pseudo-terminal's slave side and switches the UI to language 1; the destructor
// sets language 0 back so that later tests see the default.
class ComComponentTest : public ::testing::Test {
protected:
    ComComponentTest()
    {
        map.Map(4, dev.SlavePath());
        SetUiLanguage(1);
    }
    ~ComComponentTest() override { SetUiLanguage(0); }

    // The component is returned already started with its port open, and each test calls SimStop on
    // it itself.
    template <class T> std::unique_ptr<T> Make(int com = 4)
    {
        auto c = std::make_unique<T>();
        c->SetComNumber(com);
        c->SimStart();
        return c;
    }
    // What the device got within a short while after the steps.
    std::string Got(size_t atLeast)
    {
        // Waits up to 2000 for the device to hold atLeast bytes, then pumps a little longer so
        // late bytes show too. The result holds everything received since the fixture began, not
        // just the latest send.
        dev.WaitReceived(atLeast, 2000);
        PumpFor(30);
        return dev.Received();
    }

    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;
};

// Drives the send input: high in one step, low in the next.
void SendEdge(TComInterface& c, int sendPin)
{
    // The two steps see high and then low, which is the falling edge that triggers a send.
    c.SetValue(sendPin, 5);
    c.MachEsJetzt();
    c.SetValue(sendPin, 0);
    c.MachEsJetzt();
}

} // namespace

TEST_F(ComComponentTest, EachSendModeWritesItsDataInsideTheFrameOnAFallingEdge)
{
    // Each case is a description, a factory returning a started and configured component, and the
    // exact bytes one edge must put on the line.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TComInterface>()> make;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"byte 1,0,1,0,0,0,0,0 in frame $02/$03",
         [&] {
             auto c = Make<TComByteSenden>();
             c->SetFrame("$02", "$03");
             // Pins 0 and 2 high make the byte 1 + 4 = 5, sent between $02 and $03.
             c->SetValue(0, 5);
             c->SetValue(2, 5);
             return std::unique_ptr<TComInterface>(std::move(c));
         },
         Bytes({0x02, 0x05, 0x03})},
        {"new string component adds CR LF",
         [&] {
             auto c = Make<TComStringSenden>();
             c->SetText(0, "AB");
             return std::unique_ptr<TComInterface>(std::move(c));
         },
         "AB\r\n"},
        {"sequence 255 is the last of the table",
         [&] {
             auto c = Make<TComBytefolgeSenden>();
             // All eight data pins high read 255, and the sequence for that value is stored at
             // table index 256; the default CR LF frame follows it.
             static_cast<TComBytefolgeOutPort&>(*c->Ports[0]).SetSequence(256, "\"Z\" $FF 7");
             for (int i = 0; i < 8; ++i)
                 c->SetValue(i, 5);
             return std::unique_ptr<TComInterface>(std::move(c));
         },
         Bytes({'Z', 0xFF, 7, 13, 10})},
        {"empty sequence sends only the frame",
         [&] { return std::unique_ptr<TComInterface>(Make<TComBytefolgeSenden>()); }, "\r\n"},
        {"value with its format",
         [&] {
             auto c = Make<TComZahlSenden>();
             auto& port = static_cast<TComZahlOutPort&>(*c->Ports[0]);
             // Fixed format with 1 digit and 2 decimals turns -7.25 into "-7,25".
             port.Format.Flags = fmtFixed;
             port.Format.Digits = 1;
             port.Format.Decimals = 2;
             c->SetValue(0, -7.25L);
             return std::unique_ptr<TComInterface>(std::move(c));
         },
         "-7,25\r\n"},  // the decimal separator set below
    };
    // Formatted values carry the program's decimal separator.
    SetDecimalSeparator(",");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = k.make();
        ASSERT_TRUE(c->GetComm()->IsOpen());
        // Components up to the sequence sender have eight data pins before their send input at 8;
        // the others use pin 1.
        const int sendPin = c->Mode() <= cmSendSequence ? 8 : 1;
        // dev.Received() grows across cases, so only the part after this count is compared.
        const size_t before = dev.Received().size();
        SendEdge(*c, sendPin);
        // Held low, then high again: no further edge.
        c->MachEsJetzt();
        c->SetValue(sendPin, 5);
        c->MachEsJetzt();
        c->MachEsJetzt();
        EXPECT_EQ(Got(before + k.expected.size()).substr(before), k.expected);
        c->SimStop();
    }
    // Sets the separator back so that other tests format with the default.
    SetDecimalSeparator("");
    EXPECT_TRUE(problems.Messages().empty());
}

TEST_F(ComComponentTest, ASendInputThatStartsLowOrStaysHighSendsNothing)
{
    auto c = Make<TComStringSenden>();
    c->SetText(0, "X");
    // The first step already sees low, so no transition from high happens.
    c->SetValue(1, 0);  // low from the start: no falling edge
    c->MachEsJetzt();
    c->MachEsJetzt();
    c->SetValue(1, 5);  // an open input reads high
    for (int i = 0; i < 5; ++i)
        c->MachEsJetzt();
    // Got(1) times out and returns nothing, because the device received no bytes.
    EXPECT_EQ(Got(1), "");
    c->SimStop();
}

TEST_F(ComComponentTest, NumberReceptionStartsOnAFallingClockAndEndsWithTheSync)
{
    auto c = Make<TComZahlEmpfangen>();
    ASSERT_EQ(c->OutputPinShortName(0), "|CK");
    c->SetValue(0, 5);
    c->MachEsJetzt();
    dev.Send("12.5\r");
    // All five bytes are queued before the edge, so the steps below do not depend on arrival
    // timing.
    ASSERT_TRUE(PumpUntil([&] { return c->GetComm()->InQueCount() == 5; }));
    // The edge step only arms: BSY (input 1) goes to 5 and the five bytes stay queued. The next
    // step reads up to the CR, outputs 12.5 and clears BSY.
    c->SetValue(0, 0);  // falling edge: armed, this step reads nothing
    c->MachEsJetzt();
    EXPECT_EQ(c->GetInputValue(1), 5.0L) << "BSY";
    EXPECT_EQ(c->GetComm()->InQueCount(), 5);
    c->MachEsJetzt();
    EXPECT_EQ(c->GetInputValue(0), 12.5L);
    EXPECT_EQ(c->GetInputValue(1), 0.0L);

    // A second falling edge while receiving is ignored; the reception started
    // by the first one still completes.
    c->SetValue(0, 5);
    c->SetValue(0, 0);
    c->MachEsJetzt();
    c->SetValue(0, 5);
    c->SetValue(0, 0);
    auto& port = static_cast<TComZahlInPort&>(*c->Ports[0]);
    EXPECT_TRUE(port.Receiving);
    dev.Send("x-3\r");
    ASSERT_TRUE(PumpUntil([&] {
        c->MachEsJetzt();
        return !port.Receiving;
    }));
    EXPECT_EQ(c->GetInputValue(0), -3.0L);
    c->SimStop();
}

TEST_F(ComComponentTest, ByteReceptionShowsTheBitsOfOneByte)
{
    // The edge arms the reception and raises BSY (input 8). 0x81 has bits 0 and 7 set, so only
    // those pins read 5, and 0x02 stays queued.
    auto c = Make<TComByteEmpfangen>();
    c->SetValue(0, 5);
    c->SetValue(0, 0);
    c->MachEsJetzt();
    EXPECT_EQ(c->GetInputValue(8), 5.0L);
    dev.Send(Bytes({0x81, 0x02}));
    ASSERT_TRUE(PumpUntil([&] {
        c->MachEsJetzt();
        return c->GetInputValue(8) == 0.0L;
    }));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c->GetInputValue(i), (i == 0 || i == 7) ? 5.0L : 0.0L) << i;
    EXPECT_EQ(c->GetComm()->InQueCount(), 1) << "one byte per reception";
    c->SimStop();
}

TEST_F(ComComponentTest, WithoutASyncTheBufferSlidesAndNeverCompletes)
{
    auto c = Make<TComStringEmpfangen>();
    auto& port = static_cast<TComStringInPort&>(*c->Ports[0]);
    // With an empty sync nothing can end the reception. Of 300 characters the buffer keeps the
    // newest 250, which is data from index 300 - 250 = 50.
    port.SetSyncString("");
    c->SetValue(0, 5);
    c->SetValue(0, 0);
    c->MachEsJetzt();
    std::string data;
    for (int i = 0; i < 300; ++i)
        data.push_back(char('a' + i % 26));
    dev.Send(data);
    PumpUntil([&] {
        c->MachEsJetzt();
        return c->GetComm()->InQueCount() == 0 && port.Buffer().size() >= 250;
    });
    EXPECT_TRUE(port.Receiving);
    EXPECT_EQ(c->GetInputValue(1), 5.0L);
    EXPECT_EQ(port.Buffer(), data.substr(50));
    c->SimStop();
}

TEST_F(ComComponentTest, TextReceptionWithSyncWaitKeepsGoingWhileBytesFollow)
{
    // Without sync wait the reception ends at the first CR and yields "ab". With it, more bytes
    // follow that CR, so the reception goes on to the second one and yields "ab\rcd".
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "sync wait" : "no sync wait");
        auto c = Make<TComStringEmpfangen>();
        auto& port = static_cast<TComStringInPort&>(*c->Ports[0]);
        port.SetSyncWait(wait);
        c->SetValue(0, 5);
        c->SetValue(0, 0);
        c->MachEsJetzt();
        dev.Send("ab\rcd\r");
        ASSERT_TRUE(PumpUntil([&] { return c->GetComm()->InQueCount() == 6; }));
        c->MachEsJetzt();
        EXPECT_FALSE(port.Receiving);
        EXPECT_EQ(c->getStringInput(0), wait ? "ab\rcd" : "ab");
        c->SimStop();
    }
}

// A line that keeps sending holds no step: each takes at most its bound,
// and what is sent after the flood ends the reception as the sync says.
TEST_F(ComComponentTest, ReceptionsTakeABoundedShareOfAFloodingLineAndEndWithTheSyncAfterIt)
{
    // Input pins of the request component: clock, break, flush, request text and read length.
    enum { CK, BRK, FLSH, REQ, RDL };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TComInterface>()> make;
        // Starts the reception: a falling clock edge, or a request.
        std::function<void(TComInterface&)> start;
        std::function<bool(TComInterface&)> busy;
        std::function<std::string(TComInterface&)> got;
        std::string expected;
    };
    auto clockEdge = [](TComInterface& c) {
        c.SetValue(0, 5);
        c.MachEsJetzt();
        c.SetValue(0, 0);
        c.MachEsJetzt();
    };
    const Case cases[] = {
        {"number", [&] { return std::unique_ptr<TComInterface>(Make<TComZahlEmpfangen>()); }, clockEdge,
         [](TComInterface& c) { return c.GetInputValue(1) == 5.0L; },
         [](TComInterface& c) { return std::to_string(double(c.GetInputValue(0))); }, std::to_string(12.5)},
        {"text", [&] { return std::unique_ptr<TComInterface>(Make<TComStringEmpfangen>()); }, clockEdge,
         [](TComInterface& c) { return c.GetInputValue(1) == 5.0L; },
         [](TComInterface& c) { return c.getStringInput(0); },
         // The buffer keeps the newest 250 characters, the sync included.
         std::string(246, 'x') + "12.5"},
        {"request",
         [&] { return std::unique_ptr<TComInterface>(Make<TComRequestResponse>()); },
         [](TComInterface& c) {
             c.SetValue(CK, 5);
             c.MachEsJetzt();
             c.SetValue(CK, 0);
             c.MachEsJetzt();
         },
         [](TComInterface& c) { return c.GetInputValue(2) == 5.0L; },
         [](TComInterface& c) { return c.getStringInput(0); }, std::string(991, 'x') + "12.5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = k.make();
        TCate& line = *c->GetComm();
        k.start(*c);
        ASSERT_TRUE(k.busy(*c));
        // The device floods 'x' while each step runs; the helper checks that no step is held by
        // the flood.
        ASSERT_NO_FATAL_FAILURE(StepThroughFlood(dev, line, 'x', [&] { c->MachEsJetzt(); }));
        EXPECT_TRUE(k.busy(*c)) << "the flood held no sync";
        dev.Send("12.5\r");
        ASSERT_TRUE(PumpUntil([&] {
            c->MachEsJetzt();
            return !k.busy(*c);
        }));
        EXPECT_EQ(k.got(*c), k.expected);
        c->SimStop();
    }
}

// With sync wait, a text goes on past a sync that more bytes follow; where
// a step stops at its bound, the next one goes on with the text so far.
TEST_F(ComComponentTest, ATextThatStraddlesTwoStepsComesWhole)
{
    auto c = Make<TComStringEmpfangen>();
    auto& port = static_cast<TComStringInPort&>(*c->Ports[0]);
    port.SetSyncWait(true);
    c->SetValue(0, 5);
    c->MachEsJetzt();
    c->SetValue(0, 0);
    c->MachEsJetzt();
    // 3 + 300 + 1 = 304 bytes are queued before the first step reads.
    const std::string text = "ab\r" + std::string(300, 'c') + "\r";
    dev.Send(text);
    ASSERT_TRUE(PumpUntil([&] { return c->GetComm()->InQueCount() == int(text.size()); }));
    c->MachEsJetzt();
    // The first step stops after kLineBytesPerStep bytes and stays receiving; the second step
    // reads the rest and ends at the final CR.
    EXPECT_EQ(c->GetComm()->InQueCount(), int(text.size()) - kLineBytesPerStep);
    EXPECT_TRUE(port.Receiving);
    c->MachEsJetzt();
    EXPECT_FALSE(port.Receiving);
    // The buffer after the first sync keeps its newest 250 characters and the sync.
    EXPECT_EQ(c->getStringInput(0), "ab\r" + std::string(250, 'c'));
    c->SimStop();
}

TEST_F(ComComponentTest, RequestGoesOutInTheFrameAndTheResponseIsReadFromTheNextStep)
{
    // The meter answers "V1.0\r" only after a '\n' has arrived, so it replies only if the frame
    // suffix is sent.
    PtyDevice meter([](std::string& pending) {
        if (pending.find('\n') == std::string::npos)
            return std::string();
        pending.clear();
        return std::string("V1.0\r");
    });
    map.Map(6, meter.SlavePath());
    auto c = Make<TComRequestResponse>(6);
    // Empty prefix and suffix $0A make the request go out as "ID?\n".
    c->SetFrame("", "$0A");
    ASSERT_EQ(c->OutputPinCount, 5);
    enum { CK, BRK, FLSH, REQ, RDL };
    enum { RES, ERR, BSY };
    c->SetText(REQ, "ID?");
    c->SetValue(CK, 5);
    c->MachEsJetzt();
    c->SetValue(CK, 0);
    c->MachEsJetzt();
    // BSY rises in the edge step itself, and the request goes out in that step.
    EXPECT_EQ(c->GetInputValue(BSY), 5.0L);
    ASSERT_TRUE(meter.WaitReceived(4));
    EXPECT_EQ(meter.Received(), "ID?\n");
    ASSERT_TRUE(PumpUntil([&] {
        c->MachEsJetzt();
        return c->GetInputValue(BSY) == 0.0L;
    }));
    // The response comes without its CR, and ERR stays 0.
    EXPECT_EQ(c->getStringInput(RES), "V1.0");
    EXPECT_EQ(c->GetInputValue(ERR), 0.0L);
    c->SimStop();
}

TEST_F(ComComponentTest, ReadLengthZeroWaitsUntilBreakAndNoPortIsAnError)
{
    auto c = Make<TComRequestResponse>();
    enum { CK, BRK, FLSH, REQ, RDL };
    enum { RES, ERR, BSY };
    // Read length 0 on a used RDL pin makes the reception wait for BRK instead of a length or
    // sync.
    c->SetPinUsed(RDL, true);
    c->SetValue(RDL, 0);
    c->SetValue(BRK, 5);
    c->SetValue(CK, 5);
    c->MachEsJetzt();
    c->SetValue(CK, 0);
    c->MachEsJetzt();
    dev.Send("OK\r");
    PumpFor(50);
    for (int i = 0; i < 5; ++i)
        c->MachEsJetzt();
    // Five steps with "OK\r" queued still leave BSY high and RES empty while BRK is held high.
    EXPECT_EQ(c->GetInputValue(BSY), 5.0L);
    EXPECT_EQ(c->getStringInput(RES), "");
    c->SetValue(BRK, 0);
    // BRK going low ends the reception in that same step.
    c->MachEsJetzt();
    EXPECT_EQ(c->GetInputValue(BSY), 0.0L);
    c->SimStop();

    // A port that could not be opened: ERR at once, nothing sent, the run goes on.
    map.Map(9, "/nonexistent/ttyQ");
    auto none = Make<TComRequestResponse>(9);
    none->SetText(REQ, "X");
    none->SetValue(CK, 5);
    none->MachEsJetzt();
    none->SetValue(CK, 0);
    none->MachEsJetzt();
    EXPECT_EQ(none->GetInputValue(ERR), 5.0L);
    EXPECT_EQ(Got(0), "");
    none->SimStop();
    // Exactly one problem message is logged in the whole test.
    EXPECT_EQ(problems.Messages().size(), 1u);
}

TEST_F(ComComponentTest, RtsAndDtrFollowTheirPinsOnTheSharedPort)
{
    ScopedRecordedLines lines;
    auto c = Make<TComControl>();
    // Within one step, the RTS line follows pin 0 and the DTR line follows pin 1.
    c->SetValue(0, 5);  // RTS
    c->SetValue(1, 0);  // DTR
    c->MachEsJetzt();
    EXPECT_TRUE(lines.State().Rts());
    EXPECT_FALSE(lines.State().Dtr());
    c->SetValue(0, 0);
    c->SetValue(1, 5);
    c->MachEsJetzt();
    EXPECT_FALSE(lines.State().Rts());
    EXPECT_TRUE(lines.State().Dtr());
    c->SimStop();
}

TEST_F(ComComponentTest, EveryComponentReadsBackWhatItWrote)
{
    // Each class is created by its registered name, configured, written, and read into a fresh
    // instance of the same class.
    for (const char* cls : {"TComByteSenden", "TComBytefolgeSenden", "TComZahlSenden", "TComByteEmpfangen",
                            "TComZahlEmpfangen", "TComControl", "TComStringSenden", "TComStringEmpfangen",
                            "TComRequestResponse"}) {
        SCOPED_TRACE(cls);
        RegisterSerialInterfaceClasses();
        auto a = CreateInterface(cls);
        auto& c = static_cast<TComInterface&>(*a);
        c.SetComNumber(7);
        c.GetComm()->SetBaudRate(TBaudRate::__38400);
        // The quoted "<" and the number 2 become the prefix bytes '<', 2, and $0D becomes the
        // suffix byte 13.
        c.SetFrame("\"<\" 2", "$0D");
        if (auto* q = dynamic_cast<TComBytefolgeOutPort*>(c.Ports[0].get()))
            q->SetSequence(17, "\"sixteen\"");
        if (auto* z = dynamic_cast<TComZahlOutPort*>(c.Ports[0].get()))
            z->Format.Suffix = " V";
        if (auto* s = dynamic_cast<TComSyncInPort*>(c.Ports[0].get()))
            s->SetSyncString("$0D $0A");
        TStream s;
        TWriter w(s);
        c.writeToStream(s, w);

        auto b = CreateInterface(cls);
        auto& d = static_cast<TComInterface&>(*b);
        s.seek(0);
        TReader r(s);
        d.readFromStream(s, r);
        // The reader must consume exactly what the writer produced, with nothing left.
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(d.Mode(), c.Mode());
        EXPECT_EQ(d.ComNumber(), 7);
        EXPECT_EQ(d.GetComm()->BaudRate(), TBaudRate::__38400);
        EXPECT_EQ(d.PrefixBytes(), std::vector<uint8_t>({'<', 2}));
        EXPECT_EQ(d.SuffixBytes(), std::vector<uint8_t>({13}));
        EXPECT_EQ(d.OutputPinCount, c.OutputPinCount);
        EXPECT_EQ(d.InputCount(), c.InputCount());
        if (auto* q = dynamic_cast<TComBytefolgeOutPort*>(d.Ports[0].get()))
            EXPECT_EQ(q->Sequences()[17], "\"sixteen\"");
        if (auto* z = dynamic_cast<TComZahlOutPort*>(d.Ports[0].get()))
            EXPECT_EQ(z->Format.Suffix, " V");
        if (auto* s2 = dynamic_cast<TComSyncInPort*>(d.Ports[0].get()))
            EXPECT_EQ(s2->SyncBytes(), "\r\n");
    }
}

TEST_F(ComComponentTest, AnOlderValueRecordBuildsTheFormatFromItsOwnFields)
{
    TComZahlSenden c;
    auto& port = static_cast<TComZahlOutPort&>(*c.Ports[0]);
    TStream s;
    TWriter w(s);
    // Builds a value port record by hand: the base port record, then 0, a raw flag byte, and the
    // integers 6, 9 and 3.
    port.TIOPort::writeToStream(s, w);
    w.WriteInteger(0);
    WriteRaw8(w, fmtFixed | 4);
    w.WriteInteger(6);  // digits, taken with flag 4
    w.WriteInteger(9);
    w.WriteInteger(3);  // decimals: no format record follows
    w.WriteInteger(12345);  // whatever comes next stays unread
    s.seek(0);
    TReader r(s);
    TComZahlOutPort read;
    read.readFromStream(s, r);
    // Flag 4 makes the reader take 6 as the digits, and 3 as the decimals.
    EXPECT_EQ(read.Format.Flags, fmtFixed | 4);
    EXPECT_EQ(read.Format.Digits, 6);
    EXPECT_EQ(read.Format.Decimals, 3);
    // Reading 12345 back shows that the port stopped right after its own fields.
    EXPECT_EQ(r.ReadInteger(), 12345);
}

TEST_F(ComComponentTest, TheReceiveComponentShowsAClockInputAndItsOutputs)
{
    TBTHardware hw;
    hw.AfterConstruction();
    hw.SetInterface(std::make_unique<TComByteEmpfangen>());
    ASSERT_EQ(hw.InputCount, 1);
    // The byte receiver has one clock input, and its 8 data bits plus BSY form the 9 outputs.
    ASSERT_EQ(hw.OutputCount, 9);
    EXPECT_EQ(hw.In(0).Name, "|CK");
    EXPECT_EQ(hw.Out(0).Name, "BSY");  // outputs carry the interface's inputs in reverse
    EXPECT_EQ(hw.Out(8).Name, "DI0");
}

TEST_F(ComComponentTest, SequenceDialogPreviewsTheCurrentRow)
{
    TByte_Dlg dlg;
    // The table has 257 rows; row 256 is labelled " $FF".
    std::vector<std::string> texts(257);
    texts[3] = "\"12\" 9";
    dlg.SetSequences(texts);
    dlg.Grid->setCurrentCell(3, 1);
    // The quoted "12" previews as its character codes 31 32, followed by 9 as 09.
    EXPECT_EQ(dlg.Preview().toStdString(), " 31 32 09");
    // Editing a cell writes the new text back into the sequence table.
    dlg.Grid->item(3, 1)->setText("$FF");
    EXPECT_EQ(dlg.Sequences()[3], "$FF");
    EXPECT_EQ(dlg.Grid->item(256, 0)->text().toStdString(), " $FF");
}

TEST_F(ComComponentTest, SendEdgesAfterTheFirstUseNoHeap)
{
    // A send happens inside a step, so after the first one has sized the
    // buffers, further sends of the same data allocate nothing.
    auto seq = Make<TComBytefolgeSenden>();
    static_cast<TComBytefolgeOutPort&>(*seq->Ports[0]).SetSequence(1, "\"AT\" $0D");
    auto value = Make<TComZahlSenden>();
    value->SetValue(0, 12.5L);
    auto text = Make<TComStringSenden>();
    text->SetText(0, "Grüße an alle Geräte im Labor");
    for (auto* c : {static_cast<TComInterface*>(seq.get()), static_cast<TComInterface*>(value.get())})
        SendEdge(*c, c == seq.get() ? 8 : 1);
    SendEdge(*text, 1);
    const size_t first = Got(4 + 6 + 2).size();

    VK_REQUIRE_ALLOC_COUNTING();
    long count = 0;
    {
        AllocCounter allocations;
        // Five rounds of the three sends must allocate nothing on the heap.
        for (int k = 0; k < 5; ++k) {
            SendEdge(*seq, 8);
            SendEdge(*value, 1);
            SendEdge(*text, 1);
        }
        count = allocations.Stop();
    }
    EXPECT_EQ(count, 0);
    // The first round and these five make six times the bytes of the first round.
    EXPECT_EQ(Got(first * 6).size(), first * 6) << "every send went out";
}
