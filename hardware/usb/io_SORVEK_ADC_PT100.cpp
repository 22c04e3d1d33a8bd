/*
 * Adapts the shared channel scan to four PT100 sensors, each read as a pair of single-ended
 * channels. Each hand-over runs TPt100Scan, which makes 13 NextChannel calls with the pairs passed
 * over. Whenever the channel in Current is the odd one of a pair and both channels were read in
 * this run, the job turns the two stored values into a resistance and a temperature. The samples
 * are written to the pins in a later MachEsJetzt, once the job is no longer busy.
 */
#include "hardware/usb/io_SORVEK_ADC_PT100.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DLL_CH341A.h"

#include <cmath>

namespace vk {

TSORVEK_ADC_PT100_Port::TSORVEK_ADC_PT100_Port()
{
    Name = "TEMP";
    for (int k = 1; k <= 4; ++k) {
        TPin* p = AddPin("T" + std::to_string(k) + " [\u00B0C] (CH" + std::to_string(2 * (k - 1)) + ",CH" +
                             std::to_string(2 * k - 1) + ")",
                         "T" + std::to_string(k), -80, 900, true);
        // Default shunt of 220 ohms, editable in the pin dialog.
        p->DriverInts[0] = 220;
    }
    SetInputPort(true);
}

bool TSORVEK_ADC_PT100_Port::ChannelDisabled(int ch) const
{
    // Channels 2k and 2k+1 belong to sensor pin k. Channels 8..11 are never disabled here; the
    // scan passes them over anyway.
    const int k = ch / 2;
    return ch >= 0 && ch < 8 && k < int(Pins.size()) && Pins[size_t(k)]->DriverByte1 != 0;
}

namespace {

// One step's 13 conversions on the chip's worker, with the temperatures
// they gave, in order (a sensor may get more than one).
struct TPt100Scan final : TLibraryJob {
    explicit TPt100Scan(TSORVEK_ADC_PT100_Port& port) : Port(port) {}
    static constexpr int kConversions = 13;
    TSORVEK_ADC_PT100_Port& Port;
    uint32_t Index = 0;
    // Copied from the pins before each hand-over, so the worker reads shunts only from here.
    int32_t Shunts[4] = {};
    struct TSample {
        int Pin;
        Extended Celsius;
    };
    // At most one sample per conversion, so 13 entries always suffice.
    TSample Samples[kConversions] = {};
    int Count = 0;

    int Exchange(TLibraryWorker&) override
    {
        TSORVEK_ADC_PT100_Port& p = Port;
        Count = 0;
        for (int i = 0; i < kConversions; ++i) {
            p.NextChannel(Index, true);
            const int cur = p.Current;
            // Only the odd channel of an enabled pair completes a sensor.
            if (cur < 0 || cur > 7 || cur % 2 == 0 || (p.Disabled >> cur & 1))
                continue;
            // Until both channels are read in this run there is no temperature.
            if (((p.Fresh >> (cur - 1)) & (p.Fresh >> cur) & 1) == 0)
                continue;
            const int k = cur / 2;
            const Extended r = TSORVEK_ADC_PT100::Resistance(p.Value[cur - 1], p.Value[cur], Shunts[k]);
            // A resistance that cannot be computed (NaN) becomes kFailed.
            Samples[Count++] = {k, std::isnan(double(r)) ? TSORVEK_ADC_PT100::kFailed : TSORVEK_ADC_PT100::Temperature(r)};
        }
        return 0;
    }
};

} // namespace

TSORVEK_ADC_PT100::TSORVEK_ADC_PT100()
{
    Name = "USB ADC (PT100)";
    Ports.push_back(std::make_unique<TSORVEK_ADC_PT100_Port>());
    Job = std::make_unique<TPt100Scan>(Sensors());
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TSORVEK_ADC_PT100::Settings() const
{
    static const TSettingsTable table = TCH341Board::Settings().With(
        {{.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(HwTranslate, "Optionen")},
         {.Kind = TSettingKind::Integer,
          .Id = "Reserved",
          .Access = Field(&TSORVEK_ADC_PT100::Reserved),
          .Min = INT32_MIN,
          .Max = INT32_MAX,
          .Default = 700,
          .OnPage = false},
         {.Kind = TSettingKind::Integer,
          .Id = "RequestDelay",
          .Label = "Request Delay [ms]",
          .Access = Field(&TSORVEK_ADC_PT100::RequestDelay),
          .Min = 0,
          .Max = 1000,
          .Editor = TSettingEditor::Spin,
          .Width = 60}},
        {{"Reserved"}, {"RequestDelay"}});
    return table;
}

void TSORVEK_ADC_PT100::getKonfigData()
{
    TCH341Board::getKonfigData();
    PinPortDialog()->PinEdit->OnConfigurePin = [](TPinEdit* e) { EditChannelPin(e, true); };
}

Extended TSORVEK_ADC_PT100::Temperature(Extended r)
{
    // a = A/(2B) and d = a^2 - (r-100)/(100B) solve the quadratic for T, with A = 3.90802e-3 and B
    // = 5.802e-7 scaled by 100. Example: r = 100 gives d = a^2 and T = 0; r = 138.5 gives about
    // 100.
    const Extended a = 0.390802L / 0.00011604L;
    const Extended d = 0.152726203204L / (0.00011604L * 0.00011604L) - (r - 100) / 0.00005802L;
    // The negated test also catches NaN, which fails d >= 0.
    if (!(d >= 0) || !std::isfinite(double(d)))
        return kFailed;
    return a - std::sqrt(d);
}

Extended TSORVEK_ADC_PT100::Resistance(int32_t sensorAndShunt, int32_t shuntOnly, int32_t shunt)
{
    // A zero shunt reading gives NaN, which the scan turns into kFailed.
    if (shuntOnly == 0)
        return NAN;
    // Example: readings of 700 and 500 with a 220-ohm shunt give (1.4 - 1) x 220 = 88 ohms.
    return (Extended(sensorAndShunt) / Extended(shuntOnly) - 1) * Extended(shunt);
}

void TSORVEK_ADC_PT100::SimStart()
{
    scanning_ = false;
    if (!OpenBoard(StartStream))
        return;
    Sensors().ResetScan();
    TIOInterface::SimStart();
    for (auto& p : Sensors().Pins) {
        p->History.clear();
        // The 0 is set while FilterLength is 0 and the history is empty; the 99-value filter is
        // switched on only afterwards.
        p->FilterLength = 0;
        p->SetValue(0);
        p->FilterLength = 99;
        p->History.reserve(99);
    }
}

void TSORVEK_ADC_PT100::MachEsJetzt()
{
    auto& job = static_cast<TPt100Scan&>(*Job);
    if (!Active() || job.Busy())
        return;
    TSORVEK_ADC_PT100_Port& p = Sensors();
    if (scanning_) {
        scanning_ = false;
        for (int i = 0; i < job.Count; ++i)
            p.Pins[size_t(job.Samples[i].Pin)]->SetValue(job.Samples[i].Celsius);
    }
    if (!CH341RequestDue(p, RequestDelay))
        return;
    p.Disabled = p.DisabledMask();
    // Shunts are copied along with the disabled mask, both before the hand-over.
    for (int k = 0; k < 4; ++k)
        job.Shunts[k] = p.Shunt(k);
    job.Index = Index();
    scanning_ = PostJob();
}

} // namespace vk
