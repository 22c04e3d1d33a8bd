/*
 * Runs an IBP instrument as one input port, polled in a strict request-then-read cycle. Each step
 * first lets the watchdog advance; unless that restarted the instrument, the step either sends a
 * request or reads what has arrived, never both. Read gathers characters into line_ until a line
 * feed, hands the finished line to SetPinsFromFields with "/" as the separator, and frees the
 * cycle for the next request. SimStart and SimStop bracket a run with entering and leaving
 * measuring mode. TIBP owns the single port and exposes its channel count through the settings
 * table and the stream.
 */
#include "hardware/serial/IO_IBP.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcIbp, "velmarok.driver.ibp")

namespace {

std::string ChannelName(int n) { return Translate("Kanal") + " " + std::to_string(n); }

} // namespace

TIBPAInPort::TIBPAInPort()
{
    Name = Translate("Kan\u00E4le");
    SetInputPort(true);
    SetChannelCount(2);
}

void TIBPAInPort::SetChannelCount(int n)
{
    // Out-of-range counts are pulled into 1 .. kIbpMaxChannels, so 0 gives one channel and 55
    // gives 40. Pins only come and go at the end, so existing channels keep their names and
    // positions.
    n = std::clamp(n, 1, kIbpMaxChannels);
    while (PinCount() > n)
        Pins.pop_back();
    while (PinCount() < n) {
        const int k = PinCount() + 1;
        // Each new pin takes the next number: going from 2 to 4 channels adds "CH3" and "CH4".
        AddPin(ChannelName(k), "CH" + std::to_string(k), 0, 5, false);
    }
    SetInputPort(true);
}

void TIBPAInPort::Write(const char* text)
{
    const int n = int(std::strlen(text));
    if (Comm->Write(text, n) != n)
        qCWarning(lcIbp) << "not sent:" << QByteArray(text, n - 1);
}

void TIBPAInPort::SimStart()
{
    WatchdogCount = 0;
    line_.Clear();
    TIOPort::SimStart();
    tickStamp_ = GetClock().TickCountMs();
    if (PortOpen(Comm)) {
        Wait(kIbpStartPauseMs);
        if (PortOpen(Comm)) {
            // Stale input is dropped before the mode command, so nothing left from earlier counts
            // toward the first reply.
            Comm->PurgeIn();
            Write("HDMCMO\r");
        }
    }
    // The first step of the run therefore sends a request instead of reading.
    AwaitingReply = false;
}

void TIBPAInPort::SimStop()
{
    if (PortOpen(Comm)) {
        Write("HDMCMF\r");
        // The run's end purges and closes the port right after: let the
        // command leave first, the queue and then what a UART's FIFO may still
        // hold (7 characters take 8 ms at 9600 baud).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (Comm->OutQueCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TIOPort::SimStop();
}

void TIBPAInPort::Restart()
{
    qCInfo(lcIbp) << "no line for" << kIbpWatchdogTicks << "s, restarting the measuring mode";
    Write("HDMCMF\r");
    Wait(kIbpRestartPauseMs);
    WatchdogCount = 0;
    line_.Clear();
    AwaitingReply = false;
    tickStamp_ = GetClock().TickCountMs();
    if (!Running || !PortOpen(Comm))
        return;
    Comm->PurgeIn();
    Write("HDMCMO\r");
}

bool TIBPAInPort::Watchdog()
{
    const uint32_t now = GetClock().TickCountMs();
    // Unsigned subtraction keeps the difference right across a wrap of the tick count. The loop
    // catches up on every whole second missed: a stamp of 0 and now at 3500 count three ticks and
    // leave the stamp at 3000.
    while (now - tickStamp_ >= kIbpTickMs) {
        tickStamp_ += kIbpTickMs;
        // The count is cleared only by a received line or a restart, so five ticks without a line,
        // about five seconds, trigger a restart.
        if (++WatchdogCount >= kIbpWatchdogTicks) {
            Restart();
            return true;
        }
    }
    return false;
}

void TIBPAInPort::Request()
{
    // Purging first means Read sees only the answer to this request.
    Comm->PurgeIn();
    Write("hdm\r");
    AwaitingReply = true;
}

void TIBPAInPort::Read()
{
    char chunk[256];
    int taken = 0;
    while (taken < kIbpMaxReadPerStep && Comm->InQueCount() > 0) {
        const int got = Comm->Read(chunk, std::min<int>(int(sizeof chunk), kIbpMaxReadPerStep - taken));
        if (got <= 0)
            return;
        taken += got;
        for (int i = 0; i < got; ++i) {
            if (chunk[i] != '\n') {
                line_.Append(chunk[i]);
                continue;
            }
            WatchdogCount = 0;
            if (line_.Overflowed())
                qCWarning(lcIbp) << "line longer than" << TDeviceLine::Capacity << "characters dropped";
            else
                SetPinsFromFields(*this, line_.View(), "/");
            line_.Clear();
            // The rest is purged by the next request.
            Wait(kIbpLinePauseMs);
            AwaitingReply = false;
            return;
        }
    }
}

void TIBPAInPort::MachEsJetzt()
{
    if (!PortOpen(Comm) || !Running)
        return;
    if (Watchdog())
        return;
    if (AwaitingReply)
        Read();
    else
        Request();
}

TIBP::TIBP()
{
    Name = "IBP";
    Ports.push_back(std::make_unique<TIBPAInPort>());
    OutputPinCount = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TIBP::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1);
}

void TIBP::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // A damaged stream may hold any number of pins.
    Channels().SetChannelCount(Channels().PinCount());
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TIBP::Settings() const
{
    static const TSettingsTable table{
        {SerialComRow(),
         {.Kind = TSettingKind::Integer,
          .Id = "Channels",
          .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le"),
          .Access = Number<TIBP>([](TIBP& d) { return int64_t(d.Channels().PinCount()); },
                                 [](TIBP& d, int64_t n) { d.Channels().SetChannelCount(int(n)); }),
          .Min = 1,
          .Max = kIbpMaxChannels,
          .Default = 2,
          .Width = 90}},
        {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
