/*
 * Drives the ELV USB-BAT over HID. The output ports write 64-byte reports from their steps, and a
 * reader thread decodes input reports for the interface's step. SimStart stops any earlier reader,
 * clears the shared state, flushes the handle and writes the start report. It then launches the
 * reader with the current button states. The reader posts each decoded TBatInput into latest_, and
 * flags a read error through lost_. MachEsJetzt takes the newest state, sets the button and wheel
 * pins, reports a lost device once, and runs the ports. SimStop stops the reader before writing
 * the chosen stop reports.
 */
#include "hardware/usb/IO_ELV_BAT.h"

#include "core/Translation.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/HidDevice.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcElvBat, "velmarok.driver.elvbat")

namespace {

constexpr size_t kReportSize = 64;
constexpr double kReportPauseMs = 50;
constexpr double kLinePauseMs = 100;
constexpr uint32_t kPollMs = 100;
constexpr uint8_t kPulseSteps = 10;
// How long the reader waits for a report before it looks whether to end.
constexpr int kReadTimeoutMs = 100;
constexpr size_t kLineLength = 20;

void Pause()
{
    // In fast mode the pause is skipped; otherwise it blocks the calling thread for 50 ms.
    if (!HwFastMode())
        std::this_thread::sleep_for(std::chrono::milliseconds(int(kReportPauseMs)));
}

} // namespace

bool DecodeBatReport(const uint8_t* report, int length, TBatInput& state)
{
    // A read that timed out with n = 0, or any read shorter than 8 bytes, decodes nothing and
    // leaves the state unchanged.
    if (!report || length < 8 || report[1] != 5)
        return false;
    const uint8_t buttons = report[6];
    // A nonzero byte 6 sets all three flags, and a clear bit means true. For example, 0x04 gives
    // ButtonA and WheelOk true and ButtonB false.
    if (buttons != 0) {
        state.ButtonA = (buttons & 0x02) == 0;
        state.ButtonB = (buttons & 0x04) == 0;
        state.WheelOk = (buttons & 0x01) == 0;
    } else {
        // Only set bits count here; a clear one changes nothing.
        const uint8_t pressed = report[3];
        if (pressed & 0x02)
            state.ButtonA = true;
        if (pressed & 0x04)
            state.ButtonB = true;
        if (pressed & 0x01)
            state.WheelOk = true;
    }
    state.Count = report[4];
    const uint8_t wheel = report[5];
    // Byte 5 counts at most one turn per report: 1 to 127 adds to Ups, 128 to 255 adds to Downs,
    // and 0 adds to neither. The counters only grow, and the step compares them with the values it
    // saw last.
    if (wheel >= 1 && wheel <= 127)
        ++state.Ups;
    else if (wheel >= 128)
        ++state.Downs;
    return true;
}

// ---- ports ---------------------------------------------------------------------------------

TELV_BAT_Port::TELV_BAT_Port()
{
    Name = HwTranslate("Kan\u00E4le");
    SetInputPort(false);
}

bool TELV_BAT_Port::Send(std::initializer_list<uint8_t> bytes)
{
    uint8_t report[kReportSize] = {};
    // Bytes past 64 are dropped and the rest of the report stays 0. The result is also false when
    // the run stopped or the handle went during the 50 ms wait.
    std::copy_n(bytes.begin(), std::min(bytes.size(), kReportSize), report);
    if (!Owner || Handle < 0)
        return false;
    Owner->WriteReport(report, kReportSize);
    Wait(kReportPauseMs);
    return Running && Handle >= 0;
}

TELV_BAT_BEEP_Port::TELV_BAT_BEEP_Port()
{
    Name = "BEEPER";
    AddPin("Beep", "BP", 0, 5, false);
    AddPin("Beep Duration [0...255]", "BPD", 0, 5, false);
    SetInputPort(false);
}

void TELV_BAT_BEEP_Port::MachEsJetzt()
{
    if (Handle < 0 || !Running)
        return;
    TPin& beep = *Pins[0];
    const bool on = beep.IsHigh();
    if (on != beep.LastState) {
        beep.LastState = on;
        // The duration is rounded and clamped, and then only its low byte is kept. For example,
        // 300 becomes 44 and -1 becomes 255.
        const double d = std::nearbyint(std::clamp(double(Pins[1]->GetValue()), -1e9, 1e9));
        const bool sent = on ? Send({1, 2, 0xF3, uint8_t(int64_t(d) & 0xFF)}) : Send({1, 1, 0xF4});
        if (!sent)
            return;
    }
    const uint32_t now = GetClock().TickCountMs();
    // A clock reading below the stamp resets the stamp to now, so the unsigned difference cannot
    // become huge.
    if (now < PollStamp)
        PollStamp = now;
    if (now - PollStamp >= kPollMs) {
        PollStamp = now;
        Send({1, 1, 0xF5});
    }
}

TELV_BAT_LCD_Port::TELV_BAT_LCD_Port()
{
    Name = "LCD";
    AddPin("Backlight", "BL", 0, 5, false);
    for (int l = 1; l <= 4; ++l)
        AddPin("Line " + std::to_string(l), "$L" + std::to_string(l), 0, 5, false);
    SetInputPort(false);
    bytes_.reserve(64);
}

void TELV_BAT_LCD_Port::SimStart()
{
    TELV_BAT_Port::SimStart();
    // FirstStep makes the first step send the backlight and all four lines, whatever their last
    // values.
    FirstStep = true;
}

void TELV_BAT_LCD_Port::MachEsJetzt()
{
    if (Handle < 0 || !Running)
        return;
    TPin& light = *Pins[0];
    const bool on = light.IsHigh();
    if (FirstStep || on != light.LastState) {
        light.LastState = on;
        if (!(on ? Send({1, 2, 0xF1, 0}) : Send({1, 2, 0xF2, 0})))
            return;
    }
    for (uint8_t l = 0; l < 4; ++l) {
        TPin& line = *Pins[1u + l];
        // LastText is taken before the line is sent.
        if (!FirstStep && line.Text == line.LastText)
            continue;
        line.LastText = line.Text;
        if (!Send({1, 0, 0xDB, l}))
            return;
        // The text is converted with Utf8ToCp1252 and then cut or padded with spaces to exactly 20
        // bytes, so the memcpy always has 20 bytes to copy. For example, "Hi" becomes Hi followed
        // by 18 spaces.
        Utf8ToCp1252(line.Text, bytes_);
        bytes_.resize(kLineLength, ' ');
        // Byte 3 holds the line index times 16 (0, 16, 32, 48), and the text starts at byte 5.
        uint8_t report[kReportSize] = {1, 0x18, 0xD8, uint8_t(l * 16), 0};
        std::memcpy(report + 5, bytes_.data(), kLineLength);
        Owner->WriteReport(report, kReportSize);
        Wait(kReportPauseMs);
        if (!Running || Handle < 0)
            return;
        // Together with the Send above, each changed line waits 50 + 50 + 100 ms. A stop or a lost
        // handle between waits ends the step with FirstStep still set.
        Wait(kLinePauseMs);
        if (!Running || Handle < 0)
            return;
    }
    FirstStep = false;
}

TELV_BAT_BTN_Port::TELV_BAT_BTN_Port()
{
    Name = "BUTTONS";
    AddPin("Button A", "A", 0, 5, false);
    AddPin("Button B", "B", 0, 5, false);
    SetInputPort(true);
}

TELV_BAT_WHEEL_Port::TELV_BAT_WHEEL_Port()
{
    Name = "WHEEL";
    AddPin("Wheel OK", "OK", 0, 5, false);
    AddPin("Wheel Count", "CNT", 0, 5, false);
    AddPin("Wheel Up", "UP", 0, 5, false);
    AddPin("Wheel Down", "DN", 0, 5, false);
    AddPin("Wheel Reset ", "|RC", 0, 5, false);
    SetInputPort(true);
    // The reset pin is an output inside this input port; the WHEEL port's step watches it.
    Pins[4]->IsOutput = 1;
}

void TELV_BAT_WHEEL_Port::MachEsJetzt()
{
    if (Handle < 0 || !Running)
        return;
    TPin& reset = *Pins[4];
    const bool on = reset.IsHigh();
    // Only a falling edge of the reset pin writes a report; a rising edge just records the new
    // state.
    if (on == reset.LastState)
        return;
    reset.LastState = on;
    if (!on)
        Send({1, 1, 0xF6});
}

// ---- the interface -------------------------------------------------------------------------

TELV_BAT::TELV_BAT()
{
    Name = "ELV USB-BAT";
    VendorId = 0x18EF;
    ProductId = 0xE01A;
    Configured.VendorId = VendorId;
    Configured.ProductId = ProductId;
    OutputPinCount = 8;
    Ports.push_back(std::make_unique<TELV_BAT_BEEP_Port>());
    Ports.push_back(std::make_unique<TELV_BAT_LCD_Port>());
    Ports.push_back(std::make_unique<TELV_BAT_BTN_Port>());
    Ports.push_back(std::make_unique<TELV_BAT_WHEEL_Port>());
    for (auto& p : Ports)
        static_cast<TELV_BAT_Port&>(*p).Owner = this;
    BuildPinList();
    CopyAddressToPorts();
}

TELV_BAT::~TELV_BAT() { StopReader(); }

namespace {

TSettingAccess StopActionAccess()
{
    TSettingAccess a;
    a.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TELV_BAT&>(i).StopAction()); };
    a.SetNumber = [](TIOInterface& i, int64_t v) { static_cast<TELV_BAT&>(i).StopAction() = int32_t(v); };
    return a;
}

} // namespace

const TSettingsTable& TELV_BAT::Settings() const
{
    // A choice's index is stored as the TStopAction value, so the Choices order must match the
    // enum, and Max is its last member.
    static const TSettingsTable table{
        {DeviceSettingRow(),
         {.Kind = TSettingKind::Choice,
          .Id = "Stop",
          .Label = "@Stop",
          .Access = StopActionAccess(),
          .Max = StopReset,
          .Width = 250,
          .Choices = {"---", "Clear Display", "Backlight Off", "Clear Display & Backlight Off", "Reset Device"}}},
        {}};
    return table;
}

void TELV_BAT::getKonfigData()
{
    ListDevices();
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TELV_BAT::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    TakeDeviceRow();
    BuildPinList();
}

void TELV_BAT::SimStart()
{
    // A reader left from an earlier run is stopped before latest_ and lost_ are cleared, since
    // that reader writes both.
    StopReader();
    latest_.Clear();
    lost_ = false;
    lostSaid_ = false;
    seenUps_ = seenDowns_ = 0;
    UpSteps = DownSteps = 0;
    THIDInterface::SimStart();
    const int h = Handle();
    if (h == kInvalidHandle) {
        qCInfo(lcElvBat) << Name.c_str() << ": the configured device is not present";
        return;
    }
    // Input reports queued before the start are flushed, so the reader decodes only new ones.
    HidBackend().Flush(h);
    const uint8_t start[kReportSize] = {1, 1, 0xDC};
    WriteReport(start, kReportSize);
    // The reader starts from the pins' current states. A report with byte 6 zero only sets flags,
    // so buttons it does not mention keep these states. The lambda keeps its own copy of the state
    // and its counters across reports.
    TBatInput state;
    state.ButtonA = ButtonA().IsHigh();
    state.ButtonB = Ports[2]->Pins[1]->IsHigh();
    state.WheelOk = WheelPin(0).IsHigh();
    const bool started = reader_.Start([this, h, state](TDeviceThread& self) mutable {
        uint8_t report[kReportSize];
        while (!self.StopRequested()) {
            const int n = HidBackend().Read(h, report, sizeof report, kReadTimeoutMs);
            // A negative result ends the thread. A timeout or a short report is skipped, and the
            // loop checks again whether it should stop.
            if (n < 0) {
                // Unplugged: the reader ends, the step says so once.
                lost_.store(true);
                return;
            }
            if (DecodeBatReport(report, n, state))
                latest_.Put(state);
        }
    });
    // Without the reader the run still goes on, but the button and wheel pins are never updated.
    if (!started)
        qCWarning(lcElvBat) << Name.c_str() << ": no reader thread, the buttons stay as they are";
}

void TELV_BAT::StopReader() { reader_.Stop(); }

void TELV_BAT::SimStop()
{
    // The reader is stopped before the stop reports are written and the base stop runs.
    StopReader();
    if (Handle() != kInvalidHandle) {
        const uint8_t clear[kReportSize] = {1, 1, 0xD9};
        const uint8_t dark[kReportSize] = {1, 2, 0xF2, 1};
        const uint8_t reset[kReportSize] = {1, 1, 0xF8};
        switch (StopAction()) {
        case StopClear: WriteReport(clear, kReportSize); break;
        case StopBacklightOff: WriteReport(dark, kReportSize); break;
        case StopClearAndBacklightOff:
            WriteReport(clear, kReportSize);
            // The pause keeps 50 ms between the two reports.
            Pause();
            WriteReport(dark, kReportSize);
            break;
        case StopReset: WriteReport(reset, kReportSize); break;
        default: break;
        }
    }
    THIDInterface::SimStop();
}

void TELV_BAT::MachEsJetzt()
{
    // lostSaid_ limits the warning to one per run, and SimStart clears it. The reader is stopped
    // and the device closed here, from the step.
    if (lost_.load() && !lostSaid_) {
        lostSaid_ = true;
        StopReader();
        CloseDevice();
        HwWarning(Name, ByLanguage("Die Verbindung zum USB-BAT ist abgerissen; das Ger\u00E4t bleibt bis zum "
                                   "n\u00E4chsten Start unber\u00FChrt.",
                                   "The USB-BAT was disconnected; it is left alone until the next start.",
                                   "Le USB-BAT a \u00E9t\u00E9 d\u00E9connect\u00E9 ; il n'est plus utilis\u00E9 "
                                   "jusqu'au prochain d\u00E9marrage."));
    }
    TBatInput in;
    // Only the newest decoded state is taken, so states in between may be missed. Ups and Downs
    // are running counts, so a turn still shows: Ups going from 3 to 5 between two steps sets the
    // pin high once.
    if (latest_.Take(in)) {
        ButtonA().SetBool(in.ButtonA);
        Ports[2]->Pins[1]->SetBool(in.ButtonB);
        WheelPin(0).SetBool(in.WheelOk);
        WheelPin(1).SetValue(in.Count);
        if (in.Ups != seenUps_) {
            seenUps_ = in.Ups;
            WheelPin(2).SetBool(true);
        }
        if (in.Downs != seenDowns_) {
            seenDowns_ = in.Downs;
            WheelPin(3).SetBool(true);
        }
    }
    TIOInterface::MachEsJetzt();
    // A turn shows as a pulse of ten steps.
    struct {
        TPin& pin;
        uint8_t& steps;
    } pulses[] = {{WheelPin(2), UpSteps}, {WheelPin(3), DownSteps}};
    for (auto& p : pulses) {
        // A pulse starts when the pin is high and no count is running, so a further turn during a
        // pulse does not lengthen it. The count is set to 10 and decremented in the same step, and
        // the pin goes low nine steps later, in the tenth step counting the first.
        if (p.pin.IsHigh() && p.steps == 0)
            p.steps = kPulseSteps;
        if (p.steps > 0 && --p.steps == 0)
            p.pin.SetBool(false);
    }
}

} // namespace vk
