// The serial-port object against a pseudo-terminal with a device simulator.
#include "hardware/serial/DRV_Com.h"
#include "core/Translation.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"
#include "platform/Clock.h"
#include "support/PtyDevice.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace vk;
using namespace vk::test;

namespace {

int CountEntries(const char* dir)
{
    int n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

class SerialPortPty : public ::testing::Test {
protected:
    SerialPortPty()
    {
        map.Map(3, dev.SlavePath());
        SetUiLanguage(1);
    }
    ~SerialPortPty() override { SetUiLanguage(0); }

    std::string ReadAll(TCate& c, size_t n)
    {
        std::string got;
        PumpUntil([&] {
            char buf[256];
            int r = c.Read(buf, sizeof buf);
            if (r > 0)
                got.append(buf, size_t(r));
            return got.size() >= n;
        });
        return got;
    }

    ScopedComMap map;
    PtyDevice dev;
};

} // namespace

TEST(SerialPortNames, DeviceNamesAndDefaultPaths)
{
    EXPECT_EQ(PortName(0), "NoPort");
    EXPECT_EQ(PortName(9), "COM9");
    EXPECT_EQ(PortName(10), "\\\\.\\COM10");
    EXPECT_EQ(PortName(0x80 | 3), "COM3");  // the device name uses the low 7 bits
    ScopedComMap map;
    map.Map(7, "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(7), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(100), "/dev/ttyS99");
}

TEST(SerialPortNames, EventMaskBits)
{
    EXPECT_EQ(EventMaskOf(AllCommEvents), 0x1FFu);
    EXPECT_EQ(EventMaskOf(CommEvent(evBreak)), 0x40u);
    EXPECT_EQ(EventMaskOf(CommEvent(evRing) | CommEvent(evRxChar)), 0x101u);
    EXPECT_EQ(BaudRateValue(TBaudRate::_256000), 256000u);
    EXPECT_EQ(BaudRateValue(TBaudRate::_230400), 230400u);  // 256000 stands before it
}

TEST_F(SerialPortPty, BytesWrittenArriveExactly)
{
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));  // CR, LF, XON, XOFF and 0 included: raw mode
    all += all;
    EXPECT_EQ(c.Write(all.data(), int(all.size())), int(all.size()));
    ASSERT_TRUE(dev.WaitReceived(all.size()));
    EXPECT_EQ(dev.Received(), all);
}

TEST_F(SerialPortPty, BytesFromTheDeviceArriveAsEventsOnTheUiThread)
{
    TCate c;
    std::vector<int> counts;
    bool onUiThread = true;
    std::string got;
    c.OnRxChar = [&](TCustomComm* sender, int count) {
        onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_EQ(sender, &c);
        counts.push_back(count);
        char buf[64];
        int n = sender->Read(buf, sizeof buf);
        got.append(buf, size_t(std::max(n, 0)));
    };
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen());
    dev.Send(std::string("\x01\r\nhello\0", 9));
    ASSERT_TRUE(PumpUntil([&] { return got.size() >= 9; }));
    EXPECT_EQ(got, std::string("\x01\r\nhello\0", 9));
    EXPECT_TRUE(onUiThread);
    ASSERT_FALSE(counts.empty());
    EXPECT_GT(counts.front(), 0);
}

TEST_F(SerialPortPty, EventCharacterFiresReceiveBeforeRxFlag)
{
    TCate c;
    std::vector<std::string> order;
    c.EventChars().SetEvtChar('\r');
    c.OnRxChar = [&](TCustomComm*, int) { order.push_back("rxchar"); };
    c.OnReceive = [&](TCustomComm*) { order.push_back("receive"); };
    c.OnRxFlag = [&](TCustomComm*) { order.push_back("rxflag"); };
    c.SetPort(3);
    dev.Send("12.5\r");
    ASSERT_TRUE(PumpUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"rxchar", "receive", "rxflag"}));
    EXPECT_EQ(ReadAll(c, 5), "12.5\r");
}

TEST_F(SerialPortPty, ReadsAndCountsWithNothingReceivedOrClosed)
{
    TCate c;
    char buf[8];
    EXPECT_EQ(c.Read(buf, 8), 0);
    EXPECT_EQ(c.Write("x", 1), 0);
    EXPECT_EQ(c.InQueCount(), -1);
    EXPECT_EQ(c.OutQueCount(), -1);
    c.PurgeIn();
    c.SetDTR(true);  // closed: nothing happens
    c.SetBreak(true);
    EXPECT_FALSE(c.GetModemLine(1));
    EXPECT_THROW(c.Escape(SETDTR), ECommError);

    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Read(buf, 8), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(c.Read(buf, 0), 0);
    EXPECT_EQ(c.InQueCount(), 0);
    dev.Send("abc");
    ASSERT_TRUE(PumpUntil([&] { return c.InQueCount() == 3; }));
    c.PurgeIn();
    EXPECT_EQ(c.InQueCount(), 0);
}

TEST_F(SerialPortPty, ReadsDoNotWaitForTheUserInterfaceThread)
{
    // Nobody runs the event loop: the event thread is held in its hand-over,
    // yet every byte can be read (drivers read from the timer thread).
    TCate c;
    c.OnRxChar = [](TCustomComm*, int) {};
    c.SetPort(3);
    std::string sent;
    for (int i = 0; i < 20; ++i)
        sent += "frame" + std::to_string(i) + ";";
    dev.Send(sent.substr(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dev.Send(sent.substr(10));
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < end) {
        char buf[64];
        int n = c.Read(buf, sizeof buf);
        if (n > 0)
            got.append(buf, size_t(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(got, sent);
}

TEST_F(SerialPortPty, LineSettingsReachTheDevice)
{
    struct Case {
        TBaudRate baud;
        TStopBits stop;
        uint32_t rate;
        int stopTenths;
    };
    const Case cases[] = {
        {TBaudRate::__19200, TStopBits::_2, 19200, 20},
        {TBaudRate::____110, TStopBits::_1, 110, 10},
        {TBaudRate::__14400, TStopBits::_1, 14400, 10},   // no standard termios code
        {TBaudRate::_256000, TStopBits::_2, 256000, 20},
        {TBaudRate::__56000, TStopBits::_1, 56000, 10},
        {TBaudRate::_921600, TStopBits::_1, 921600, 10},
    };
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen());
    for (const Case& k : cases) {
        c.SetBaudRate(k.baud);  // applied at once while open
        c.SetStopbits(k.stop);
        TSerialLineSettings s = dev.Pty().Settings();
        EXPECT_EQ(s.BaudRate, k.rate);
        EXPECT_EQ(s.StopBits, k.stopTenths) << k.rate;
    }
    // Set while closed, applied at the next open.
    c.SetPort(0);
    c.SetBaudRate(TBaudRate::___4800);
    c.SetStopbits(TStopBits::_1);
    c.SetPort(3);
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 4800u);
    EXPECT_EQ(dev.Pty().Settings().StopBits, 10);
}

TEST(SerialLineSettings, WhatTermiosCannotExpressIsRefused)
{
    struct Case {
        int data;
        int stop;
        bool ok;
    };
    const Case cases[] = {
        {8, 10, true}, {7, 20, true}, {5, 15, true}, {6, 10, true},
        {4, 10, false}, {8, 15, false}, {5, 20, false},
    };
    for (const Case& k : cases) {
        TSerialLineSettings s;
        s.DataBits = k.data;
        s.StopBits = k.stop;
        EXPECT_EQ(UnsupportedLineSetting(s).empty(), k.ok) << k.data << " " << k.stop;
    }
}

TEST_F(SerialPortPty, UnsupportedSettingsRaiseAClearError)
{
    TCate c;
    c.SetPort(3);
    try {
        c.SetDatabits(TDataBits::_4);
        FAIL() << "4 data bits accepted";
    } catch (const ECommError& e) {
        EXPECT_NE(std::string(e.what()).find("Error updating DataControlBlock: 4 data bits"), std::string::npos);
    }
    EXPECT_TRUE(c.IsOpen());  // the port stays usable
    c.SetDatabits(TDataBits::_8);

    // Raised while opening: the port is not left half open.
    TCate d;
    d.SetStopbits(TStopBits::_1_5);
    c.SetPort(0);
    EXPECT_THROW(d.SetPort(3), ECommError);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.Port(), 3);
    c.SetPort(3);
    EXPECT_TRUE(c.IsOpen());  // the lock was released
}

TEST_F(SerialPortPty, MissingDeviceLeavesThePortClosedWithoutError)
{
    map.Map(5, "/nonexistent/ttyX");
    TCate c;
    EXPECT_NO_THROW(c.SetPort(5));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.Port(), 5);
    EXPECT_NE(c.LastError().find("/nonexistent/ttyX"), std::string::npos);

    map.Map(6, map.File());  // a file that is no serial device
    c.SetPort(6);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_NE(c.LastError().find("not a serial device"), std::string::npos);
}

TEST_F(SerialPortPty, SecondOpenOfTheSamePortIsRefused)
{
    map.Map(4, dev.SlavePath());  // another number for the same device
    TCate a, b;
    a.SetPort(3);
    ASSERT_TRUE(a.IsOpen());
    b.SetPort(4);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_NE(b.LastError().find("already in use"), std::string::npos);
    a.SetPort(0);
    b.SetPort(4);
    EXPECT_TRUE(b.IsOpen()) << b.LastError();
}

TEST_F(SerialPortPty, QueueSizesAndEventsAreFixedWhileOpen)
{
    TCate c;
    c.SetReadBufferSize(16000);  // closed: stored
    c.SetPort(3);
    EXPECT_NO_THROW(c.SetReadBufferSize(16000));
    try {
        c.SetReadBufferSize(100);
        FAIL();
    } catch (const ECommError& e) {
        EXPECT_EQ(e.ErrorCode, -1);
        EXPECT_STREQ(e.what(), "Port already assigned (open) (Error: -1) ");
    }
    EXPECT_THROW(c.SetWriteBufferSize(1), ECommError);
    EXPECT_THROW(c.SetEvents(CommEvent(evRxChar)), ECommError);
    EXPECT_EQ(c.ReadBufferSize(), 16000);
}

TEST_F(SerialPortPty, SettingTheSamePortReopensIt)
{
    TCate c;
    c.SetPort(3);
    dev.Send("old");
    ASSERT_TRUE(PumpUntil([&] { return c.InQueCount() == 3; }));
    c.SetPort(3);  // purge, close, open
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.InQueCount(), 0);
    dev.Send("new");
    EXPECT_EQ(ReadAll(c, 3), "new");
}

TEST_F(SerialPortPty, ModemLinesWithoutHandshakeHardwareAreNoError)
{
    TCate c;
    c.SetPort(3);  // the pty has no DTR or RTS
    EXPECT_FALSE(c.Escape(SETDTR));
    EXPECT_NO_THROW(c.SetRTS(true));
    EXPECT_FALSE(c.GetModemLine(1));
}

TEST_F(SerialPortPty, OpeningDrivesDtrAndRtsByTheDeviceFlags)
{
    ScopedRecordedLines lines;
    {
        TCate c;  // Multimeter set by default
        c.SetPort(3);
        EXPECT_TRUE(lines.State().Dtr());
        EXPECT_FALSE(lines.State().Rts());
    }
    {
        TCate c;
        c.SetBisteGDM(true);  // wins over Multimeter
        c.SetPort(3);
        EXPECT_TRUE(lines.State().Rts());
        EXPECT_FALSE(lines.State().Dtr());
    }
    {
        TCate c;
        c.SetMultimeter(false);
        lines.State().ClearLog();
        c.SetPort(3);
        EXPECT_TRUE(lines.State().Log().empty());  // neither flag: lines untouched
        c.SetDTR(true);
        c.SetRTS(true);
        EXPECT_EQ(lines.State().Log(), (std::vector<std::string>{"DTR 1", "RTS 1"}));
    }
}

TEST_F(SerialPortPty, BreakDiscardsBothQueues)
{
    ScopedRecordedLines lines;
    TCate c;
    c.SetPort(3);
    dev.Send("pending");
    ASSERT_TRUE(PumpUntil([&] { return c.InQueCount() == 7; }));
    c.SetBreak(true);
    EXPECT_TRUE(lines.State().Brk());
    EXPECT_EQ(c.InQueCount(), 0);
    c.SetBreak(false);
    EXPECT_FALSE(lines.State().Brk());
}

TEST_F(SerialPortPty, ModemStatusChangesArriveAsEvents)
{
    ScopedRecordedLines lines;
    TCate c;
    std::vector<std::string> seen;
    c.OnCts = [&](TCustomComm*) { seen.push_back("cts"); };
    c.OnDsr = [&](TCustomComm*) { seen.push_back("dsr"); };
    c.OnRing = [&](TCustomComm*) { seen.push_back("ring"); };
    c.OnRlsd = [&](TCustomComm*) { seen.push_back("rlsd"); };
    c.SetPort(3);
    lines.State().SetStatus(MS_CTS_ON | MS_RLSD_ON);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"cts", "rlsd"}));
    EXPECT_TRUE(c.GetModemLine(1));
    EXPECT_FALSE(c.GetModemLine(2));
    EXPECT_TRUE(c.GetModemLine(4));
    EXPECT_FALSE(c.GetModemLine(5));
    seen.clear();
    lines.State().SetStatus(MS_CTS_ON | MS_RLSD_ON | MS_RING_ON | MS_DSR_ON);
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"dsr", "ring"}));
}

TEST_F(SerialPortPty, LineErrorsAndBreaksArriveAsEvents)
{
    ScopedRecordedLines lines;
    TCate c;
    uint32_t errors = 0;
    bool brk = false;
    c.OnErr = [&](TCustomComm*, uint32_t e) { errors |= e; };
    c.OnBreak = [&](TCustomComm*) { brk = true; };
    c.SetPort(3);
    {
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().counts.Frame = 1;
        lines.State().counts.Break = 1;
    }
    ASSERT_TRUE(PumpUntil([&] { return brk && errors; }));
    EXPECT_EQ(errors, uint32_t(CE_FRAME | CE_BREAK));
}

TEST_F(SerialPortPty, VanishedDeviceIsReportedAndNothingHangs)
{
    ScopedProblemLog problems;
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen());
    dev.Vanish();
    ASSERT_TRUE(PumpUntil([&] { return !problems.Messages().empty(); }));
    EXPECT_NE(problems.Messages()[0].find("no longer available"), std::string::npos);
    EXPECT_TRUE(c.DeviceLost());
    char buf[4];
    EXPECT_EQ(c.Read(buf, 4), 0);
    EXPECT_EQ(c.Write("x", 1), -1);
    c.SetPort(0);
    EXPECT_FALSE(c.IsOpen());
}

TEST_F(SerialPortPty, ClosingFromInsideAHandlerDoesNotHang)
{
    TCate c;
    int calls = 0;
    c.OnRxChar = [&](TCustomComm*, int) {
        ++calls;
        c.SetPort(0);
    };
    c.SetPort(3);
    dev.Send("x");
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(calls, 1);
}

TEST_F(SerialPortPty, EventsQueuedForAFreedPortAreDropped)
{
    int calls = 0;
    {
        TCate c;
        c.OnRxChar = [&](TCustomComm*, int) { ++calls; };
        c.SetPort(3);
        dev.Send("abc");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // event queued, not yet run
    }
    PumpFor(50);
    EXPECT_EQ(calls, 0);
}

TEST_F(SerialPortPty, OpenAndCloseInALoopLeaveNothingBehind)
{
    TCate warmUp;
    warmUp.SetPort(3);
    warmUp.SetPort(0);
    PumpFor(10);
    const int fds = CountEntries("/proc/self/fd");
    const int threads = CountEntries("/proc/self/task");
    for (int i = 0; i < 100; ++i) {
        TCate c;
        c.OnRxChar = [](TCustomComm*, int) {};
        c.SetPort(3);
        ASSERT_TRUE(c.IsOpen());
        if (i % 10 == 0)
            dev.Send("z");
        c.SetPort(3);
        c.SetPort(0);
    }
    PumpFor(20);
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

TEST_F(SerialPortPty, ReadAndWriteFromAnotherThreadWhileTheUiHandlesEvents)
{
    PtyDevice echo([](std::string& pending) {
        std::string out;
        out.swap(pending);
        return out;
    });
    map.Map(8, echo.SlavePath());
    TCate c;
    c.OnRxChar = [&](TCustomComm* s, int) { s->InQueCount(); };
    c.SetPort(8);
    ASSERT_TRUE(c.IsOpen());
    std::string got;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            c.Write("ping;", 5);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (got.size() < 250 && std::chrono::steady_clock::now() < end) {
            char buf[64];
            int n = c.Read(buf, sizeof buf);
            if (n > 0)
                got.append(buf, size_t(n));
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); }, 4000);
    worker.join();
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "ping;";
    EXPECT_EQ(got, expected);
}

// A line that takes nothing (output held, as by a handshake or a stalled
// link): a write is taken at once into the port's queue, in order behind
// what waits there, and the port's own thread sends it when the line takes
// again, with no further write.
TEST_F(SerialPortPty, AWriteToALineThatTakesNothingIsQueuedAndSentOnceTheLineTakes)
{
    FakeClock clock;  // the write time-out never runs out here
    ScopedClock use(clock);
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    dev.Pty().HoldOutput(true);
    const std::string first(100, 'a'), second(50, 'b');
    EXPECT_EQ(c.Write(first.data(), int(first.size())), 100) << "taken without waiting";
    EXPECT_EQ(c.Write(second.data(), int(second.size())), 50);
    EXPECT_EQ(c.OutQueCount(), 150) << "the queued bytes count as waiting output";
    PumpFor(30);
    EXPECT_EQ(dev.Received(), "");
    dev.Pty().HoldOutput(false);
    // The port's thread sends the queue; it may first hand an event to this
    // thread, which therefore takes its events meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return dev.Received().size() >= 150; }));
    EXPECT_EQ(dev.Received(), first + second);
    EXPECT_TRUE(PumpUntil([&] { return c.OutQueCount() == 0; }));
}

// The write time-out runs on the program clock from the line's last taking:
// once it is over, the queued bytes are dropped and a write fails; the
// writes after that start afresh.
TEST_F(SerialPortPty, QueuedBytesTheLineDoesNotTakeWithinTheWriteTimeOutAreDroppedAndAWriteFails)
{
    FakeClock clock;
    ScopedClock use(clock);
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    ASSERT_EQ(c.WriteTimeout(), 1000);
    dev.Pty().HoldOutput(true);
    EXPECT_EQ(c.Write("abc", 3), 3);
    clock.AdvanceMs(999);
    EXPECT_EQ(c.Write("d", 1), 1) << "still within the time-out";
    clock.AdvanceMs(1);
    EXPECT_EQ(c.Write("e", 1), -1) << "the line took nothing for the time-out";
    EXPECT_EQ(c.OutQueCount(), 0) << "the queued bytes are dropped";
    dev.Pty().HoldOutput(false);
    EXPECT_EQ(c.Write("f", 1), 1);
    ASSERT_TRUE(dev.WaitReceived(1));
    PumpFor(30);
    EXPECT_EQ(dev.Received(), "f");

    // Found over by the port's thread, between two writes: the next one fails.
    dev.Pty().HoldOutput(true);
    EXPECT_EQ(c.Write("g", 1), 1);
    clock.AdvanceMs(1000);
    ASSERT_TRUE(PumpUntil([&] { return c.OutQueCount() == 0; }));
    EXPECT_EQ(c.Write("h", 1), -1);
    EXPECT_EQ(c.Write("i", 1), 1);
    dev.Pty().HoldOutput(false);
    ASSERT_TRUE(PumpUntil([&] { return dev.Received().size() >= 2; }));
    PumpFor(30);
    EXPECT_EQ(dev.Received(), "fi");
}

// The write time-out runs from the line's last taking, not from the first
// queued byte: a line that keeps taking, only slower than it is fed (4 KiB
// at 9600 baud take some 4 s), keeps its queue however long bytes wait in
// it; once it stops taking, the time-out ends the queue.
TEST_F(SerialPortPty, ALineThatKeepsTakingSlowerThanItIsFedKeepsItsQueuePastTheWriteTimeOut)
{
    FakeClock clock;
    ScopedClock use(clock);
    PtyPair line;  // its master is read only where the test says so
    map.Map(11, line.SlavePath());
    // Larger than what a pseudo-terminal hands on at once when it is read,
    // so that the queue never runs empty.
    constexpr int kQueue = 32768;
    TCate c;
    c.SetWriteBufferSize(kQueue);
    c.SetPort(11);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    ASSERT_EQ(c.WriteTimeout(), 1000);

    std::string sent;  // every byte a write took, in order (values 0..250)
    auto write = [&](int n) {
        std::string chunk;
        for (int i = 0; i < n; ++i)
            chunk.push_back(char((sent.size() + size_t(i)) % 251));
        const int r = c.Write(chunk.data(), n);
        if (r == n)
            sent += chunk;
        return r;
    };
    std::string got;
    auto readSome = [&] {
        char buf[1024];
        const ssize_t n = ::read(line.Master(), buf, sizeof buf);
        if (n > 0)
            got.append(buf, size_t(n));
    };

    // The kernel's buffer fills, then the port's queue (the clock stands).
    for (int i = 0; i < 1000 && write(1024) == 1024; ++i) {
    }
    ASSERT_GT(c.OutQueCount(), kQueue - 1024) << "the port's queue is full";

    // Each round, less than the time-out after the last: the line takes a
    // part of the queue and a write fills it again. In all far more than the
    // time-out passes with bytes queued.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        clock.AdvanceMs(900);
        const int before = c.OutQueCount();
        ASSERT_GT(before, 0) << "the queue was dropped while the line kept taking it";
        ASSERT_TRUE(PumpUntil([&] {
            readSome();
            return c.OutQueCount() < before;
        })) << "the line took nothing of the queue";
        const int left = c.OutQueCount();
        ASSERT_GT(left, 0) << "the queue ran empty: the round shows nothing";
        EXPECT_EQ(write(kQueue - left), kQueue - left) << "a write to a line that takes";
    }

    // The line stops taking: once the time-out is over a write fails and the
    // queue goes.
    line.HoldOutput(true);
    clock.AdvanceMs(1000);
    EXPECT_EQ(c.Write("x", 1), -1);
    EXPECT_EQ(c.OutQueCount(), 0);

    // What the line took arrives in order, and a later write behind it; the
    // dropped queue never does.
    line.HoldOutput(false);
    const std::string tail(8, '\xFE');
    EXPECT_EQ(c.Write(tail.data(), int(tail.size())), int(tail.size()));
    ASSERT_TRUE(PumpUntil([&] {
        readSome();
        return got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0;
    })) << got.size() << " bytes arrived";
    const std::string taken = got.substr(0, got.size() - tail.size());
    ASSERT_LE(taken.size(), sent.size());
    const auto differ = std::mismatch(taken.begin(), taken.end(), sent.begin());
    EXPECT_TRUE(differ.first == taken.end())
        << "the bytes arrived out of order from byte " << (differ.first - taken.begin()) << " of " << taken.size();
    EXPECT_GE(taken.size() + size_t(kQueue), sent.size()) << "no more than the queue was dropped";
}

// The queue is bounded: a write that does not fit is refused whole (a part
// of a frame on a line is worse than none); purging and closing drop it.
TEST_F(SerialPortPty, AWriteTheQueueCannotHoldIsRefusedWholeAndPurgeAndCloseDropTheQueue)
{
    FakeClock clock;
    ScopedClock use(clock);
    TCate c;
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    dev.Pty().HoldOutput(true);
    const std::string most(size_t(kMinWriteQueue - 10), 'q');
    EXPECT_EQ(c.Write(most.data(), int(most.size())), int(most.size()));
    const std::string frame(20, 'r');
    EXPECT_EQ(c.Write(frame.data(), int(frame.size())), -1) << "no room for all of it";
    EXPECT_EQ(c.OutQueCount(), kMinWriteQueue - 10) << "nothing of it was taken";
    EXPECT_EQ(c.Write(frame.data(), 10), 10) << "what fits is taken";
    EXPECT_EQ(c.OutQueCount(), kMinWriteQueue);
    c.PurgeOut();
    EXPECT_EQ(c.OutQueCount(), 0);
    EXPECT_EQ(c.Write("x", 1), 1);
    c.Close();
    c.Open();
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    EXPECT_EQ(c.OutQueCount(), 0) << "closing dropped the queue";
    dev.Pty().HoldOutput(false);
    EXPECT_EQ(c.Write("y", 1), 1);
    ASSERT_TRUE(dev.WaitReceived(1));
    PumpFor(30);
    EXPECT_EQ(dev.Received(), "y");
}

// A writer thread keeps writing while the user-interface thread opens and
// closes the port. Between the cycles the slave is put back into cooked
// output (a newline goes out as CR LF); the port's raw settings undo that
// when it opens. A CR at the device therefore means a write reached the
// descriptor before the port was set up. Right after each close a pipe takes
// the freed descriptor number: a write with a stale descriptor would land there.
TEST_F(SerialPortPty, WritesDuringOpenAndCloseReachOnlyAFullyOpenedPort)
{
    int tty = ::open(dev.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    auto cooked = [tty] {
        termios t{};
        ASSERT_EQ(::tcgetattr(tty, &t), 0);
        t.c_oflag |= OPOST | ONLCR;
        ASSERT_EQ(::tcsetattr(tty, TCSANOW, &t), 0);
    };
    TCate c;
    std::atomic<bool> done{false};
    std::atomic<int> written{0}, failed{0};
    std::thread writer([&] {
        while (!done.load()) {
            int n = c.Write("\n", 1);
            if (n == 1)
                ++written;
            else if (n != 0)
                ++failed;
        }
    });
    int strayBytes = 0, cycles = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end && cycles < 300) {
        cooked();
        c.SetPort(3);
        ASSERT_TRUE(c.IsOpen()) << c.LastError();
        std::this_thread::yield();
        c.SetPort(0);
        ++cycles;
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        std::this_thread::yield();
        char buf[64];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            strayBytes += int(n);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // A fast machine can run every cycle without the writer meeting an open
    // port: one last opening stays until a write got through.
    c.SetPort(3);
    ASSERT_TRUE(c.IsOpen()) << c.LastError();
    const int before = written.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (written.load() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    c.SetPort(0);
    done = true;
    writer.join();
    ::close(tty);
    ASSERT_TRUE(dev.WaitReceived(1)) << "no write went out in " << cycles << " cycles";
    const std::string got = dev.Received();
    EXPECT_EQ(got.find('\r'), std::string::npos)
        << std::count(got.begin(), got.end(), '\r') << " of " << got.size()
        << " bytes went out before the port was set up (" << cycles << " cycles)";
    EXPECT_EQ(strayBytes, 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(written.load(), 0);
}
