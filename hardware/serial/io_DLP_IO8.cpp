/*
 * Drives the eight channels of a DLP-IO8 one at a time from MachEsJetzt. An output channel gets
 * its level byte only when its pin's level differs from the last one sent. An input channel is
 * asked with a request byte in one step, and a later step turns its one or two answer bytes into a
 * value through Reading, while Answer marks the request in flight. SimStart resets the channel
 * turn and each pin's send state, so the first step resends every output. The interface class
 * builds the eight pins and hooks ConfigurePin into the pin editor, where each channel's mode,
 * direction, sensor, unit and off switch are set.
 */
#include "hardware/serial/io_DLP_IO8.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>
#include <memory>

namespace vk {

Q_LOGGING_CATEGORY(lcDlpIo8, "velmarok.driver.dlp_io8")

using namespace dlpio8;

namespace {

// SentLevel of a pin that has sent nothing this run.
constexpr uint8_t kUnsent = 2;

// A stored mode above Temperature is read as Analog; for example, a DirectionSelectable of 7 gives
// Analog.
uint8_t ModeOf(const TPin& p) { return p.DirectionSelectable <= Temperature ? p.DirectionSelectable : uint8_t(Analog); }
bool Disabled(const TPin& p) { return p.DriverInts[kDisabledInt] != 0; }

} // namespace

char TDLP_IO8Port::RequestByte(int channel, uint8_t mode)
{
    static const char analog[] = "ZXCVBNM,", digital[] = "ASDFGHJK", temperature[] = "90-=OP[]";
    const char* table = mode == Digital ? digital : mode == Temperature ? temperature : analog;
    // Only the low three bits of the channel choose the character, so channel 9 uses the same one
    // as channel 1; any mode other than Digital or Temperature uses the analog table.
    return table[channel & 7];
}

char TDLP_IO8Port::OutputByte(int channel, bool high)
{
    static const char on[] = "12345678", off[] = "QWERTYUI";
    return (high ? on : off)[channel & 7];
}

Extended TDLP_IO8Port::Reading(const TPin& p, const uint8_t* answer)
{
    switch (ModeOf(p)) {
    case Digital:
        return answer[0] != 0 ? 5.0L : 0.0L;
    case Temperature: {
        // Low byte first, a signed count of 1/2 °C, or 1/16 °C for the DS18B20.
        const auto raw = int16_t(uint16_t(answer[0] | answer[1] << 8));
        // Example: bytes 0x32,0x00 give a raw value of 50, which is 25 °C for a DS1820 or DS18S20
        // and 3.125 °C for a DS18B20; in Fahrenheit, 25 °C becomes 77.
        Extended t = Extended(raw) / (p.DriverInts[kSensorInt] == DS18B20 ? 16 : 2);
        if (p.DriverInts[kUnitInt] == Fahrenheit)
            t = t * 1.8L + 32;
        else if (p.DriverInts[kUnitInt] == Kelvin)
            t += 273.15L;
        return t;
    }
    default:
        // Two bytes, high byte first, are scaled so that 1023 counts give 5 V: bytes 0x02,0x00 are
        // 512, about 2.502 V.
        return Extended(answer[0] * 256 + answer[1]) * 5 / 1023;
    }
}

void TDLP_IO8Port::SimStart()
{
    TSerialPort::SimStart();
    ChannelIndex = 0;
    Answer.Done();
    sendAllDue_ = true;
    for (auto& p : Pins) {
        // kUnsent matches neither 0 nor 1, so WriteLevel sends every output pin the first time
        // that pin is served.
        p->SentLevel = kUnsent;
        // Temperature pins get a filter length of 3 and all others none; the history is emptied so
        // that no value from a past run enters it.
        p->FilterLength = ModeOf(*p) == Temperature ? 3 : 0;
        p->History.clear();
    }
    if (!PortOpen(Comm))
        return;
    // Input left over from before the run is dropped before the first request.
    Comm->PurgeIn();
    const char binary = '\\';
    if (Comm->Write(&binary, 1) != 1)
        qCWarning(lcDlpIo8) << "binary mode not set";
}

void TDLP_IO8Port::WriteLevel(TPin& p, int channel)
{
    // The pin's level is reduced to 0 or 1 and compared with the last level actually written, so
    // an unchanged level costs no byte.
    const uint8_t level = p.IsHigh() ? 1 : 0;
    if (level == p.SentLevel)
        return;
    const char c = OutputByte(channel, level == 1);
    if (Comm->Write(&c, 1) != 1) {
        // Tried again when the channel's turn comes round.
        qCWarning(lcDlpIo8) << "output" << channel + 1 << "not written";
        return;
    }
    p.SentLevel = level;
}

void TDLP_IO8Port::MachEsJetzt()
{
    // Channels are indexed 0..7 into Pins, so with fewer than eight pins nothing is done.
    if (!Running || !PortOpen(Comm) || Pins.size() < 8)
        return;
    if (sendAllDue_) {
        // Whatever the module's outputs were left at, they follow their pins at once.
        sendAllDue_ = false;
        for (int ch = 0; ch < 8; ++ch)
            if (Pins[size_t(ch)]->IsOutput && !Disabled(*Pins[size_t(ch)]))
                WriteLevel(*Pins[size_t(ch)], ch);
    }
    TPin& p = *Pins[ChannelIndex];
    // A disabled channel shows 0 and is skipped, but only when no answer is pending; an answer
    // requested before the channel was switched off is still taken below.
    if (Disabled(p) && !Answer.Pending) {
        p.SetValue(0);
        Next();
        return;
    }
    if (p.IsOutput) {
        WriteLevel(p, ChannelIndex);
        Next();
        return;
    }
    if (!Answer.Pending) {
        // A late answer to a lost request is no answer to this one.
        Comm->PurgeIn();
        const char c = RequestByte(ChannelIndex, ModeOf(p));
        if (Comm->Write(&c, 1) == 1)
            Answer.Start();
        else
            qCWarning(lcDlpIo8) << "channel" << ChannelIndex + 1 << "not asked, tried again";
        // The step returns without Next, so this channel waits for its answer in the following
        // steps; after a failed write, the same channel asks again in the next step.
        return;
    }
    const int needed = ModeOf(p) == Digital ? 1 : 2;
    // Until enough bytes have arrived, each step ends on this channel; once Answer expires the
    // channel is given up and its pin keeps its last value.
    if (Comm->InQueCount() < needed) {
        if (!Answer.Expired())
            return;
        qCWarning(lcDlpIo8) << "channel" << ChannelIndex + 1 << "gave no answer within" << kModuleAnswerMs << "ms";
    } else {
        // The first one or two bytes are the answer; more are dropped (what
        // is beyond this step's bound goes with the next request's purge).
        uint8_t answer[2] = {0, 0};
        // A failed read counts as 0 bytes, and any byte not received stays 0 in answer.
        const int got = std::max(Comm->Read(answer, needed), 0);
        // The rest of the input, up to the step's byte bound, is taken off the line and ignored by
        // the callback.
        TakeLineBytes(*Comm, kLineBytesPerStep - got, [](uint8_t) { return false; });
        p.SetValue(Reading(p, answer));
    }
    // Done clears the pending state so that the next input channel sends a fresh request.
    Answer.Done();
    Next();
}

// ---- the interface ----

TDLP_IO8::TDLP_IO8()
{
    // One port of eight analog-input pins prefixed CH is created; each pin's mode is changed
    // later, and the address is fixed at 0 and copied to the port.
    Name = "DLP-IO8";
    static const std::vector<TPortRow> ports = {
        {TPortKind::AnalogIn, 8, TDriverText::Word(HwTranslate, "Kanäle"), TDriverText::Word(HwTranslate, "Kanal", " "),
         "CH", 0, 5, true, 1, MakePort<TDLP_IO8Port>},
    };
    AddPorts(*this, ports);
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

void TDLP_IO8::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    // The module line runs at 115200 baud with one stop bit.
    SetModuleLine(*this, TBaudRate::_115200, TStopBits::_1);
    GetComm()->SetBisteGDM(false);
}

const TSettingsTable& TDLP_IO8::Settings() const
{
    // The COM number is stored as an integer, not a byte.
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With({}, {{"COM"}});
    return table;
}

void TDLP_IO8::InstallPinHook()
{
    // Each configure request from the pin editor opens ConfigurePin for the editor's current pin;
    // this hook has to be installed again after every dialog.
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TDLP_IO8::getKonfigData()
{
    TSerialInterface::getKonfigData();
    // The hook is set only after the base class has loaded the configuration data.
    InstallPinHook();
}

void TDLP_IO8::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // After a configuration is applied, the pins are rebuilt and the address is copied again.
    BuildPinList();
    CopyAddressToPorts();
}

void TDLP_IO8::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    int mode = ModeOf(*pin);
    int direction = pin->IsOutput ? 1 : 0;
    // Stored values outside 0..2 show as the nearest option; for example, a sensor value of 5
    // shows as DS18B20.
    int sensor = std::clamp(pin->DriverInts[kSensorInt], 0, 2);
    int unit = std::clamp(pin->DriverInts[kUnitInt], 0, 2);
    bool off = Disabled(*pin);
    {
        // The dialog lives only inside this block, so it is destroyed before the hook is installed
        // again below.
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        auto* modeRow = qobject_cast<QComboBox*>(d->AddCombo(
            HwTranslate("Modus"), mode, 150,
            {HwTranslate("Analog"), HwTranslate("Digital"), HwTranslate("Temperatur")}));
        auto* directionRow = qobject_cast<QComboBox*>(
            d->AddCombo(HwTranslate("Richtung"), direction, 150, {HwTranslate("Eingang"), HwTranslate("Ausgang")}));
        auto* sensorRow = qobject_cast<QComboBox*>(
            d->AddCombo(HwTranslate("Sensor"), sensor, 150, {"DS1820", "DS18S20", "DS18B20"}));
        auto* unitRow = qobject_cast<QComboBox*>(d->AddCombo(HwTranslate("Einheit"), unit, 150, {"°C", "°F", "°K"}));
        auto* offRow = qobject_cast<QCheckBox*>(d->AddCheck(HwTranslate("Kanal deaktivieren"), off));
        // qobject_cast yields null for a widget of another type, and unless all five rows are
        // present the enabling logic is left out.
        if (modeRow && directionRow && sensorRow && unitRow && offRow) {
            // Switching the channel off disables every row; sensor and unit apply only to
            // Temperature and direction only to Digital, and any channel that is not digital is
            // set back to input.
            auto update = [=] {
                const bool on = !offRow->isChecked();
                const int m = modeRow->currentIndex();
                modeRow->setEnabled(on);
                sensorRow->setEnabled(on && m == Temperature);
                unitRow->setEnabled(on && m == Temperature);
                directionRow->setEnabled(on && m == Digital);
                if (on && m != Digital)
                    directionRow->setCurrentIndex(0);
            };
            // The dialog is the context of both connections, so they end when it does.
            QObject::connect(modeRow, &QComboBox::currentIndexChanged, d.get(), update);
            QObject::connect(offRow, &QCheckBox::toggled, d.get(), update);
            update();
        }
        if (d->ShowModal() == 1) {
            // On OK the mode is clamped to 0..2 and IsOutput is set only for a Digital channel
            // with direction 1; the pin list is then rebuilt for the new settings.
            pin->DirectionSelectable = uint8_t(std::clamp(mode, 0, 2));
            pin->IsOutput = mode == Digital && direction == 1 ? 1 : 0;
            pin->DriverInts[kSensorInt] = sensor;
            pin->DriverInts[kUnitInt] = unit;
            pin->DriverInts[kDisabledInt] = off ? 1 : 0;
            BuildPinList();
        }
    }
    // Freeing the dialog cleared the pin editor's hooks.
    InstallPinHook();
    // The editor is shown the pin again so that it displays the stored settings.
    editor->ShowPin(pin);
}

} // namespace vk
