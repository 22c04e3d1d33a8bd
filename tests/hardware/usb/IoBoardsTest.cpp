// The USB I/O 24 board and the fischertechnik Intelligent Interface as
// devices on a pseudo-terminal receive and answer them, and the ROBO
// Interface against its simulated library's transfer area.
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Fischertechnik_RoboInterface.h"
#include "hardware/serial/IO_Ravar_USB_IO24_II.h"
#include "hardware/serial/SerialReads.h"
#include "support/HexText.h"
#include "support/LineFlood.h"
#include "hardware/usb/Io_Fischertechnik_RoboInterface.h"
#include "hardware/serial/io_Fischertechnik_Intelligent_Interface.h"
#include "hardware/usb/Io_USB_Warrior.h"
#include "platform/IniFile.h"
#include "platform/vendor/FTLib/FTLib_sim.h"
#include "support/PtyDevice.h"
#include "support/TempDir.h"

#include "UsbSimSupport.h"
#include "hardware/framework/InterfaceRecord.h"

#include <deque>
#include <mutex>

using namespace vk;
using namespace vk::test;
using namespace usbsim;

namespace {

// A board on a pseudo-terminal that answers by the responder, a fake clock
// for the driver's time-outs and polls.
class SerialBoard : public ::testing::Test {
protected:
    static constexpr int kCom = 7;
    // The responder is handed the bytes still pending on the board side and returns what the board
    // answers. It must remove from pending whatever it has dealt with, as both responders below
    // do.
    explicit SerialBoard(PtyDevice::Responder r = {}) : dev(std::move(r)), scoped(clock)
    {
        // kCom is mapped to the pseudo-terminal's slave path, so a driver given SetComNumber(kCom)
        // opens this device.
        map.Map(kCom, dev.SlavePath());
        SetEventPump([] {});
    }
    // The bytes the board got since the last call, once expected of them came.
    std::string Fresh(size_t expected)
    {
        // Waits up to 2000 ms until seen_ + expected bytes have arrived in total. With expected 0
        // that count is already reached.
        dev.WaitReceived(seen_ + expected, 2000);
        // With nothing expected the pump runs longer, 30 instead of 5, so that a stray byte has
        // time to arrive and an empty result means that nothing was sent.
        PumpFor(expected ? 5 : 30);
        std::string all = dev.Received();
        // Only the bytes after seen_ are returned, and seen_ then moves to the end. Each call
        // therefore reports what came since the previous call, including any bytes beyond expected
        // that had already arrived.
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    void WaitInput(TSerialInterface& itf, int n)
    {
        // Pumps until the driver's input queue holds at least n bytes, that is, until the board's
        // answer has reached the driver. n is added to the failure message.
        ASSERT_TRUE(PumpUntil([&] { return itf.GetComm()->InQueCount() >= n; })) << n;
    }

    HwTestEnv env;
    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;
    FakeClock clock;
    // scoped is declared after clock, so the fake clock is constructed before it is installed and
    // is destroyed only after scoped is gone.
    ScopedClock scoped;
    // Number of received bytes Fresh has already handed out.
    size_t seen_ = 0;
};

// ---- USB I/O 24 -------------------------------------------------------------------

// Answers port a with 0x55 and port c with 0xC3; port b only when asked to.
class IO24Board : public SerialBoard {
protected:
    IO24Board()
        : SerialBoard([this](std::string& pending) {
              std::string out;
              std::lock_guard<std::mutex> g(m);
              // 'a' is answered with 0x55 only while answerA is set, and 'c' is always answered
              // with 0xC3. Direction commands, output writes and 'b' get no answer. Tests change
              // answerA while the responder may be running, so both sides take m.
              for (char c : pending)
                  if (c == 'a' && answerA)
                      out.push_back(char(0x55));
                  else if (c == 'c')
                      out.push_back(char(0xC3));
              // Everything pending is consumed, including bytes that needed no answer, so they are
              // not seen again on the next call.
              pending.clear();
              return out;
          })
    {
    }
    void Directions(TRavar_USB_IO24& b, bool a, bool bb, bool c)
    {
        // Ports 0 to 2 are A to C, and true makes a port an input. BuildPinList must follow so
        // that the pins and OutputPinCount match the directions: with A and C as inputs, B's 8
        // pins are the outputs.
        b.Port(0).SetInputPort(a);
        b.Port(1).SetInputPort(bb);
        b.Port(2).SetInputPort(c);
        b.BuildPinList();
    }
    std::mutex m;
    bool answerA = true;
};

TEST_F(IO24Board, OutputPortIsWrittenOnChangeAfterTheDirections)
{
    TRavar_USB_IO24 b;
    EXPECT_EQ(b.PinCount(), 24);
    EXPECT_EQ(b.OutputPinCount, 0) << "a new board has three input ports";
    Directions(b, true, false, true);
    ASSERT_EQ(b.OutputPinCount, 8);
    b.SetComNumber(kCom);
    b.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    // The start sends one direction command per port: '!', the port letter, then 255 for an input
    // port or 0 for an output port. Here A and C are inputs and B is an output.
    EXPECT_EQ(Fresh(9), Bytes({'!', 'A', 255, '!', 'B', 0, '!', 'C', 255}));

    // Output pins 0 and 7 are bits 0 and 7 of port B, so the byte written is 1 + 128 = 129.
    b.SetValue(0, 5);
    b.SetValue(7, 5);
    b.MachEsJetzt();
    // The output, then the request of port A.
    EXPECT_EQ(Fresh(3), Bytes({'B', 129, 'a'}));
    WaitInput(b, 1);
    b.MachEsJetzt();
    // This step only takes A's waiting answer. No new request goes out in the same step.
    EXPECT_EQ(Fresh(0), "") << "unchanged outputs are not sent again";
    EXPECT_EQ(b.Port(0).GetBits16(), 0x55) << "the answer is taken in a later step";
    // Clearing pin 7 leaves only bit 0, so B is written as 1.
    b.SetValue(7, 0);
    b.MachEsJetzt();
    EXPECT_EQ(Fresh(2), Bytes({'B', 1}));
    b.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

TEST_F(IO24Board, InputPortsAreAskedInRotationOneRequestAtATime)
{
    TRavar_USB_IO24 b;
    Directions(b, true, false, true);
    b.SetComNumber(kCom);
    b.SimStart();
    // Discards the nine direction bytes of the start.
    Fresh(9);
    b.MachEsJetzt(); // B written, "a" asked
    EXPECT_EQ(Fresh(3), Bytes({'B', 0, 'a'}));
    b.MachEsJetzt(); // nothing came yet or the answer: either way no new request
    // Whether the answer arrived before the second step depends on timing. If A is still pending,
    // the test waits for its byte; otherwise the answer was already taken and 0 bytes are needed.
    WaitInput(b, b.Port(0).Pending ? 1 : 0);
    // Steps until the answer to 'a' has been taken, so that the rotation moves on to the next
    // port.
    while (b.Port(0).Pending)
        b.MachEsJetzt();
    b.MachEsJetzt(); // B is an output: passed
    b.MachEsJetzt(); // "c"
    EXPECT_EQ(Fresh(1), "c");
    WaitInput(b, 1);
    b.MachEsJetzt();
    // 'c' went out only after A's request had finished, so at most one request was outstanding at
    // any time.
    EXPECT_EQ(b.Port(2).GetBits16(), 0xC3);
    EXPECT_EQ(b.Port(0).GetBits16(), 0x55);
    b.SimStop();
}

TEST_F(IO24Board, ASilentPortIsGivenUpAndTheOtherInputsAreStillRead)
{
    {
        std::lock_guard<std::mutex> g(m);
        answerA = false;
    }
    TRavar_USB_IO24 b;
    Directions(b, true, false, true);
    b.SetComNumber(kCom);
    b.SimStart();
    Fresh(9);
    b.MachEsJetzt();
    EXPECT_EQ(Fresh(3), Bytes({'B', 0, 'a'}));
    // Five steps of 10 ms each, 50 ms in all, stay within the time-out. During them 'a' is not
    // repeated and no other port is asked.
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(10);
        b.MachEsJetzt();
    }
    EXPECT_TRUE(b.Port(0).Pending) << "within the time-out the request stays";
    // Advancing by the whole time-out on top of the earlier 50 ms puts the request past it.
    clock.AdvanceMs(kIO24AnswerTimeoutMs);
    // Given up, B passed, C asked.
    for (int i = 0; i < 3; ++i)
        b.MachEsJetzt();
    // Of the three steps, one gives up A, one passes the output B, and one asks C.
    EXPECT_EQ(Fresh(1), "c");
    WaitInput(b, 1);
    b.MachEsJetzt();
    EXPECT_EQ(b.Port(2).GetBits16(), 0xC3);
    // A never answered, so it still holds its initial 0.
    EXPECT_EQ(b.Port(0).GetBits16(), 0) << "the silent port keeps its inputs";
    // Exactly one request was given up.
    EXPECT_EQ(b.TimeOuts, 1);
    b.SimStop();
}

TEST_F(IO24Board, AFloodingLineHoldsNoStepAndTheNextAnswerIsRead)
{
    {
        std::lock_guard<std::mutex> g(m);
        answerA = false;
    }
    TRavar_USB_IO24 b;
    // Only A is an input here. The first step writes every output port, B and C, even at 0, before
    // it asks 'a'.
    Directions(b, true, false, false);
    b.SetComNumber(kCom);
    b.SimStart();
    Fresh(9);
    b.MachEsJetzt();
    EXPECT_EQ(Fresh(5), Bytes({'B', 0, 'C', 0, 'a'}));
    TCate& line = *b.GetComm();
    // The check below counts from kFloodBytes, so Flood leaves that many 0x77 bytes queued at the
    // driver while the board stays silent to 'a'.
    ASSERT_TRUE(Flood(dev, line, 0x77));
    b.MachEsJetzt();
    // A step consumes at most kLineBytesPerStep bytes, so a flood cannot hold a step for long.
    EXPECT_EQ(kFloodBytes - line.InQueCount(), kLineBytesPerStep) << "one step takes its bound";
    // Bytes kept arriving, so the request's time-out does not start to count.
    EXPECT_TRUE(b.Port(0).Pending) << "the line has not fallen silent";
    {
        std::lock_guard<std::mutex> g(m);
        answerA = true; // from the next request on
    }
    // At kLineBytesPerStep bytes per step, this many further steps are enough to empty the queue.
    for (int i = 0; i < kFloodBytes / kLineBytesPerStep; ++i)
        b.MachEsJetzt();
    EXPECT_EQ(line.InQueCount(), 0);
    // The next turns ask again; the board's answer is read.
    ASSERT_TRUE(PumpUntil([&] {
        b.MachEsJetzt();
        return b.Port(0).GetBits16() == 0x55;
    }));
    b.SimStop();
}

TEST_F(IO24Board, ThePageMovesAPortsPinsAndTheRecordKeepsDirectionsAndLine)
{
    TRavar_USB_IO24 b;
    {
        // The page offers two directions per port. Choosing index 1 for C turns it into an output,
        // and Ok applies the choice before the page is destroyed.
        TPage page(b);
        ASSERT_NE(page.Combo("Port C"), nullptr);
        EXPECT_EQ(page.Combo("Port C")->count(), 2);
        page.Combo("Port C")->setCurrentIndex(1);
        page.Ok();
    }
    EXPECT_EQ(b.OutputPinCount, 8);
    // With A and B as inputs, the outputs start at port C, so output 0 is C's bit 0 and the pin
    // list opens with C0.
    EXPECT_EQ(b.OutputPinName(0), "Port C; Bit 0");
    EXPECT_EQ(b.Pins[0]->ShortName, "C0");
    b.SetComNumber(12);
    // RoundTrip writes the record and reads it back into a new board. The COM number and each
    // port's direction survive.
    auto back = RoundTrip(b);
    EXPECT_EQ(back->ComNumber(), 12);
    EXPECT_FALSE(back->Port(2).IsInputPort);
    EXPECT_TRUE(back->Port(0).IsInputPort);
    EXPECT_EQ(back->OutputPinCount, 8);
}

TEST_F(IO24Board, WithoutALineNothingIsSentAndTheRunGoesOn)
{
    // No SetComNumber is called, so the board has no line.
    TRavar_USB_IO24 b;
    Directions(b, true, false, false);
    b.SimStart();
    b.SetValue(0, 5);
    for (int i = 0; i < 4; ++i)
        b.MachEsJetzt();
    b.SimStop();
    EXPECT_EQ(dev.Received(), "");
}

// ---- Intelligent Interface ----------------------------------------------------------

// Answers each command with the next scripted frame; commands it has no frame
// for stay unanswered.
class FtBoard : public SerialBoard {
protected:
    FtBoard()
        : SerialBoard([this](std::string& pending) {
              std::lock_guard<std::mutex> g(m);
              std::string out;
              // Only whole commands of commandSize bytes are consumed, and a part command stays
              // pending. Each whole command takes the next scripted frame, if there is one, so the
              // script order is the answer order.
              while (pending.size() >= commandSize) {
                  pending.erase(0, commandSize);
                  if (!answers.empty()) {
                      out += answers.front();
                      answers.pop_front();
                  }
              }
              return out;
          })
    {
    }
    void Script(std::initializer_list<std::string> frames)
    {
        std::lock_guard<std::mutex> g(m);
        answers.insert(answers.end(), frames);
    }
    // A poll: more than 20 ms after the last one.
    void Poll(TFT_Intelligent& ft)
    {
        // 21 ms puts the clock past the 20 ms gap. The first test checks that exactly 20 ms is not
        // enough.
        clock.AdvanceMs(21);
        ft.MachEsJetzt();
    }
    std::mutex m;
    std::deque<std::string> answers;
    // Two bytes, a command and a motor byte, for the base interface. The extension test sets 3.
    size_t commandSize = 2;
};

TEST_F(FtBoard, CommandsAlternateAndTheAnswerGoesToTheChannelItsCommandAskedFor)
{
    TFT_Intelligent ft;
    ASSERT_EQ(ft.OutputPinCount, 8);
    ASSERT_EQ(ft.PinCount(), 18);
    EXPECT_EQ(ft.Pins[0]->ShortName, "M1L");
    EXPECT_EQ(ft.Pins[3]->ShortName, "M2R");
    ft.SetComNumber(kCom);
    ft.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    ft.SetValue(0, 5); // motor 1 left
    ft.SetValue(3, 5); // motor 2 right
    Script({Bytes({5, 2, 0})});
    Poll(ft);
    // 201 asks for EY. 9 is the motor byte: M1L is bit 0 (1) and M2R is bit 3 (8).
    EXPECT_EQ(Fresh(2), Bytes({201, 9}));
    // The three-byte answer is queued at the driver before any step reads it.
    WaitInput(ft, 3);

    // Within 20 ms of the poll nothing happens, though the answer waits.
    clock.AdvanceMs(20);
    ft.MachEsJetzt();
    EXPECT_EQ(ft.GetComm()->InQueCount(), 3);

    Poll(ft);
    // This poll takes the waiting answer and then sends 197, which asks for EX. The analog command
    // alternates from poll to poll.
    EXPECT_EQ(Fresh(2), Bytes({197, 9}));
    // Looks a pin up by its short name and reads it through its port. Returns -1 if no pin has
    // that name.
    const auto value = [&](const char* shortName) {
        for (int i = 0; i < ft.PinCount(); ++i)
            if (ft.Pins[size_t(i)]->ShortName == shortName) {
                int k;
                TIOPort* p = ft.PortOfPin(i, k);
                return p->Pins[size_t(k)]->GetValue();
            }
        return Extended(-1);
    };
    // The input byte 5 has bits 0 and 2 set, so E1 and E3 are on and E2 is off.
    EXPECT_EQ(value("E1"), 5.0L);
    EXPECT_EQ(value("E2"), 0.0L);
    EXPECT_EQ(value("E3"), 5.0L);
    // The analog bytes 2, 0, high byte first, give 512. The value went to EY because the answered
    // command was 201, so EX stays 0.
    EXPECT_EQ(value("EY"), 50.0L) << "201 asked for EY; 512 of 1024";
    EXPECT_EQ(value("EX"), 0.0L);
    ft.SimStop();
}

TEST_F(FtBoard, APartFrameIsDroppedSoTheNextAnswerIsReadFromItsStart)
{
    TFT_Intelligent ft;
    ft.SetComNumber(kCom);
    ft.SimStart();
    // One byte of the first answer is lost on the line.
    Script({Bytes({5, 2}), Bytes({1, 3, 0})});
    Poll(ft); // 201
    Fresh(2);
    WaitInput(ft, 2);
    Poll(ft); // part of a frame waits: dropped; 197
    Fresh(2);
    WaitInput(ft, 3);
    Poll(ft); // the answer to 197 (EX)
    // Port 1 holds the digital inputs and port 2 the analog channels, with EX as pin 0.
    auto& in = *ft.Ports[1];
    auto& analog = *ft.Ports[2];
    EXPECT_EQ(in.GetBits16(), 1) << "E1 alone, not the shifted E1+E3";
    // Had the two stale bytes been kept, the frame would have started at 5, 2 and every value
    // would be shifted.
    EXPECT_EQ(analog.Pins[0]->GetValue(), 75.0L) << "EX 768 of 1024";
    // One part frame was dropped.
    EXPECT_EQ(ft.Resyncs, 1);
    ft.SimStop();
}

TEST_F(FtBoard, TheExtensionSendsBothMotorBytesAndReadsSixteenInputs)
{
    // The extension's commands have three bytes: the command and two motor bytes.
    commandSize = 3;
    TFT_IntelligentExtension ft;
    ASSERT_EQ(ft.Ports.size(), 5u);
    EXPECT_EQ(ft.Ports[4]->Pins[0]->ShortName, "EX") << "the fifth port is the analog port";
    EXPECT_EQ(ft.OutputPinCount, 16);
    EXPECT_EQ(ft.PinCount(), 16 + 18);
    // The 16 output pins come first, then the inputs. E9 at 16 + 8 starts the second input byte,
    // and EX at 32 follows the 16 inputs.
    EXPECT_EQ(ft.Pins[16]->ShortName, "E1");
    EXPECT_EQ(ft.Pins[24]->ShortName, "E9");
    EXPECT_EQ(ft.Pins[32]->ShortName, "EX");
    ft.SetComNumber(kCom);
    ft.SimStart();
    ft.SetValue(1, 5);  // M1R
    ft.SetValue(8, 5);  // M5L
    Script({Bytes({0x81, 0x02, 4, 0})});
    Poll(ft);
    // M1R is pin 1, giving 2 in the first motor byte. M5L is pin 8, giving bit 0 of the second
    // motor byte, so 1.
    EXPECT_EQ(Fresh(3), Bytes({202, 2, 1}));
    WaitInput(ft, 4);
    Poll(ft);
    EXPECT_EQ(Fresh(3), Bytes({198, 2, 1}));
    // The two input bytes go to ports 1 and 2. The analog bytes 4, 0 give 1024, which is full
    // scale.
    EXPECT_EQ(ft.Ports[1]->GetBits16(), 0x81);
    EXPECT_EQ(ft.Ports[2]->GetBits16(), 0x02);
    EXPECT_EQ(ft.Ports[4]->Pins[1]->GetValue(), 100.0L) << "202 asked for EY";
    ft.SimStop();
}

// The record: the base stream, then the COM number as one byte; the extension's
// ports come back in their order, each with its own pins.
TEST_F(FtBoard, TheRecordKeepsTheLineAndTheExtensionsPortOrder)
{
    TFT_Intelligent ft;
    ft.SetComNumber(12);
    TStream s;
    TWriter w(s);
    ft.writeToStream(s, w);
    ASSERT_FALSE(s.bytes().empty());
    // The COM number is the record's last byte.
    EXPECT_EQ(s.bytes().back(), 12);
    ft.SetComNumber(3);
    TStream s3;
    TWriter w3(s3);
    ft.writeToStream(s3, w3);
    EXPECT_EQ(s3.size(), s.size()) << "one byte whatever the number";
    EXPECT_EQ(s3.bytes().back(), 3);
    ft.SetComNumber(12);
    EXPECT_EQ(RoundTrip(ft)->ComNumber(), 12);

    TFT_IntelligentExtension ext;
    ext.SetComNumber(12);
    auto back = RoundTrip(ext);
    EXPECT_EQ(back->ComNumber(), 12);
    ASSERT_EQ(back->Ports.size(), 5u);
    // For each of the five ports, the name, direction, pin count and first pin survive the round
    // trip.
    for (size_t p = 0; p < 5; ++p) {
        EXPECT_EQ(back->Ports[p]->Name, ext.Ports[p]->Name) << p;
        EXPECT_EQ(back->Ports[p]->IsInputPort, ext.Ports[p]->IsInputPort) << p;
        ASSERT_EQ(back->Ports[p]->Pins.size(), ext.Ports[p]->Pins.size()) << p;
        EXPECT_EQ(back->Ports[p]->Pins[0]->ShortName, ext.Ports[p]->Pins[0]->ShortName) << p;
    }
    EXPECT_EQ(back->Ports[3]->Pins[0]->ShortName, "M5L") << "the extension's motors";
    EXPECT_EQ(back->Pins[24]->ShortName, "E9");
    EXPECT_EQ(back->Pins[32]->ShortName, "EX");
}

// ---- ROBO Interface ---------------------------------------------------------------

class RoboInterface : public ::testing::Test {
protected:
    RoboInterface() : sim("FTLib.so")
    {
        // Unloading first makes the driver load the simulated library again from SimFolder.
        FTLibLibrary().Unload();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        // The simulated transfer area. It is zeroed so that no value from an earlier test remains.
        area = sim.fn<decltype(&FtSim_Area)>("FtSim_Area")(0);
        std::fill(area, area + ftlib::kTransferAreaSize, 0);
    }
    // Unloads so that the next test starts with no library loaded.
    ~RoboInterface() override { FTLibLibrary().Unload(); }
    HwTestEnv env;
    TSimLib sim;
    uint8_t* area = nullptr;
};

TEST_F(RoboInterface, PortsCopyTheirBytesOfTheTransferArea)
{
    TRoboInterface r;
    ASSERT_EQ(r.OutputPinCount, 64);
    ASSERT_EQ(r.PinCount(), 64 + 59);
    r.BaseAddress = 1;
    r.SimStart();
    // For device 1, SimStart makes these calls in this order. Handle index 0 is the first
    // interface found, which is opened as 1.
    EXPECT_EQ(sim.Take(), "InitFtLib\nInitFtUsbDeviceList\nGetAnzFtUsbDevice\nGetFtUsbDeviceHandle 0\n"
                          "OpenFtUsbDevice 1\nSetDistanceSensorMode 1 1 20 20 500 500 2 2\nStartFtTransferArea 1\n"
                          "GetFtTransferAreaAddress 1\n");
    // The step writes pin 2 of port 4 (O3) to offset 64 and pin 0 of port 10 to offset 80 as a
    // level from 0 to 7.
    auto& dout = *r.Ports[4];
    auto& pwm = *r.Ports[10];
    dout.Pins[2]->SetValue(5); // O3
    struct Case {
        double percent;
        int level;
    } const cases[] = {{50, 4}, {64, 4}, {150, 7}, {-3, 0}, {100, 7}, {7.1428, 0}};
    // 0x81 at offset 0 goes to port 0, and port 9 keeps five bits of the 0xFF at offset 14. Words
    // are stored low byte first.
    area[0] = 0x81;
    area[14] = 0xFF;
    area[16] = 0xFF, area[17] = 0x03; // AX 1023
    area[20] = 0xFF, area[21] = 0x03; // A1 1023
    area[50] = 0x34, area[51] = 0x12; // 10 ms timer
    for (const Case& c : cases) {
        pwm.Pins[0]->SetValue(c.percent);
        r.MachEsJetzt();
        EXPECT_EQ(area[80], c.level) << c.percent;
    }
    // O3 is pin 2, so bit 2 gives 4.
    EXPECT_EQ(area[64], 4) << "O3 alone";
    EXPECT_EQ(r.Ports[0]->GetBits16(), 0x81);
    EXPECT_EQ(r.Ports[9]->GetBits16(), 31) << "IR: five bits";
    EXPECT_EQ(r.Ports[8]->Pins[0]->GetValue(), 1023.0L);
    EXPECT_EQ(r.Ports[8]->Pins[2]->GetValue(), 10.0L);
    // The bytes 0x34, 0x12, low byte first, give 0x1234.
    EXPECT_EQ(r.Ports[11]->Pins[1]->GetValue(), 0x1234);
    EXPECT_EQ(sim.Take(), "") << "no library call in a step";
    r.SimStop();
    EXPECT_EQ(sim.Take(), "StopFtTransferArea 1\nCloseFtDevice 1\n");
    EXPECT_TRUE(env.messages.empty());
}

// The library's writer stores each word whole, in turn 0x00FF and 0x0100; a
// step that read the two bytes apart would now and then see 0x0000 or 0x01FF.
// The thread sanitizer run also reports such a read as a race.
TEST_F(RoboInterface, AWordTheLibraryIsWritingIsNeverReadHalfNew)
{
    TRoboInterface r;
    r.BaseAddress = 1;
    r.SimStart();
    ASSERT_TRUE(r.Opened);
    struct Case {
        const char* what;
        size_t port, pin;
        int offset;
    } const cases[] = {{"AX", 8, 0, 16}, {"Res3", 8, 15, 46}, {"10 ms timer", 11, 1, 50}};
    for (const Case& c : cases) {
        TIOPort& port = *r.Ports[c.port];
        TPin& pin = *port.Pins[c.pin];
        // Until it is stopped, the writer keeps storing 0x00FF and 0x0100 at the offset.
        sim.fn<decltype(&FtSim_StartWriter)>("FtSim_StartWriter")(c.offset, 0x00FF, 0x0100);
        // Steps until the first write shows, so the loop below never counts the initial 0.
        do
            port.MachEsJetzt();
        while (pin.GetValue() == 0);
        int torn = 0;
        for (int i = 0; i < 100000; ++i) {
            port.MachEsJetzt();
            const Extended v = pin.GetValue();
            // Any value other than the two whole words is a word read half old and half new.
            torn += v != 0x00FF && v != 0x0100;
        }
        sim.fn<decltype(&FtSim_StopWriter)>("FtSim_StopWriter")();
        EXPECT_EQ(torn, 0) << c.what;
    }
    r.SimStop();
}

// A number beyond the interfaces the library found is not asked for: the
// interface stays idle like one that does not open, without a message.
TEST_F(RoboInterface, ADeviceNumberBeyondThoseFoundIsNotAskedFor)
{
    TRoboInterface r;
    r.BaseAddress = 3;
    // 3 lies beyond the interfaces the simulated library reports by default, so the calls stop
    // after GetAnzFtUsbDevice.
    r.SimStart();
    EXPECT_FALSE(r.Opened);
    EXPECT_EQ(sim.Take(), "InitFtLib\nInitFtUsbDeviceList\nGetAnzFtUsbDevice\n");
    r.MachEsJetzt();
    r.SimStop();
    EXPECT_EQ(sim.Take(), "");
    EXPECT_TRUE(env.messages.empty());

    // The last one found is still taken.
    sim.Set("devices", 0, 3);
    r.SimStart();
    EXPECT_TRUE(r.Opened);
    // With three interfaces found, 3 is the last one. Its handle index is the number minus 1.
    EXPECT_NE(sim.Take().find("GetFtUsbDeviceHandle 2\nOpenFtUsbDevice 3\n"), std::string::npos);
    r.SimStop();
}

TEST_F(RoboInterface, DeviceNoneAsksTheLibraryForNothingAndAMissingLibraryIsSaid)
{
    TRoboInterface r;
    // The device number is left as constructed, so no handle is requested.
    r.SimStart();
    EXPECT_FALSE(r.Opened);
    EXPECT_EQ(sim.Take().find("GetFtUsbDeviceHandle"), std::string::npos);
    r.MachEsJetzt();
    r.SimStop();
    EXPECT_EQ(sim.Take(), "");

    // Two interfaces found: the page lists them by their long names.
    sim.Set("devices", 0, 2);
    {
        TPage page(r);
        ASSERT_NE(page.Combo("Device"), nullptr);
        // Two interfaces give three entries. Index 2 is the second interface, and choosing it sets
        // DeviceNumber to 2.
        ASSERT_EQ(page.Combo("Device")->count(), 3);
        EXPECT_EQ(page.Combo("Device")->itemText(2).toStdString(), "Interface #2-ROBO Interface 2");
        page.Combo("Device")->setCurrentIndex(2);
        page.Ok();
    }
    EXPECT_EQ(r.DeviceNumber(), 2);
    TempDir dir;
    {
        TIniFile ini(dir.file("hw.ini"));
        r.SaveSettings(ini, "HW");
        // The device number is saved as four digits.
        EXPECT_EQ(ini.ReadString("HW", "Device", ""), "0002");
    }

    FTLibLibrary().Unload();
    // The empty temp directory has no library, so loading fails. The start, step and stop of lost
    // together give exactly one message.
    SetProgramFolder(dir.path());
    TRoboInterface lost;
    lost.BaseAddress = 1;
    lost.SimStart();
    lost.MachEsJetzt();
    lost.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
}

TEST(RoboInterfaceLibrary, TheOlderEntryNamesAreTakenToo)
{
    HwTestEnv env;
    FTLibLibrary().Unload();
    // The library built in this folder has the older entry names, and the driver calls
    // SetFtDistanceSensorMode there with the same arguments.
    const std::string folder = VK_BINARY_DIR "/vendor-sim/FTLib-old";
    TSimLib sim("FTLib.so", folder);
    SetProgramFolder(folder);
    TRoboInterface r;
    r.BaseAddress = 1;
    r.SimStart();
    EXPECT_TRUE(r.Opened);
    EXPECT_NE(sim.Take().find("SetFtDistanceSensorMode 1 1 20 20 500 500 2 2\n"), std::string::npos);
    r.SimStop();
    // Unloads so that later tests load the default simulation again.
    FTLibLibrary().Unload();
}

// ---- IO-Warrior -------------------------------------------------------------------

class IoWarrior : public ::testing::Test {
protected:
    IoWarrior() : sim("iowkit.so")
    {
        UnloadIowKitDLL();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~IoWarrior() override { UnloadIowKitDLL(); }
    // Steps the chip's interface and lets the worker make its exchange.
    static void Step(TWarrior& w)
    {
        w.MachEsJetzt();
        // The step only hands the exchange to the worker. Waiting until the worker is idle makes
        // the exchange's library calls appear in the log before the test reads it.
        ASSERT_TRUE(IowKitWorker().WaitIdle(kBoundMs));
    }
    HwTestEnv env;
    TSimLib sim;
    TClockRun run;
};

TEST_F(IoWarrior, TheTwentyFourWritesItsTwoPortsOnChangeAndReadsFromTheSecondStep)
{
    TWarrior w;
    EXPECT_EQ(sim.Take(), "IowKitOpenDevice\n") << "the library opens its chips when loaded";
    ASSERT_EQ(w.OutputPinCount, 32);
    ASSERT_EQ(w.PinCount(), 64);
    EXPECT_EQ(w.Pins[3]->ShortName, "W0.3");
    EXPECT_EQ(w.Pins[32]->ShortName, "R0.0");
    w.BaseAddress = 1;
    run.Start(w);
    // The start counts the chips, takes chip 1's handle, asks its product id and sets a 1000 ms
    // time-out.
    EXPECT_EQ(sim.Take(), "IowKitGetNumDevs\nIowKitGetDeviceHandle 1\nIowKitGetProductId 1\nIowKitSetTimeout 1 1000\n");
    w.SetValue(0, 5);  // W0.0
    w.SetValue(9, 5);  // W1.1
    Step(w);
    // A leading 00, then one byte per output port: W0.0 gives 01, and W1.1 gives bit 1 of port 1,
    // so 02.
    EXPECT_EQ(sim.Take(), "IowKitWrite 1 0 00 01 02\n") << "the first exchange reads nothing";
    EXPECT_EQ(run.nestedSteps, 0) << "the 10 ms after an exchange are the worker's rest, not a wait of the step";
    // With ready set, the simulated read returns a report whose bytes 1 and 2 are the two input
    // ports. 0x81 sets inputs 0 and 7, and 0x02 sets input 9.
    sim.Set("ready", 0, 1);
    sim.Set("in", 1, 0x81);
    sim.Set("in", 2, 0x02);
    Step(w);
    EXPECT_EQ(sim.Take(), "IowKitReadNonBlocking 1 0 3\n");
    Step(w); // takes what was read
    EXPECT_EQ(w.GetInputValue(0), 5.0L);
    EXPECT_EQ(w.GetInputValue(7), 5.0L);
    EXPECT_EQ(w.GetInputValue(9), 5.0L);
    // A read that finds nothing leaves the inputs.
    sim.Set("ready", 0, 0);
    Step(w);
    Step(w);
    EXPECT_EQ(w.GetInputValue(0), 5.0L);
    w.SimStop();
    // The chip is closed when the library is unloaded, not at SimStop.
    UnloadIowKitDLL();
    EXPECT_NE(sim.Take().find("IowKitCloseDevice 1\n"), std::string::npos) << "closed with the library";
}

TEST_F(IoWarrior, TheFortyIsWrittenOncePerRunAndTheFiftySixEveryStep)
{
    sim.Set("pid", 1, iowkit::kIoWarrior40);
    TWarrior w;
    w.BaseAddress = 1;
    run.Start(w);
    sim.Take();
    for (int i = 0; i < 3; ++i)
        Step(w);
    // The 40 has four ports. Its five bytes are written in the first step only; the two later
    // steps only read five bytes.
    EXPECT_EQ(sim.Take(), "IowKitWrite 1 0 00 00 00 00 00\nIowKitReadNonBlocking 1 0 5\nIowKitReadNonBlocking 1 0 5\n");
    w.SimStop();

    sim.Set("pid", 1, iowkit::kIoWarrior56);
    TWarrior56 w56;
    EXPECT_EQ(w56.OutputPinCount, 56);
    EXPECT_EQ(w56.PinCount(), 112);
    EXPECT_EQ(w56.Pins[55]->ShortName, "W6.7");
    w56.BaseAddress = 1;
    run.Start(w56);
    sim.Take();
    Step(w56);
    Step(w56);
    // The 56 has seven ports. Its eight bytes are written in every step even though the outputs do
    // not change, and each write is followed by a read.
    EXPECT_EQ(sim.Take(), "IowKitWrite 1 0 00 00 00 00 00 00 00 00\nIowKitReadNonBlocking 1 0 8\n"
                          "IowKitWrite 1 0 00 00 00 00 00 00 00 00\nIowKitReadNonBlocking 1 0 8\n");
    w56.SimStop();
}

// A chip that takes its time over a report holds the worker, never the step:
// steps go on while the library holds a write, and the inputs the exchange
// reads come in a later step.
TEST_F(IoWarrior, StepsGoOnWhileTheLibraryHoldsAWriteAndTheInputsComeLater)
{
    TWarrior w;
    w.BaseAddress = 1;
    run.Start(w);
    Step(w); // the first exchange reads nothing
    sim.Take();
    sim.Set("ready", 0, 1);
    sim.Set("in", 1, 0x10);
    // The simulated write blocks until Release.
    sim.Hold("IowKitWrite");
    w.SetValue(4, 5); // W0.4
    w.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its write is held";
    // While the write is held, fifty more steps return, and input 4 stays 0 because the exchange
    // has not finished.
    for (int i = 0; i < 50; ++i)
        w.MachEsJetzt();
    EXPECT_EQ(w.GetInputValue(4), 0.0L);
    sim.Release();
    ASSERT_TRUE(IowKitWorker().WaitIdle(kBoundMs));
    w.MachEsJetzt();
    // 0x10 is bit 4 of the first input port.
    EXPECT_EQ(w.GetInputValue(4), 5.0L);
    const std::string log = sim.Take();
    // rfind with position 0 is 0 only if the log starts with these calls.
    EXPECT_EQ(log.rfind("IowKitWrite 1 0 00 10 00\nIowKitReadNonBlocking 1 0 3\n", 0), 0u) << log;
    // The output did not change during the fifty steps, so it was not written again.
    EXPECT_EQ(log.find("IowKitWrite", 1), std::string::npos) << "written once, on the change";
    EXPECT_EQ(sim.Overlaps(), 0);
    w.SimStop();
}

TEST_F(IoWarrior, NoChipChosenOrFoundAsksTheLibraryForNoHandle)
{
    // 0 chooses no chip, and 2 lies beyond the one chip found by default.
    for (int device : {0, 2}) {
        TWarrior w;
        w.BaseAddress = device;
        run.Start(w);
        w.MachEsJetzt();
        w.SimStop();
        EXPECT_EQ(sim.Take().find("IowKitGetDeviceHandle"), std::string::npos) << device;
    }
    EXPECT_EQ(run.nestedSteps, 0);

    sim.Set("devices", 0, 2);
    TWarrior w;
    {
        TPage page(w);
        ASSERT_EQ(page.Combo("Device")->count(), 3);
        EXPECT_EQ(page.Combo("Device")->itemText(2).toStdString(), "IO-Warrior #2");
        page.Combo("Device")->setCurrentIndex(2);
        page.Ok();
    }
    TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    w.SaveSettings(ini, "W");
    // The device number is saved as four digits.
    EXPECT_EQ(ini.ReadString("W", "Device", ""), "0002");
    EXPECT_TRUE(env.messages.empty());
}

// Without the library each start says so under the name on one line; the
// steps do nothing and do not wait.
TEST_F(IoWarrior, AMissingLibraryIsSaidAndTheRunGoesOn)
{
    UnloadIowKitDLL();
    TempDir dir;
    // The empty folder has no library, so loading fails at each start.
    SetProgramFolder(dir.path());
    TWarrior w;
    TWarrior56 w56;
    for (TWarrior* c : {&w, static_cast<TWarrior*>(&w56)}) {
        c->BaseAddress = 1;
        run.Start(*c);
        c->SetValue(0, 5);
        c->MachEsJetzt();
        c->SimStop();
    }
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[0].rfind("CodeMercs IO-Warrior 24/40: ", 0), 0u) << env.messages[0];
    EXPECT_EQ(env.messages[1].rfind("CodeMercs IO-Warrior 56: ", 0), 0u) << env.messages[1];
    EXPECT_EQ(run.nestedSteps, 0);
    // The library stays unloaded after both runs.
    EXPECT_FALSE(IowKitLoaded);
}

} // namespace
