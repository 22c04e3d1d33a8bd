/*
 * Drives the CompuLAB USB board through a device channel opened at run start. Each step waits on
 * the output port, sends the eight output bits in one exchange and spreads the 8-byte reply over
 * the digital and analog pins. MuxState is kept in step with the board's multiplexer: SimStart
 * writes kMuxAnalog, and MachEsJetzt writes the next selection only when the mode flags call for a
 * change, so each reply belongs to the selection written one step earlier. A failed control
 * request drops the channel through Lost, after which WriteRegister and MachEsJetzt return at once
 * until the next SimStart.
 */
#include "hardware/usb/IO_USB_CompuLab.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DeviceChannel.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcCompuLabUsb, "velmarok.driver.compulabusb")

namespace {

// The circuit steps on for this long before every exchange.
constexpr double kExchangeWait = 5;
// Driver requests: a register write and the exchange.
constexpr uint32_t kWriteRegister = 4;
constexpr uint32_t kExchange = 8;

// A converter value from its upper byte and its nibble; the nibble holds the
// two lowest bits, so a board sending more reads full scale, not above it.
Extended Volts(uint8_t upper, uint8_t nibble)
{
    // Ten bits, the upper byte times four plus the nibble: upper 128 with nibble 2 gives 514,
    // about 2.51 V; upper 255 with nibble 15 gives 1035, clamped to 1023, exactly 5 V.
    const int v = std::min(4 * int(upper) + int(nibble & 0x0F), 1023);
    return Extended(v) / 1023.0L * 5.0L;
}

// A choice over a bool member: choice 0 (Digital) is false and 1 (Analog) is true, the flag
// MachEsJetzt reads as the group's analog mode.
TSettingRow ModeRow(const char* id, const char* label, bool TCompulab_USB::*member)
{
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = label,
            .Access = Field(member),
            .Max = 1,
            .Width = 130,
            .Choices = {TDriverText::Word(HwTranslate, "Digital"), TDriverText::Word(HwTranslate, "Analog")}};
}

// A row not shown on the page (OnPage false) over the same member as the visible choice, under the
// id that the table's second list names.
TSettingRow StreamFlag(const char* id, bool TCompulab_USB::*member)
{
    return {.Kind = TSettingKind::Flag, .Id = id, .Access = Field(member), .Max = 1, .OnPage = false};
}

} // namespace

TCompulabUSBAnalogInPort::TCompulabUSBAnalogInPort()
{
    static const char* const kNames[3][3] = {{"Analog A", "Analogue A", "Analogique A"},
                                             {"Analog B", "Analogue B", "Analogique B"},
                                             {"Analog C", "Analogue C", "Analogique C"}};
    static const char* const kShort[3] = {"A", "B", "C"};
    // Each pin spans 0..5 V, the range Volts returns.
    for (int i = 0; i < 3; ++i)
        AddPin(ByLanguage(kNames[i][0], kNames[i][1], kNames[i][2]), kShort[i], 0, 5, false);
}

TCompulab_USB::TCompulab_USB()
{
    Name = "CompuLAB USB";
    // The order is fixed: MachEsJetzt reads Ports[0] as outputs, Ports[1] as digital inputs and
    // Ports[2] as analog inputs.
    Ports.push_back(std::make_unique<TDOutPort>());
    Ports.push_back(std::make_unique<TDInPort>());
    Ports.push_back(std::make_unique<TCompulabUSBAnalogInPort>());
    OutputPinCount = 8;
    BaseAddress = 0;
    // The ports take the board number before the pin list is built from them; ApplyConfig and
    // readFromStream repeat the pair after the number may have changed.
    CopyAddressToPorts();
    BuildPinList();
}

TCompulab_USB::~TCompulab_USB() = default;

const TSettingsTable& TCompulab_USB::Settings() const
{
    static const TSettingsTable table{
        {BoardNumberIniRow(),
         BoardNumberPageRow("CompuLAB USB"),
         {.Kind = TSettingKind::Caption, .Id = "Mode", .Label = TDriverText::Word(HwTranslate, "Modus")},
         ModeRow("Low", "DI0 .. DI3", &TCompulab_USB::AnalogLow),
         ModeRow("High", "DI4 .. DI7", &TCompulab_USB::AnalogHigh),
         StreamFlag("AnalogLow", &TCompulab_USB::AnalogLow),
         StreamFlag("AnalogHigh", &TCompulab_USB::AnalogHigh)},
        {{"AnalogLow"}, {"AnalogHigh"}}};
    return table;
}

void TCompulab_USB::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCompulab_USB::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TCompulab_USB::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

// Board number 1 gives the suffix 0, 2 gives 1, and so on.
std::string TCompulab_USB::DeviceName() const { return "\\\\.\\CompuLABusb_" + std::to_string(Device() - 1); }

void TCompulab_USB::WriteRegister(uint8_t reg, uint8_t value)
{
    // Without a channel (none opened, or dropped by Lost) the write is skipped, so SimStart may
    // call this after a failed open.
    if (!channel_)
        return;
    const uint8_t in[4] = {0x17, reg, value, 0};
    uint8_t out[8] = {};
    if (!channel_->Control(kWriteRegister, in, sizeof in, out, sizeof out))
        Lost();
}

bool TCompulab_USB::Exchange(uint8_t outputs, uint8_t reply[8])
{
    // Needs a channel: MachEsJetzt checks channel_ just before calling, which this method does
    // not.
    const uint8_t in[4] = {6, outputs, 0, 0};
    if (channel_->Control(kExchange, in, sizeof in, reply, 8))
        return true;
    Lost();
    return false;
}

void TCompulab_USB::Lost()
{
    // Said once: the board is left alone for the rest of the run.
    channel_.reset();
    qCWarning(lcCompuLabUsb) << Name.c_str() << DeviceName().c_str() << "stopped answering";
    HwWarning(Name, ByLanguage("Die Karte antwortet nicht mehr; sie bleibt bis zum n\u00E4chsten Start unber\u00FChrt.",
                               "The board stopped answering; it is left alone until the next start.",
                               "La carte ne r\u00E9pond plus ; elle n'est plus utilis\u00E9e jusqu'au prochain "
                               "d\u00E9marrage."));
}

void TCompulab_USB::SimStart()
{
    // Cleared first, so a SimStop after a start that returned early does nothing.
    running_ = false;
    channel_.reset();
    // Board number 0 means no board: nothing is opened and the base start is skipped, so running_
    // stays false.
    if (Device() == 0)
        return;
    // Each start sets the board back to the analog selection, so MuxState and the board agree
    // before the first exchange.
    MuxState = kMuxAnalog;
    std::string why;
    channel_ = DeviceChannels().Open(DeviceName(), "", why);
    // A failed open still lets the run go on: the base start runs, and every later call finds no
    // channel.
    if (!channel_) {
        qCWarning(lcCompuLabUsb) << Name.c_str() << DeviceName().c_str() << why.c_str();
        HwWarning(Name, ByLanguage("CompuLAB USB #", "CompuLAB USB #", "CompuLAB USB #") + std::to_string(Device()) +
                            ": " + why);
    }
    TIOInterface::SimStart();
    running_ = true;
    WriteRegister(kMuxRegister, kMuxAnalog);
}

void TCompulab_USB::SimStop()
{
    if (!running_)
        return;
    TIOInterface::SimStop();
    channel_.reset();
    running_ = false;
}

void TCompulab_USB::MachEsJetzt()
{
    if (!channel_ || AnyWaiting())
        return;
    TIOPort& out = *Ports[0];
    TIOPort& din = *Ports[1];
    TIOPort& ain = *Ports[2];
    // The checks repeat after the wait, and the exchange is skipped if the channel or the run has
    // ended during it.
    out.Wait(kExchangeWait);
    if (!channel_ || !Running)
        return;
    uint8_t reply[8] = {};
    // Only the low eight output bits are sent.
    if (!Exchange(uint8_t(out.GetBits16() & 0xFF), reply))
        return;
    // Bit i of reply byte 1 drives digital pin i, but only in a group left digital; an analog
    // group's pins take voltages further down.
    for (int i = 0; i < 8; ++i) {
        const bool analog = i < 4 ? AnalogLow : AnalogHigh;
        if (!analog)
            din.Pins[size_t(i)]->SetBool((reply[1] >> i) & 1);
    }
    // Bytes 2, 3, 5 and 6 are upper bytes; byte 4 holds the nibbles of the first two values (low
    // nibble, then high) and byte 7 those of the last two.
    const Extended v[4] = {Volts(reply[2], reply[4]), Volts(reply[3], uint8_t(reply[4] >> 4)),
                           Volts(reply[5], reply[7]), Volts(reply[6], uint8_t(reply[7] >> 4))};
    // With both groups analog the cycle runs Analog, Low, High, Analog, so each set is refreshed
    // every third step; with neither, MuxState stays analog.
    uint8_t next = MuxState;
    switch (MuxState) {
    case kMuxAnalog:
        for (int i = 0; i < 3; ++i)
            ain.Pins[size_t(i)]->SetValue(v[i]);
        next = AnalogLow ? kMuxLow : AnalogHigh ? kMuxHigh : kMuxAnalog;
        break;
    case kMuxLow:
        for (int i = 0; i < 4; ++i)
            din.Pins[size_t(i)]->SetValue(v[i]);
        next = AnalogHigh ? kMuxHigh : kMuxAnalog;
        break;
    default:
        for (int i = 0; i < 4; ++i)
            din.Pins[size_t(4 + i)]->SetValue(v[i]);
        next = kMuxAnalog;
        break;
    }
    // Written only on a change, so a board with no analog groups gets no register writes after the
    // start.
    if (next != MuxState) {
        MuxState = next;
        WriteRegister(kMuxRegister, next);
    }
}

} // namespace vk
