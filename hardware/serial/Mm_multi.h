#pragma once
// Meter drivers: the byte stream of one measuring instrument turned into a
// few channel values (base units) and the display text.
//
// TMultimeter holds what every meter has. TSerialMultimeter adds the
// reception cycle of meters on a COM port: a port object of its own, a
// request, a collect window of 200 ms on a TMMTimer (the packet is read and
// decoded on that timer's thread) and a watchdog of 2 s on the
// user-interface thread. Each protocol is a subclass that sets the line
// settings and overrides Decode (MeterDrivers.h).
//
// The simulation step reads values, display text and flags through the
// getters here: each takes the value lock for a copy, never waits for I/O.
#include "hardware/framework/MeterProtocols.h"
#include "hardware/serial/MMTimer.h"
#include "platform/Types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

namespace vk {

class TCate;

class TMultimeter {
public:
    TMultimeter();
    virtual ~TMultimeter();
    TMultimeter(const TMultimeter&) = delete;
    TMultimeter& operator=(const TMultimeter&) = delete;

    int32_t KanalAnz() const { return kanalAnz_; }
    // n channels, named by the UI language ("Kanal 1"/"K1", "Channel 1"/"CH1",
    // "Canal 1"/"CH1"), all 0.0.
    virtual void SetKanalAnz(int32_t n);
    // Channel 1..KanalAnz; 0 beyond.
    virtual Extended GetValue(int32_t channel) const;
    virtual Extended PrefixFactor(const std::string& unit) const;
    virtual std::string TrimText(const std::string& text) const;
    static std::string ExtractNumber(const std::string& text);

    void ClearChannels();
    void ClearValues();

    std::vector<std::string> ChannelNames;
    std::vector<std::string> ChannelShortNames;

    std::string DisplayText() const;
    // The display shows an overload: the decoder said so or the text holds "O.L".
    bool Overloaded() const;
    // Bytes came since the watchdog last found the meter silent.
    bool Receiving() const { return receiving_.load(); }

    // For decoders: channel 1..KanalAnz.
    void SetChannel(int32_t channel, double value);
    void SetDisplay(const std::string& text, bool overload);

protected:
    std::atomic<bool> receiving_{false};

private:
    mutable std::mutex lock_;
    int32_t kanalAnz_ = 0;
    std::vector<double> values_;
    std::string displayText_;
    bool overload_ = false;
};

// A timer of the user-interface thread measured on the program's clock, so
// that a test moving a FakeClock moves it too.
class TMeterWatchdogTimer {
public:
    TMeterWatchdogTimer();
    ~TMeterWatchdogTimer();
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    std::function<void()> OnTimer;

private:
    void Poll();
    std::unique_ptr<QTimer> timer_;
    uint32_t interval_ = 2000;
    uint32_t since_ = 0;
    bool enabled_ = false;
};

class TSerialMultimeter : public TMultimeter {
public:
    TSerialMultimeter();
    ~TSerialMultimeter() override;

    // Closes the port, opens COM n when n is not 0 and asks for a reading.
    virtual void SetPort(uint8_t n);
    // Turns Packet into channel values and the display text.
    virtual void Decode();
    // Asks the instrument for a reading: "D" unless the protocol says otherwise.
    virtual void Request();
    // The watchdog's tick (user-interface thread).
    virtual void Watchdog();
    // Bytes arrived (user-interface thread).
    virtual void RxChar(int count);
    // The collect window ends (timer thread).
    void CollectTick();
    // Stops both timers and waits for a running tick; before the meter is freed.
    virtual void StopTimers();

    uint8_t ComNumber = 0;
    int32_t SilentCount = 0;
    std::unique_ptr<TCate> PortObject;
    TMeterWatchdogTimer WatchdogTimer;
    TMMTimer CollectTimer;
    std::atomic<bool> PacketDone{false};

    // The bytes of the packet being collected (held under PacketLock).
    std::string Packet;
    std::mutex PacketLock;

protected:
    // Writes bytes to the port when it is open.
    void Send(const std::string& bytes);
    // Applies a decoded reading to channel 1 (and the display).
    void ShowReading(const TMeterReading& r);
    // Keep the bytes after the decoded frame for the next window (streams
    // that run frames back to back).
    bool KeepRest = false;
    // Only a decoded reading counts as received: noise, cut frames and other
    // meters' frames leave the error pin high.
    bool ReceivingByFrame = false;
};

} // namespace vk
