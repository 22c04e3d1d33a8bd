/*
 * Runs the 12-channel ADC scan and the USB ADC board built on it, plus helpers the PT100 board
 * reuses. MachEsJetzt on the main thread snapshots the disabled channels and hands a TAdcScan job
 * to the chip's worker. In a later step, once the job is done, it shows the result. The job's
 * Exchange calls NextChannel, which picks the next enabled channel and runs one I2C exchange
 * through ConvertChannel. It files the answer under the channel addressed before and switches that
 * channel's range when needed. ResetScan must run at each start so that the first answer of a run
 * is dropped.
 */
#include "hardware/usb/io_SORVEK_ADC.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DLL_CH341A.h"

#include <cstdlib>
#include <memory>

namespace vk {

namespace {
// Base command byte per channel index: 0..7 for the single-ended channels and 8..11 for the pairs,
// in the order the port's pins are added. Command adds the range and, for the pairs, the polarity
// to it.
constexpr uint8_t kCommand[TSORVEK_ADC_Port::kChannels] = {0x80, 0xC0, 0x90, 0xD0, 0xA0, 0xE0,
                                                          0xB0, 0xF0, 0x00, 0x10, 0x20, 0x30};
constexpr uint8_t kConverterAddress = 0x10;
// Added to the command byte in the unipolar range; Range holds either 0 or this value.
constexpr uint8_t kUnipolar = 8;
// Added to the command byte of a pair whose unipolar reading is negated; Polarity holds either 0
// or this value.
constexpr uint8_t kReversed = 0x40;
} // namespace

// ---- the channel scan ----

bool TSORVEK_ADC_Port::ChannelDisabled(int ch) const
{
    // An out-of-range ch reads as enabled. A pin's nonzero DriverByte1, set by EditChannelPin,
    // disables its channel. The method is virtual so the PT100 port can map channels to sensor
    // pins.
    return ch >= 0 && ch < int(Pins.size()) && Pins[size_t(ch)]->DriverByte1 != 0;
}

uint16_t TSORVEK_ADC_Port::DisabledMask() const
{
    uint16_t mask = 0;
    // Goes through ChannelDisabled, so an override decides which bits are set; bits 12..15 stay 0.
    for (int ch = 0; ch < kChannels; ++ch)
        if (ChannelDisabled(ch))
            mask = uint16_t(mask | 1u << ch);
    return mask;
}

// Every channel goes back to range 0 (bipolar) with no polarity and no stored value. Current -1
// makes NextChannel drop the first answer, and Stamp 0 lets CH341RequestDue pass at the first
// step.
void TSORVEK_ADC_Port::ResetScan()
{
    for (int ch = 0; ch < kChannels; ++ch) {
        Range[ch] = 0;
        Polarity[ch] = 0;
        Value[ch] = 0;
    }
    Fresh = 0;
    Disabled = 0;
    Current = -1;
    ScanIndex = 0;
    Stamp = 0;
}

// Nothing checks ch, so it must be 0..11. Example: pair 9, unipolar and reversed, gives 0x10 + 8 +
// 0x40 = 0x58. Single-ended channels never add Polarity.
uint8_t TSORVEK_ADC_Port::Command(int ch) const
{
    return uint8_t(kCommand[ch] + Range[ch] + (ch >= 8 ? Polarity[ch] : 0));
}

int32_t TSORVEK_ADC_Port::ConvertChannel(uint32_t index, int ch) const
{
    // The request names ch, but the answer read back is the conversion of the command sent before
    // it.
    uint8_t request[2] = {kConverterAddress, Command(ch)};
    uint8_t answer[2] = {0, 0};
    if (CH341.StreamI2C)
        CH341.StreamI2C(index, 2, request, 2, answer);
    // Two bytes arrive, high byte first, with the 12 bits on top: 0x7F, 0xF0 gives 0x7FF = 2047.
    // Without the library entry the answer stays zero and 0 is returned.
    return int32_t((answer[0] * 256 + answer[1]) >> 4);
}

void TSORVEK_ADC_Port::NextChannel(uint32_t index, bool onlySingle)
{
    // off tests the snapshot in Disabled, not the pins, so flags changed while the job runs take
    // effect at the next hand-over.
    const auto off = [this](int ch) { return ch >= 0 && ch < kChannels && (Disabled >> ch & 1) != 0; };
    int next = -1;
    // Searches only from ScanIndex to the end. If every remaining channel is off, this call
    // converts nothing and the scan wraps to channel 0 below.
    while (ScanIndex < kChannels) {
        const int ch = ScanIndex++;
        if (onlySingle && ch >= 8)
            continue;
        if (!off(ch)) {
            next = ch;
            break;
        }
    }
    if (next >= 0) {
        // c is the answer for cur, the channel addressed in the previous call, and it is filed
        // under cur.
        int32_t c = ConvertChannel(index, next);
        const int cur = Current;
        // First conversion of the run: its answer belongs to a command from before ResetScan, so
        // it is discarded and only next is remembered.
        if (cur < 0 || cur >= kChannels) {
            Current = next;
            if (ScanIndex >= kChannels)
                ScanIndex = 0;
            return;
        }
        // A channel disabled or passed over since it was addressed is treated as reading 0.
        if (off(cur) || (onlySingle && cur >= 8))
            c = 0;
        // A new range takes effect with the next command: the channel about
        // to be converted again is addressed once more in its new range.
        const auto again = [&] {
            if (next == cur)
                ConvertChannel(index, next);
        };
        // Bit 0x800 marks a negative reading counted up from the bottom: 0x801 gives 1 - 2047 =
        // -2046 and 0xFFF gives 0. Readings below 0x800 stand as they are.
        const auto bipolar = [](int32_t v) { return v & 0x800 ? (v & 0x7FF) - 2047 : v; };
        if (cur < 8) {
            // Unipolar: a zero answer is not stored, and falling under 500 returns the channel to
            // the bipolar range for its next command.
            if (Range[cur] == kUnipolar) {
                if (c != 0)
                    Value[cur] = c;
                if (c < 500) {
                    Range[cur] = 0;
                    again();
                }
            } else {
                c = bipolar(c);
                // A bipolar 2047 is not stored. Above 1500 the channel moves to unipolar; the gap
                // between 500 and 1500 keeps it from toggling step by step.
                if (c != 2047)
                    Value[cur] = c;
                if (c > 1500) {
                    Range[cur] = kUnipolar;
                    again();
                }
            }
        } else if (Range[cur] == kUnipolar) {
            // Read before the range drop clears Polarity, so the reading that caused the drop is
            // still negated.
            const bool reversed = Polarity[cur] == kReversed;
            if (c < 500) {
                Range[cur] = 0;
                Polarity[cur] = 0;
                again();
            }
            if (reversed)
                c = -c;
            if (c != 0)
                Value[cur] = c;
        } else {
            c = bipolar(c);
            if (c != 2047 && c != -2046)
                Value[cur] = c;
            if (std::abs(c) > 1500) {
                Range[cur] = kUnipolar;
                // A large negative pair reading switches to unipolar with reversed polarity, and
                // the unipolar branch negates it back.
                if (c < 0)
                    Polarity[cur] = kReversed;
                again();
            }
        }
        // Marks cur as read in this run even when its value was not stored; the PT100 scan waits
        // on these bits.
        Fresh = uint16_t(Fresh | 1u << cur);
    }
    if (ScanIndex >= kChannels)
        ScanIndex = 0;
    if (next >= 0)
        Current = next;
}

void StartStream(uint32_t index)
{
    if (CH341.SetStream)
        CH341.SetStream(index, 2);
}

bool CH341RequestDue(TSORVEK_ADC_Port& port, int32_t delayMs)
{
    const int64_t now = PerformanceCounter();
    const int64_t freq = PerformanceFrequency();
    if (now < port.Stamp)
        port.Stamp = now;
    // The step is too soon while the delay exceeds the elapsed milliseconds. A delay of 0, or no
    // usable frequency, always passes. Example: a delay of 20 with 12 ms elapsed gives false.
    if (freq > 0 && double(delayMs) > double(now - port.Stamp) / double(freq) * 1000.0)
        return false;
    // The stamp moves only when a step is allowed, so the delay counts from the last hand-over.
    port.Stamp = now;
    return true;
}

bool EditChannelPin(TPinEdit* editor, bool withShunt)
{
    // With no editor or no selected pin, no dialog opens and the result is false.
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return false;
    auto d = std::make_unique<THwPropDialog>();
    d->HelpContext = 0;
    d->SetCaption(pin->Name);
    d->SetPinButtonVisible(false);
    // The dialog edits these copies; the pin changes only on OK.
    bool off = pin->DriverByte1 != 0;
    int shunt = pin->DriverInts[0];
    d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
    if (withShunt)
        d->AddSpin("R shunt [OHM]", shunt, 10, 1000, 60);
    const bool ok = d->ShowModal() == 1;
    if (ok) {
        pin->DriverByte1 = off ? 1 : 0;
        if (withShunt)
            pin->DriverInts[0] = shunt;
    }
    editor->ShowPin(pin);
    return ok;
}

// ---- the ADC board ----

namespace {

// One conversion of the scan, on the chip's worker.
struct TAdcScan final : TLibraryJob {
    explicit TAdcScan(TSORVEK_ADC_Port& port) : Port(port) {}
    TSORVEK_ADC_Port& Port;
    uint32_t Index = 0;
    int Exchange(TLibraryWorker&) override
    {
        Port.NextChannel(Index, false);
        return 0;
    }
};

} // namespace

TSORVEK_ADC_InPort::TSORVEK_ADC_InPort()
{
    Name = "ADC";
    // Pins 0..7 are the single-ended channels and 8..11 the pairs, the same indexes NextChannel
    // and kCommand use.
    for (int n = 0; n < 8; ++n)
        AddPin("Single ended CH" + std::to_string(n), "CH" + std::to_string(n), -2.047L, 4.095L, true);
    for (int n = 0; n < 8; n += 2)
        AddPin("Differential CH" + std::to_string(n) + "-CH" + std::to_string(n + 1),
               "DIF" + std::to_string(n) + std::to_string(n + 1), -4.095L, 4.095L, true);
    SetInputPort(true);
}

TSORVEK_ADC::TSORVEK_ADC()
{
    Name = "USB ADC";
    // The port must exist before the job, which binds to Inputs() when it is constructed.
    Ports.push_back(std::make_unique<TSORVEK_ADC_InPort>());
    Job = std::make_unique<TAdcScan>(Inputs());
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TSORVEK_ADC::Settings() const
{
    static const TSettingsTable table = TCH341Board::Settings().With(
        {{.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(HwTranslate, "Optionen")},
         {.Kind = TSettingKind::Integer,
          .Id = "RefCmp",
          .Label = "REFCMP [mV]",
          .Access = Field(&TSORVEK_ADC::RefCmp),
          .Min = 1,
          .Max = 5200,
          .Default = 4095,
          .Editor = TSettingEditor::Spin,
          .Width = 60},
         {.Kind = TSettingKind::Integer,
          .Id = "RequestDelay",
          .Label = "Request Delay [ms]",
          .Access = Field(&TSORVEK_ADC::RequestDelay),
          .Min = 0,
          .Max = 1000,
          .Editor = TSettingEditor::Spin,
          .Width = 60}},
        {{"RefCmp"}, {"RequestDelay"}});
    return table;
}

void TSORVEK_ADC::getKonfigData()
{
    TCH341Board::getKonfigData();
    PinPortDialog()->PinEdit->OnConfigurePin = [](TPinEdit* e) { EditChannelPin(e, false); };
}

void TSORVEK_ADC::SimStart()
{
    scanning_ = false;
    if (!OpenBoard(StartStream))
        return;
    Inputs().ResetScan();
    TIOInterface::SimStart();
    // The scan never refreshes disabled channels, so their pins are set to 0 once here.
    for (int ch = 0; ch < TSORVEK_ADC_Port::kChannels; ++ch)
        if (Inputs().ChannelDisabled(ch))
            Inputs().Pins[size_t(ch)]->SetValue(0);
}

void TSORVEK_ADC::MachEsJetzt()
{
    // While the worker still runs the job, nothing of the port is read or changed.
    auto& job = static_cast<TAdcScan&>(*Job);
    if (!Active() || job.Busy())
        return;
    TSORVEK_ADC_Port& p = Inputs();
    // The earlier job is done: Current's pin gets that channel's stored Value (in mV) times
    // RefCmp/4095, in volts. With RefCmp 5000, a Value of 4095 reads 5.0.
    if (scanning_) {
        scanning_ = false;
        const int cur = p.Current;
        if (cur >= 0)
            p.Pins[size_t(cur)]->SetValue(Extended(p.Value[cur]) / 1000.0L * (Extended(RefCmp) / 4095.0L));
    }
    if (!CH341RequestDue(p, RequestDelay))
        return;
    // The snapshot is taken here on the main thread, for the worker to read.
    p.Disabled = p.DisabledMask();
    job.Index = Index();
    // A failed hand-over leaves scanning_ false, so the next step shows nothing.
    scanning_ = PostJob();
}

} // namespace vk
