/*
 * Reads text lines from a device on a COM port into 1..kUserMaxChannels input pins. Bytes collect
 * into a line until CR or LF, and the line is then split at a one-character separator, its fields
 * going to the pins. The line settings come from the interface's index fields. The DTR and RTS
 * modes and the separator live on the port and travel in the first pin's DriverInts 8..10, written
 * by writeToStream and read back by readFromStream. Lines that overflow the buffer are counted and
 * dropped whole.
 */
#include "hardware/serial/IO_UserInterface.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcUserItf, "velmarok.driver.userinterface")

namespace {

// The separator as the byte the device sends; none given: "\".
std::string SeparatorBytes(const std::string& separator)
{
    // Converted to a single cp1252 byte: "ab" keeps "a", and an empty text gives "\".
    std::string b = Utf8ToCp1252(separator);
    if (b.empty())
        return "\\";
    b.resize(1);
    return b;
}

// Reads and writes an int member of the port reached through Channels(), for the settings table.
TSettingAccess PortNumber(int32_t TUserInterfacePort::*member)
{
    TSettingAccess a;
    a.GetNumber = [member](TIOInterface& i) {
        return int64_t(static_cast<TUserInterface&>(i).Channels().*member);
    };
    a.SetNumber = [member](TIOInterface& i, int64_t v) {
        static_cast<TUserInterface&>(i).Channels().*member = int32_t(v);
    };
    return a;
}

} // namespace

TUserInterfacePort::TUserInterfacePort()
{
    Name = Translate("Kan\u00E4le");
    SetChannelCount(1);
}

void TUserInterfacePort::SetChannelCount(int n)
{
    // 0 gives one channel, and a count above the maximum gives the maximum. The old pins are freed
    // first.
    n = std::clamp(n, 1, kUserMaxChannels);
    FreePins();
    for (int k = 1; k <= n; ++k)
        AddPin(Translate("Kanal") + " " + std::to_string(k), "CH" + std::to_string(k), 0, 5, false);
    SetInputPort(true);
}

void TUserInterfacePort::SimStart()
{
    line_.Clear();
    DroppedLines = 0;
    TIOPort::SimStart();
    if (!PortOpen(Comm))
        return;
    try {
        // Mode 1 raises the line, mode 2 lowers it, and 0 leaves it alone. A failure is only
        // logged and the run goes on.
        if (DTRMode == 1 || DTRMode == 2)
            Comm->SetDTR(DTRMode == 1);
        if (RTSMode == 1 || RTSMode == 2)
            Comm->SetRTS(RTSMode == 1);
    } catch (const ECommError& e) {
        qCWarning(lcUserItf) << e.what();
    }
    Comm->PurgeIn();
}

void TUserInterfacePort::EndOfLine()
{
    // An overflowed line is dropped whole. An empty line, such as the LF after a CR, changes no
    // pin.
    if (line_.Overflowed()) {
        ++DroppedLines;
        qCWarning(lcUserItf) << "line longer than" << TDeviceLine::Capacity << "characters dropped";
    } else if (!line_.Empty()) {
        const std::string sep = SeparatorBytes(Separator);
        SetPinsFromFields(*this, line_.View(), sep);
    }
    line_.Clear();
}

void TUserInterfacePort::MachEsJetzt()
{
    if (!PortOpen(Comm))
        return;
    char chunk[256];
    int taken = 0;
    // At most kUserMaxReadPerStep bytes per step; the rest is read in the next step.
    while (taken < kUserMaxReadPerStep && Comm->InQueCount() > 0) {
        const int got = Comm->Read(chunk, std::min<int>(int(sizeof chunk), kUserMaxReadPerStep - taken));
        if (got <= 0)
            break;
        taken += got;
        for (int i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '\r' || c == '\n')
                EndOfLine();
            else
                line_.Append(c);
        }
    }
    // Each step renews the pins' time stamps, and a filtered pin takes its
    // value into its history again.
    for (auto& p : Pins)
        p->SetValue(p->GetValue());
}

TUserInterface::TUserInterface()
{
    Name = "User Interface";
    Ports.push_back(std::make_unique<TUserInterfacePort>());
    // The port is input only.
    OutputPinCount = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TUserInterface::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    // Keeps a stored index inside its list: 9 with 8 entries gives 7, and -1 gives 0.
    auto pick = [](int32_t i, size_t count) { return std::clamp(int(i), 0, int(count) - 1); };
    c->SetBaudRate(TBaudRate(pick(BaudIndex, SerialBaudRateList().size())));
    c->SetDatabits(TDataBits(pick(DataBitsIndex, SerialDataBitsList().size())));
    c->SetParity(TParity(pick(ParityIndex, SerialParityList().size())));
    c->SetStopbits(TStopBits(pick(StopBitsIndex, SerialStopBitsList().size())));
    c->SetMultimeter(false);
    c->SetBisteGDM(false);
}

void TUserInterface::writeToStream(TStream& s, TWriter& w)
{
    TUserInterfacePort& p = Channels();
    // An empty separator is saved as "\".
    if (p.Separator.empty())
        p.Separator = "\\";
    // The separator and the line modes travel in the first pin.
    if (TPin* first = p.Pin(0)) {
        // Saved as the byte's value 0..255; the cast keeps bytes above 127 from turning negative.
        first->DriverInts[8] = uint8_t(SeparatorBytes(p.Separator)[0]);
        first->DriverInts[9] = p.DTRMode;
        first->DriverInts[10] = p.RTSMode;
    }
    TSerialInterface::writeToStream(s, w);
}

void TUserInterface::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    CopyAddressToPorts();
    TUserInterfacePort& p = Channels();
    // A loaded count of 0 becomes one pin and too many become the maximum, so Pin(0) below exists.
    if (p.PinCount() == 0 || p.PinCount() > kUserMaxChannels)
        p.SetChannelCount(p.PinCount());
    BuildPinList();
    const TPin& first = *p.Pin(0);
    const int32_t code = first.DriverInts[8];
    // 0 or a value outside 1..255 falls back to "\"; otherwise the byte is turned back into UTF-8.
    p.Separator = code > 0 && code < 256 ? Cp1252ToUtf8(std::string(1, char(code))) : std::string("\\");
    // Modes outside 0..2 are pinned to the nearest one.
    p.DTRMode = std::clamp(first.DriverInts[9], 0, 2);
    p.RTSMode = std::clamp(first.DriverInts[10], 0, 2);
}

const TSettingsTable& TUserInterface::Settings() const
{
    // Turns a list function into the callback a choice row asks for.
    auto list = [](const std::vector<std::string>& (*items)()) {
        return [items](TIOInterface&) { return items(); };
    };
    const std::vector<TDriverText> lineModes{"---", "HIGH", "LOW"};
    TSettingAccess separator;
    separator.GetText = [](TIOInterface& i) { return static_cast<TUserInterface&>(i).Channels().Separator; };
    separator.SetText = [](TIOInterface& i, const std::string& v) {
        static_cast<TUserInterface&>(i).Channels().Separator = v;
    };
    // Built on the first call only; later calls return the same table.
    static const TSettingsTable table{
        {SerialComRow(),
         {.Kind = TSettingKind::Caption, .Id = "Parameter", .Label = TDriverText::Word(HwTranslate, "Parameter")},
         {.Kind = TSettingKind::Choice, .Id = "Baud", .Label = "Baud", .Access = Field(&TUserInterface::BaudIndex),
          .Default = 6, .Width = 90, .ChoiceList = list(SerialBaudRateList)},
         {.Kind = TSettingKind::Choice, .Id = "Data", .Label = "Data",
          .Access = Field(&TUserInterface::DataBitsIndex), .Default = 4, .Width = 90,
          .ChoiceList = list(SerialDataBitsList)},
         {.Kind = TSettingKind::Choice, .Id = "Parity", .Label = "Parity",
          .Access = Field(&TUserInterface::ParityIndex), .Width = 90, .ChoiceList = list(SerialParityList)},
         {.Kind = TSettingKind::Choice, .Id = "Stop", .Label = "Stop",
          .Access = Field(&TUserInterface::StopBitsIndex), .Width = 90, .ChoiceList = list(SerialStopBitsList)},
         {.Kind = TSettingKind::Caption, .Id = "ChannelsCaption", .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le")},
         {.Kind = TSettingKind::Integer,
          .Id = "Channels",
          .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le"),
          .Access = Number<TUserInterface>(
              [](TUserInterface& d) { return int64_t(d.Channels().PinCount()); },
              [](TUserInterface& d, int64_t n) { d.Channels().SetChannelCount(int(n)); }),
          .Min = 1,
          .Max = kUserMaxChannels,
          .Default = 1,
          .Width = 90},
         {.Kind = TSettingKind::Text, .Id = "Separator", .Label = "ASCII-Separator", .Access = separator,
          .DefaultText = "\\", .Width = 90, .MaxLength = 1},
         {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(HwTranslate, "Optionen")},
         {.Kind = TSettingKind::Choice, .Id = "DTR", .Label = "Set DTR",
          .Access = PortNumber(&TUserInterfacePort::DTRMode), .Width = 180, .Choices = lineModes},
         {.Kind = TSettingKind::Choice, .Id = "RTS", .Label = "Set RTS",
          .Access = PortNumber(&TUserInterfacePort::RTSMode), .Width = 180, .Choices = lineModes}},
        {{"COM"}, {"Baud"}, {"Data"}, {"Stop"}, {"Parity"}}};
    return table;
}

} // namespace vk
