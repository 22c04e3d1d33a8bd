/*
 * Drives a PSP supply through two ports that share one COM line. The set port's step writes the
 * whole cycle of queries and settings, one 3-byte frame at a time with a pause after each. The get
 * port's step reads the replies that have arrived, resynchronises on plausible frames, and scales
 * them with the model table. The set port reaches the get port through the Get pointer wired in
 * the constructor. It uses the get port's AliveCount as a silence countdown: each reply sets it to
 * 10, each set step lowers it, and the full cycle runs only while it is positive. SimStop sends
 * the output-off and unlock frames before the line closes.
 */
#include "hardware/serial/IO_PSVC.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcPsp, "velmarok.driver.psp")

namespace {

// Pin indices of the set port, in the order of its row in the constructor.
enum : int { kUOut, kUMax, kIMax, kOutputEnable, kKeyLock };
// Pin indices of the get port, in the order of its row.
enum : int { kU, kI, kTempProtection, kDeviceId, kError };

// The four query codes also open the supply's replies, which is what IsReply tests.
enum : uint8_t {
    kSetU = 0xAA,
    kOutput = 0xAB,
    kSetIMax = 0xAC,
    kSetUMax = 0xAD,
    kQueryU = 0xAE,
    kQueryI = 0xAF,
    kKeyLockCmd = 0xB0,
    kQueryTemp = 0xB1,
    kQueryModel = 0xB2,
};

bool IsReply(uint8_t b) { return b == kQueryU || b == kQueryI || b == kQueryTemp || b == kQueryModel; }

// After a stop frame the supply needs its pause before the next one; the
// run is over, so this waits for real (the port is closed right after).
void StopPause(TCate& c)
{
    // First lets the written frame leave the output queue, for at most 200 ms, so the pause counts
    // from when the frame is on the line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (c.OutQueCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(int(kPspFrameWaitMs)));
}

} // namespace

const TPspModel& PspModel(int model)
{
    static const TPspModel kModels[4] = {
        {500, 100, 100, 10, 100, 1000}, // not reported yet
        {40, 5, 100, 10, 100, 1000},
        {20, 10, 200, 20, 50, 500},
        {80, 2.5, 100, 10, 100, 1000},
    };
    // Row 0 covers Model 0 (no model reply yet) and any value outside 1..3, for example 5.
    return kModels[model >= 1 && model <= 3 ? model : 0];
}

void PspFrame(uint8_t command, Extended value, uint8_t out[3])
{
    // NaN goes out as 0, and out-of-range values are pinned: -3 gives 0 and 70000 gives 65535.
    // nearbyint uses the current rounding mode, so 12.5 gives 12. The value is then split
    // big-endian: 1234 gives 0x04, 0xD2.
    const double v = std::isnan(double(value)) ? 0.0 : std::clamp(std::nearbyint(double(value)), 0.0, 65535.0);
    const auto n = uint16_t(v);
    out[0] = command;
    out[1] = uint8_t(n >> 8);
    out[2] = uint8_t(n & 0xFF);
}

// ---------------------------------------------------------------------------
// Set port

TPSVCSetPort::TPSVCSetPort()
{
    static const TPortRow row{TPortKind::AnalogOut, 0, "WRITE", "", "", 0, 5, false, 1, nullptr,
                              {{"U out", "UO"},
                               {"U max", "UM"},
                               {"I  max", "IM"},
                               {"OUTPUT ENABLE", "OE"},
                               {"KEYLOCK", "LCK"}}};
    BuildPort(*this, row);
    Pins[kOutputEnable]->DirectionSelectable = 1;
    Pins[kKeyLock]->DirectionSelectable = 1;
}

void TPSVCSetPort::SimStart()
{
    TIOPort::SimStart();
    // Makes the first cycle of a run send the output state whatever LastEnable holds.
    FirstPass = true;
    if (PortOpen(Comm))
        Comm->PurgeIn();
}

bool TPSVCSetPort::Send(uint8_t command, uint8_t high, uint8_t low)
{
    const uint8_t frame[3] = {command, high, low};
    // A short write is only logged; the pause still follows and the cycle goes on.
    if (Comm->Write(frame, 3) != 3)
        qCWarning(lcPsp) << "frame not sent:" << Qt::hex << int(command);
    Wait(kPspFrameWaitMs);
    return Running;
}

bool TPSVCSetPort::SendSetting(int pin, uint8_t command, Extended limit, Extended factor)
{
    const Extended v = GetValue(pin);
    const Extended limited = LimitSetting(v, 0, limit);
    // The pin takes the limited value so it shows what was sent. With model 2 (ULimit 20,
    // UMaxFactor 20), a U max of 25 becomes 20 and goes out as 400.
    if (!(limited == v))
        SetValue(pin, limited);
    uint8_t frame[3];
    PspFrame(command, limited * factor, frame);
    return Send(frame[0], frame[1], frame[2]);
}

void TPSVCSetPort::MachEsJetzt()
{
    if (!Get)
        return;
    TPSVCGetPort& get = *Get;
    // Countdown: the step that finds 1 switches ERROR on and leaves 0, so ten set steps without a
    // reply mean silence.
    if (get.AliveCount > 0) {
        if (get.AliveCount == 1)
            get.SetValue(kError, 5.0L);
        --get.AliveCount;
    }
    if (!PortOpen(Comm)) {
        get.AliveCount = 0;
        get.SetValue(kError, 5.0L);
        return;
    }
    // The model query goes out in every cycle. While the supply is silent it is the only frame
    // sent, because the next check returns.
    if (!Send(kQueryModel, 0, 0))
        return;
    if (!Running || get.AliveCount <= 0)
        return;
    // Key lock is on when the pin reads above 2.5.
    if (!Send(kKeyLockCmd, GetValue(kKeyLock) > 2.5L ? 1 : 0, 0))
        return;
    if (!Send(kQueryU, 0, 0) || !Send(kQueryI, 0, 0) || !Send(kQueryTemp, 0, 0))
        return;
    // Model is the one the get port last took from a reply; it is row 0 until one arrives.
    const TPspModel& m = PspModel(get.Model);
    // The voltage and current limits go out before the output voltage. With model 2, U out 12.34
    // goes out as 12.34*200 = 2468.
    if (!SendSetting(kUMax, kSetUMax, m.ULimit, m.UMaxFactor) ||
        !SendSetting(kIMax, kSetIMax, m.ILimit, m.IMaxFactor) || !SendSetting(kUOut, kSetU, m.ULimit, m.UFactor))
        return;
    const bool enable = GetValue(kOutputEnable) > 2.5L;
    // The output frame is sent only on a change or on the first pass of a run.
    if (enable == LastEnable && !FirstPass)
        return;
    // Remembered on the first pass too: the next pass compares with what
    // was really sent.
    LastEnable = enable;
    FirstPass = false;
    Send(kOutput, enable ? 1 : 0, 0);
}

// ---------------------------------------------------------------------------
// Get port

TPSVCGetPort::TPSVCGetPort()
{
    static const TPortRow row{TPortKind::AnalogIn, 0, "READ", "", "", 0, 5, false, 1, nullptr,
                              {{"U", "U"},
                               {"I", "I"},
                               {"TEMP PROTECTION", "TP"},
                               {"DEVICE ID", "DEV"},
                               {"ERROR", "ERR"}}};
    BuildPort(*this, row);
    Pins[kTempProtection]->DirectionSelectable = 1;
    Pins[kError]->DirectionSelectable = 1;
}

void TPSVCGetPort::SimStart()
{
    // Clears the countdown and any partial frame left from the last run, so old bytes cannot join
    // new ones.
    AliveCount = 0;
    SkippedBytes = 0;
    size_ = 0;
    TIOPort::SimStart();
    if (PortOpen(Comm))
        Comm->PurgeIn();
}

bool TPSVCGetPort::Plausible(const uint8_t* f) const
{
    switch (f[0]) {
    // A read-back may lie above the model's nominal limit (a 20 V model
    // reads 20.05 V): any value the field holds is a reading.
    case kQueryU:
    case kQueryI: return true;
    // The temperature flag can only be 0 or 1.
    case kQueryTemp: return f[1] <= 1;
    // Only models 1..3 are known to PspModel.
    case kQueryModel: return f[1] >= 1 && f[1] <= 3;
    default: return false;
    }
}

void TPSVCGetPort::Apply(const uint8_t* f)
{
    const TPspModel& m = PspModel(Model);
    // Big-endian value: 0x09, 0xC4 gives 2500, which model 2 reads as 2500/200 = 12.5 V.
    const unsigned value = unsigned(f[1]) << 8 | f[2];
    // Any accepted reply restarts the silence countdown.
    AliveCount = 10;
    switch (f[0]) {
    case kQueryU: SetValue(kU, Extended(value) / m.UFactor); break;
    case kQueryI: SetValue(kI, Extended(value) / m.IReadFactor); break;
    case kQueryTemp: SetValue(kTempProtection, f[1] == 1 ? 5.0L : 0.0L); break;
    default:
        Model = f[1];
        SetValue(kDeviceId, Model);
        break;
    }
}

bool TPSVCGetPort::TakeReplies()
{
    bool skipped = false;
    size_t at = 0;
    // Fewer than 3 bytes left is a partial frame, kept for the next read.
    while (size_ - at >= 3) {
        const uint8_t* f = buf_ + at;
        // A reply starts with a reply command, holds a value the supply can
        // report, and is followed by the next reply or by nothing yet.
        const bool followed = size_ - at == 3 || IsReply(f[3]);
        if (IsReply(f[0]) && Plausible(f) && followed) {
            Apply(f);
            at += 3;
        } else {
            ++at;
            ++SkippedBytes;
            skipped = true;
        }
    }
    // Moves the unconsumed tail (at most 2 bytes) to the front of the buffer.
    std::memmove(buf_, buf_ + at, size_ - at);
    size_ -= at;
    return skipped;
}

void TPSVCGetPort::MachEsJetzt()
{
    // ERROR follows the countdown, which the set port lowers and Apply restarts.
    if (AliveCount > 0) {
        SetValue(kError, 0);
    } else {
        // No reply yet in this run counts as silence too, not as all well.
        SetValue(kError, 5.0L);
        SetValue(kU, 0);
        SetValue(kI, 0);
        SetValue(kTempProtection, 0);
        SetValue(kDeviceId, 0);
    }
    if (!PortOpen(Comm) || !Running)
        return;
    bool skipped = false;
    int taken = 0;
    // At most kPspMaxReadPerStep bytes per step, so a line that keeps sending cannot hold the
    // step.
    while (taken < kPspMaxReadPerStep && Comm->InQueCount() > 0) {
        // Parsing after each read leaves at most 2 bytes, so the room is never less than 62.
        const int room = int(kCapacity - size_);
        const int got = Comm->Read(buf_ + size_, std::min(room, kPspMaxReadPerStep - taken));
        if (got <= 0)
            break;
        size_ += size_t(got);
        taken += got;
        skipped |= TakeReplies();
    }
    // Turns ERROR on for this step even when the countdown had just cleared it.
    if (skipped) {
        qCWarning(lcPsp) << "reply out of step, skipped to the next reply";
        SetValue(kError, 5.0L);
    }
}

// ---------------------------------------------------------------------------
// TPSVC

TPSVC::TPSVC()
{
    Name = "PSP";
    // The set port at index 0 and the get port at index 1 match SetPort() and GetPort().
    Ports.push_back(std::make_unique<TPSVCSetPort>());
    Ports.push_back(std::make_unique<TPSVCGetPort>());
    SetPort().Get = &GetPort();
    OutputPinCount = 5;
    CopyAddressToPorts();
    BuildPinList();
}

void TPSVC::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___2400, TStopBits::_1);
    GetComm()->SetBisteGDM(false);
}

void TPSVC::SimStop()
{
    // The port is opened exclusively, so the frames that leave the supply
    // safe go out through this object before the run closes it.
    TCate* c = GetComm();
    if (PortOpen(c)) {
        static const uint8_t kOff[3] = {kOutput, 0, 0};
        static const uint8_t kUnlock[3] = {kKeyLockCmd, 0, 0};
        auto send = [c](const uint8_t* frame) {
            if (c->Write(frame, 3) != 3)
                qCWarning(lcPsp) << "stop frame not sent";
            StopPause(*c);
        };
        if (AutoOff) {
            send(kOff);
            // The output-off frame is sent only with AutoOff, the unlock frame always; each is
            // sent twice, each followed by the pause.
            send(kOff);
        }
        send(kUnlock);
        send(kUnlock);
    }
    TSerialInterface::SimStop();
    // The next run sends the output state again in its first cycle.
    SetPort().FirstPass = true;
}

void TPSVC::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // The loaded address goes to both ports, and the pin list is rebuilt.
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TPSVC::Settings() const
{
    static const TSettingsTable table = TSettingsTable{
        {SerialComRow(),
         {.Kind = TSettingKind::Flag, .Id = "AutoOff", .Label = "Auto OFF", .Access = Field(&TPSVC::AutoOff),
          .Max = 1}},
        {{"COM"}, {"AutoOff"}}};
    return table;
}

} // namespace vk
