/*
 * Implements the meter base, a watchdog timer and the serial reception cycle. Channel values,
 * display text and the overload flag sit under one mutex, so the collect timer's thread and
 * readers see whole updates. For a serial meter, arriving bytes open a collect window. When the
 * window ends, its tick reads the rest, marks the packet done, runs Decode under the packet lock
 * and requests again. The watchdog requests on its own when no packet ended in its period, and
 * zeroes the values after two such periods.
 */
#include "hardware/serial/Mm_multi.h"

#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <QTimer>

#include <algorithm>

namespace vk {

// ---------------------------------------------------------------------------
// TMultimeter

TMultimeter::TMultimeter() = default;
TMultimeter::~TMultimeter() = default;

void TMultimeter::SetKanalAnz(int32_t n)
{
    // ClearChannels takes lock_ itself, so it must run before the lock_guard below; std::mutex is
    // not recursive. A negative n gives no channels.
    ClearChannels();
    n = std::max(0, n);
    std::lock_guard<std::mutex> g(lock_);
    kanalAnz_ = n;
    values_.assign(size_t(n), 0.0);
    static const char* const kLong[] = {"Kanal ", "Channel ", "Canal "};
    static const char* const kShort[] = {"K", "CH", "CH"};
    // Only language indexes 0, 1 and 2 have table entries. For n = 2 and index 1 the names are
    // "Channel 1", "Channel 2" and "CH1", "CH2".
    const uint8_t lang = UiLanguage();
    for (int32_t i = 1; i <= n; ++i) {
        // Another language index adds no names; the pins then stay unnamed.
        ChannelNames.push_back(lang <= 2 ? kLong[lang] + std::to_string(i) : std::string());
        ChannelShortNames.push_back(lang <= 2 ? kShort[lang] + std::to_string(i) : std::string());
    }
}

Extended TMultimeter::GetValue(int32_t channel) const
{
    std::lock_guard<std::mutex> g(lock_);
    if (channel < 1 || size_t(channel) > values_.size())
        return 0.0;
    return values_[size_t(channel - 1)];
}

Extended TMultimeter::PrefixFactor(const std::string& unit) const { return vk::PrefixFactor(unit); }

std::string TMultimeter::TrimText(const std::string& text) const { return TrimBlanks(text); }

std::string TMultimeter::ExtractNumber(const std::string& text) { return vk::ExtractNumber(text); }

void TMultimeter::ClearChannels()
{
    std::lock_guard<std::mutex> g(lock_);
    values_.clear();
    ChannelNames.clear();
    ChannelShortNames.clear();
}

void TMultimeter::ClearValues()
{
    std::lock_guard<std::mutex> g(lock_);
    std::fill(values_.begin(), values_.end(), 0.0);
}

std::string TMultimeter::DisplayText() const
{
    std::lock_guard<std::mutex> g(lock_);
    return displayText_;
}

bool TMultimeter::Overloaded() const
{
    std::lock_guard<std::mutex> g(lock_);
    // The text check flags an overload even when the decoder passed overload = false.
    return overload_ || displayText_.find("O.L") != std::string::npos;
}

void TMultimeter::SetChannel(int32_t channel, double value)
{
    std::lock_guard<std::mutex> g(lock_);
    if (channel >= 1 && size_t(channel) <= values_.size())
        values_[size_t(channel - 1)] = value;
}

void TMultimeter::SetDisplay(const std::string& text, bool overload)
{
    std::lock_guard<std::mutex> g(lock_);
    displayText_ = text;
    overload_ = overload;
}

// ---------------------------------------------------------------------------
// TMeterWatchdogTimer

namespace {
constexpr int kWatchdogPollMs = 50;
}

TMeterWatchdogTimer::TMeterWatchdogTimer() : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(kWatchdogPollMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
}

TMeterWatchdogTimer::~TMeterWatchdogTimer() = default;

void TMeterWatchdogTimer::SetInterval(uint32_t ms)
{
    // A zero interval is raised to 1 ms, and the period restarts from now.
    interval_ = std::max<uint32_t>(ms, 1);
    since_ = GetClock().TickCountMs();
}

void TMeterWatchdogTimer::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    since_ = GetClock().TickCountMs();
    if (on)
        timer_->start();
    else
        timer_->stop();
}

void TMeterWatchdogTimer::Poll()
{
    const uint32_t now = GetClock().TickCountMs();
    // The unsigned difference stays correct when the millisecond tick count wraps around.
    if (uint32_t(now - since_) < interval_)
        return;
    // Periods the program could not look in are not made up.
    since_ = uint32_t(now - (now - since_) % interval_);
    if (OnTimer)
        OnTimer();
}

// ---------------------------------------------------------------------------
// TSerialMultimeter

TSerialMultimeter::TSerialMultimeter() : PortObject(std::make_unique<TCate>())
{
    PortObject->OnRxChar = [this](TCustomComm*, int count) { RxChar(count); };
    PortObject->SetReadBufferSize(256);
    PortObject->SetWriteBufferSize(256);
    PortObject->SetMultimeter(true);
    PortObject->SetParity(TParity::None);
    WatchdogTimer.OnTimer = [this] { Watchdog(); };
    WatchdogTimer.SetInterval(2000);
    WatchdogTimer.SetEnabled(true);
    SetKanalAnz(1);
    // The collect timer is only enabled by RxChar, so no tick runs before bytes arrive.
    CollectTimer.SetInterval(200);
    CollectTimer.SetResolution(10);
    CollectTimer.OnTimer = [this](TMMTimer*) { CollectTick(); };
}

TSerialMultimeter::~TSerialMultimeter()
{
    // Both timers stop and the receive callback is cleared before the port closes, so neither can
    // call into this object while it is destroyed.
    StopTimers();
    PortObject->OnRxChar = nullptr;
    if (PortObject->IsOpen())
        PortObject->Close();
}

void TSerialMultimeter::StopTimers()
{
    WatchdogTimer.SetEnabled(false);
    CollectTimer.SetEnabled(false);
}

void TSerialMultimeter::SetPort(uint8_t n)
{
    if (n == 0)
        CollectTimer.SetEnabled(false);
    try {
        PortObject->SetPort(n);
    } catch (const std::exception&) {
        // A port that cannot be opened stays closed; the watchdog reports the silence.
    }
    ComNumber = n;
    if (PortObject->IsOpen())
        Request();
}

void TSerialMultimeter::Send(const std::string& bytes)
{
    if (PortObject->IsOpen())
        PortObject->Write(bytes.data(), int(bytes.size()));
}

void TSerialMultimeter::Request() { Send("D"); }

void TSerialMultimeter::Decode() { SetChannel(1, 0.0); }

void TSerialMultimeter::ShowReading(const TMeterReading& r)
{
    SetChannel(1, r.Value);
    SetDisplay(r.Text, r.Overload);
}

void TSerialMultimeter::Watchdog()
{
    // exchange reads and clears the flag in one step, so each finished packet covers only one
    // watchdog period.
    if (PacketDone.exchange(false)) {
        SilentCount = 0;
        return;
    }
    Request();
    // SilentCount stops at 2, so every silent period from the second one on zeroes the values
    // again until a packet ends.
    if (SilentCount < 2)
        ++SilentCount;
    if (SilentCount == 2)
        ClearValues();
    receiving_ = false;
}

void TSerialMultimeter::RxChar(int count)
{
    if (!ReceivingByFrame)
        receiving_ = true;
    // While a window is open, bytes stay in the port queue for CollectTick to read.
    if (CollectTimer.Enabled())
        return;
    char buf[100];
    // Reads at least count bytes, more if the queue already holds more, capped at 99. A negative n
    // from a failed read appends nothing.
    const int n = PortObject->Read(buf, std::min(std::max(count, PortObject->InQueCount()), 99));
    {
        std::lock_guard<std::mutex> g(PacketLock);
        // With KeepRest, whatever Packet still holds stays in front of the new bytes.
        if (!KeepRest)
            Packet.clear();
        // Zero bytes are data in the binary protocols.
        Packet.append(buf, size_t(std::max(n, 0)));
    }
    CollectTimer.SetEnabled(true);
}

void TSerialMultimeter::CollectTick()
{
    char buf[100];
    const int waiting = PortObject->InQueCount();
    const int n = waiting > 0 ? PortObject->Read(buf, std::min(waiting, 99)) : 0;
    {
        std::lock_guard<std::mutex> g(PacketLock);
        Packet.append(buf, size_t(std::max(n, 0)));
        // PacketDone is set before Decode runs, so the watchdog counts the window as an answer
        // even when Decode finds no valid frame.
        PacketDone = true;
        Decode();
    }
    // Disabling the timer lets the next bytes open a new window, and the request asks for the next
    // reading.
    CollectTimer.SetEnabled(false);
    Request();
}

} // namespace vk
