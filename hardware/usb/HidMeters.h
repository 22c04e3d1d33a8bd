#pragma once
// Handheld meters behind USB interface cables that enumerate as HID devices:
// the meter's serial bytes arrive in pieces inside input reports, and the
// cable's serial line is set up with a feature report. A reader thread
// collects the reports and a writer thread sends them (THidWriter); a 200 ms
// timer of the user-interface thread asks the meter (keep-alive or request),
// takes what the reader collected, assembles
// packets and decodes them with the same decoders as the meters on a COM
// port. The circuit's steps only read the latest values.
//
// THID_DMM is the hardware interface: the user picks one of 13 models and
// one HID device; its one port shows the meter's channels and an error pin.
#include "hardware/framework/MeterProtocols.h"
#include "hardware/serial/Mm_multi.h"
#include "hardware/usb/IO_HID.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk {

class THIDMultimeter : public TMultimeter {
public:
    THIDMultimeter();
    ~THIDMultimeter() override;

    int Handle = -1;
    // The device's writer: the requests and the cable's set-up go out on its
    // thread (the interface's THidWriter).
    THidWriter* Writer = nullptr;
    std::string Data;    // the packet being assembled
    bool Valid = false;  // a packet was decoded recently
    TMeterWatchdogTimer Timer;

    // The channel names are German in every language.
    void SetKanalAnz(int32_t n) override;
    // The poll of the timer: Request, then ReadReports.
    virtual void TimerTick();
    virtual void Decode();
    virtual void Request() {}
    virtual void ReadReports() {}
    virtual void SetupBridge() {}

    // The reader thread: collects input reports while the device is open.
    void StartReader();
    void StopReader();
    bool DeviceLost() const { return lost_.load(); }

protected:
    // The reports collected since the last call, oldest first, at most
    // maxBytes in all.
    std::vector<std::string> TakeReports(size_t maxBytes = 900);
    bool SendFeature(std::initializer_list<uint8_t> bytes);
    bool WriteReport(std::initializer_list<uint8_t> bytes);
    void ShowReading(const TMeterReading& r, int overrangeChannel);

private:
    void ReaderLoop(int handle);
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::mutex inboxLock_;
    std::deque<std::string> inbox_;
};

// The cable drivers: a countdown of polls zeroes the values when the meter
// falls silent.
class THIDCableMeter : public THIDMultimeter {
public:
    enum class TFormat : uint8_t { A, B, C };
    std::string ReportText;
    uint8_t Countdown = 0;
    void Request() override;
    void ReadReports() override;

protected:
    TFormat Format = TFormat::A;
    uint8_t Reload = 20;
    bool Mask3F = false;
    bool PacketWithCrLf = false;
    std::vector<uint8_t> Feature;
    // Format A: the byte that ends a packet; a packet is tested then.
    virtual bool EndByte(uint8_t) const { return false; }
    // Format A at an end byte, formats B and C at CR LF: decode when the
    // packet passes; true when it was decoded.
    virtual bool TakePacket() = 0;
    void SetupBridge() override;
    void Decoded() { Countdown = Reload; }
};

class TVC9x0USB : public THIDCableMeter {
public:
    explicit TVC9x0USB(uint8_t code = 1);
protected:
    bool EndByte(uint8_t b) const override { return b == 0x0D; }
    bool TakePacket() override;
};

class TVC8x0USB : public THIDCableMeter {
public:
    explicit TVC8x0USB(uint8_t code = 2);
protected:
    bool EndByte(uint8_t b) const override { return b == 0xE1 || b == 0xE8; }
    bool TakePacket() override;
};

class TVC1008 : public THIDCableMeter {
public:
    TVC1008();
    void Request() override;
    void Decode() override;
    int32_t OverloadCount = 0;
    int32_t LastPointPos = 0;
    int32_t SettleCount = 0;
protected:
    bool EndByte(uint8_t b) const override { return b == 'Z'; }
    bool TakePacket() override;
};

class TUT803USB : public THIDCableMeter {
public:
    TUT803USB();
protected:
    bool TakePacket() override;
};

class TUT803USBII : public TUT803USB {
public:
    TUT803USBII();
};

class TVC850USB : public THIDCableMeter {
public:
    explicit TVC850USB(uint8_t code = 6);
protected:
    bool TakePacket() override;
};

class TVC870USB : public THIDCableMeter {
public:
    explicit TVC870USB(uint8_t code = 7);
    void SetupBridge() override;
    int32_t LastRange = -1, LastFunction = -1;
    bool LastSubDisplay = false;
protected:
    bool TakePacket() override;
};

class TUT61EUSB : public THIDCableMeter {
public:
    TUT61EUSB();
    void Request() override;
    void SetupBridge() override;
    uint8_t RetryCountdown = 0;
    uint8_t CableMode = 2;
protected:
    bool TakePacket() override;
};

// The M-3890D: a HID device itself, three displays and an overrange flag.
class TMetexHID : public THIDMultimeter {
public:
    explicit TMetexHID(uint8_t code = 0);
    void Request() override;
    void ReadReports() override;
    void Decode() override;
    // Polls left before a meter that no longer answers counts as silent
    // (as the cables': 20 polls, 4 s).
    uint8_t Countdown = 0;
    static constexpr uint8_t kReload = 20;
};

class THIDDMMInPort : public THIDPort {
public:
    THIDDMMInPort();
    std::string ClassName() const override { return "THIDDMMInPort"; }
    THIDMultimeter* Meter = nullptr;
    void BuildChannelPins();
    Extended GetInputValue(int i) override;
    int64_t GetInputTime(int i) override;
    void SetHandle(int h) override;
};

class THID_DMM : public THIDInterface {
public:
    THID_DMM();
    ~THID_DMM() override;
    static constexpr const char* kClassName = "THID_DMM";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DMM"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "DMM"; }

    uint8_t ModelCode = 0;
    int32_t DeviceRow = 0;
    int32_t ModelRow = 0;
    std::vector<std::string> Models;
    std::vector<std::string> DeviceCaptions;

    static std::unique_ptr<THIDMultimeter> CreateMeter(uint8_t code);
    uint8_t DecoderOfModel(const std::string& name) const;
    static void ListModels(std::vector<std::string>& list);
    void SetModelCode(uint8_t code);
    THIDMultimeter* Meter() const { return meter_.get(); }
    THIDDMMInPort& MeterPort() const { return static_cast<THIDDMMInPort&>(*Ports[0]); }

    void CopyAddressToPorts() override;
    void Reset() override {}
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;

private:
    std::unique_ptr<THIDMultimeter> meter_;
};

} // namespace vk
