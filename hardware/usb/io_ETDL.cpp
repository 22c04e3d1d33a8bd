#include "hardware/usb/io_ETDL.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vk {

Q_LOGGING_CATEGORY(lcETDL, "velmarok.driver.etdl")

bool ETDLLoaded = false;
TETDLEntries ETDL;
bool TETDLPort::Busy = false;

TVendorLibrary& ETDLLibrary()
{
    using E = TETDLEntries;
    static TVendorBinding<E> lib("ETDL.dll", ETDL, ETDLLoaded,
                                 {
                                     {"ETDL_Connect", &E::ETDL_Connect},
                                     {"ETDL_Disconnect", &E::ETDL_Disconnect},
                                     {"ReadDigital", &E::ReadDigital},
                                     {"WriteDigital", &E::WriteDigital},
                                     {"ETDL_Status", &E::ETDL_Status},
                                     {"ReadAnalog", &E::ReadAnalog},
                                 });
    return lib;
}

bool LoadETDLDLL() { return ETDLLoaded || ETDLLibrary().Load(); }
void UnloadETDLDLL() { ETDLLibrary().Unload(); }

std::string IPToText(uint32_t a)
{
    return std::to_string(a >> 24 & 255) + "." + std::to_string(a >> 16 & 255) + "." + std::to_string(a >> 8 & 255) +
           "." + std::to_string(a & 255);
}

uint32_t TextToIP(const std::string& text)
{
    uint32_t a = 0;
    size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        size_t to = k < 3 ? text.find('.', from) : text.size();
        if (to == std::string::npos)
            return 0;
        unsigned v = 0;
        const char* b = text.data() + from;
        const char* e = text.data() + to;
        const auto r = std::from_chars(b, e, v);
        if (b == e || r.ec != std::errc() || r.ptr != e || v > 255)
            return 0;
        a = a << 8 | v;
        from = to + 1;
    }
    return a;
}

// ---- ports ------------------------------------------------------------------------

void TETDLPort::MachEsJetzt()
{
    if (!Connected || !Running || Busy || !ETDLLoaded)
        return;
    const uint32_t now = GetClock().TickCountMs();
    if (now < LastTick + uint32_t(RequestDelay))
        return;
    LastTick = now;
    Busy = true;
    Exchange();
    Busy = false;
}

TETDL_DINPort::TETDL_DINPort()
{
    Name = "Read Data";
    for (int i = 0; i < 8; ++i)
        AddPin("DATA IN" + std::to_string(i), "DI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

void TETDL_DINPort::Exchange()
{
    uint8_t b = 0;
    // The module answers the second read with the inputs as they are now.
    ETDL.ReadDigital(Address, 0, uint32_t(Module), &b);
    Wait(2);
    const uint16_t r = ETDL.ReadDigital(Address, 0, uint32_t(Module), &b);
    Wait(2);
    if (r == 0)
        SetBits16(b);
}

TETDL_DOUTPort::TETDL_DOUTPort()
{
    Name = "Write Data";
    for (int i = 0; i < 8; ++i)
        AddPin("DATA OUT" + std::to_string(i), "DO" + std::to_string(i), 0, 5, false);
    SetInputPort(false);
}

void TETDL_DOUTPort::SimStart()
{
    TETDLPort::SimStart();
    Last = uint8_t(~Last);
}

void TETDL_DOUTPort::Exchange()
{
    const uint8_t b = uint8_t(GetBits16() & 0xFF);
    if (b == Last)
        return;
    Last = b;
    for (int i = 0; i < 2; ++i) {
        ETDL.WriteDigital(Address, 0, uint32_t(Module), b);
        Wait(2);
    }
}

TETDL_AINPort::TETDL_AINPort()
{
    Name = "Read Analog";
    AddPin("Analog IN0", "AI0", 0, 5, false);
    SetInputPort(true);
}

int32_t TETDL_AINPort::Type() const { return Pins.empty() ? 0 : Pins[0]->DriverInts[kETDLTypeSlot]; }
int32_t TETDL_AINPort::Channel() const { return Pins.empty() ? 0 : Pins[0]->DriverInts[kETDLChannelSlot]; }
void TETDL_AINPort::SetType(int32_t t)
{
    if (!Pins.empty())
        Pins[0]->DriverInts[kETDLTypeSlot] = std::clamp(t, 0, 255);
}
void TETDL_AINPort::SetChannel(int32_t c)
{
    if (!Pins.empty())
        Pins[0]->DriverInts[kETDLChannelSlot] = std::clamp(c, 0, 255);
}

void TETDL_AINPort::SimStart()
{
    TETDLPort::SimStart();
    Busy = false;
}

void TETDL_AINPort::Exchange()
{
    uint8_t result[8] = {};
    const uint16_t r =
        ETDL.ReadAnalog(Address, 0, uint32_t(Type()), uint32_t(Module), uint32_t(Channel()), result);
    Wait(10);
    if (r == 0 && !Pins.empty()) {
        float v;
        std::memcpy(&v, result, 4);
        Pins[0]->SetValue(v);
        qCDebug(lcETDL) << "OK -> I/O-Status=" << Hex4(result[7]).c_str();
    } else {
        qCDebug(lcETDL) << "Busy";
    }
}

// ---- interfaces -------------------------------------------------------------------

TETDLInterface::TETDLInterface() { HelpContext = 35500; }

std::string TETDLInterface::Beschriftung()
{
    std::string s = BiboName();
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

bool TETDLInterface::CheckLibrary()
{
    if (LoadETDLDLL())
        return true;
    qCWarning(lcETDL) << "library missing:" << ETDLLibrary().ErrorText().c_str();
    ShowDriverMissing("ETDL");
    return false;
}

void TETDLInterface::SimStart()
{
    if (!Connected && CheckLibrary()) {
        Connected = ETDL.ETDL_Status() != 0 || ETDL.ETDL_Connect(Port().Address) == 0;
        if (!Connected)
            qCWarning(lcETDL) << "no connection to" << IPToText(Port().Address).c_str();
    }
    Port().Connected = Connected;
    // No pause after connecting: the start tick holds the first exchange back
    // by the request delay anyway, through the step gap, and a sleep here would
    // only freeze the user interface.
    Port().LastTick = GetClock().TickCountMs();
    TIOInterface::SimStart();
}

void TETDLInterface::SimStop()
{
    TIOInterface::SimStop();
    // No pause per port before the disconnect: an exchange runs whole inside
    // a step on this thread, so none is under way when the run stops.
    if (ETDLLoaded && Connected) {
        Connected = false;
        Port().Connected = false;
        ETDL.ETDL_Disconnect();
    }
}

void TETDLInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TETDLInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BuildPinList();
}

int TETDLInterface::RunConfigDialog()
{
    CheckLibrary();
    return TIOInterface::RunConfigDialog();
}

namespace {

TSettingAccess PortField(int32_t TETDLPort::*member)
{
    TSettingAccess a;
    a.GetNumber = [member](TIOInterface& i) { return int64_t(static_cast<TETDLInterface&>(i).Port().*member); };
    a.SetNumber = [member](TIOInterface& i, int64_t v) { static_cast<TETDLInterface&>(i).Port().*member = int32_t(v); };
    return a;
}

std::vector<TSettingRow> CommonRows(std::vector<TSettingRow> extra)
{
    TSettingAccess ip;
    ip.GetText = [](TIOInterface& i) { return IPToText(static_cast<TETDLInterface&>(i).Port().Address); };
    ip.SetText = [](TIOInterface& i, const std::string& t) {
        static_cast<TETDLInterface&>(i).Port().Address = TextToIP(t);
    };
    std::vector<TSettingRow> rows{
        {.Kind = TSettingKind::Caption, .Id = "Caption", .Label = "ETDL"},
        {.Kind = TSettingKind::Text, .Id = "IP", .Label = "IP", .Access = ip, .Width = 120, .MaxLength = 15},
        {.Kind = TSettingKind::Integer, .Id = "Module", .Label = "Module", .Access = PortField(&TETDLPort::Module),
         .Min = 0, .Max = 255, .Editor = TSettingEditor::Spin, .Width = 120}};
    for (TSettingRow& r : extra)
        rows.push_back(std::move(r));
    rows.push_back({.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(HwTranslate, "Optionen")});
    rows.push_back({.Kind = TSettingKind::Integer, .Id = "RequestDelay", .Label = "Request Delay [ms] ",
                    .Access = PortField(&TETDLPort::RequestDelay), .Min = 0, .Max = 5300,
                    .Editor = TSettingEditor::Spin, .Width = 120});
    rows.push_back(BaseAddressIniRow());
    return rows;
}

} // namespace

const TSettingsTable& TETDLInterface::Settings() const
{
    static const TSettingsTable table{CommonRows({}), {{"IP"}, {"Module"}, {"RequestDelay"}}};
    return table;
}

const TSettingsTable& TETDL_ReadAI::Settings() const
{
    static const TSettingsTable table{
        CommonRows({{.Kind = TSettingKind::Integer,
                     .Id = "Type",
                     .Label = "Type",
                     .Access = Number<TETDL_ReadAI>([](TETDL_ReadAI& a) { return int64_t(a.Analog().Type()); },
                                                    [](TETDL_ReadAI& a, int64_t v) { a.Analog().SetType(int32_t(v)); }),
                     .Min = 0,
                     .Max = 255,
                     .Editor = TSettingEditor::Spin,
                     .Width = 120},
                    {.Kind = TSettingKind::Integer,
                     .Id = "Channel",
                     .Label = "Channel",
                     .Access = Number<TETDL_ReadAI>(
                         [](TETDL_ReadAI& a) { return int64_t(a.Analog().Channel()); },
                         [](TETDL_ReadAI& a, int64_t v) { a.Analog().SetChannel(int32_t(v)); }),
                     .Min = 0,
                     .Max = 255,
                     .Editor = TSettingEditor::Spin,
                     .Width = 120}}),
        {{"IP"}, {"Module"}, {"RequestDelay"}}};
    return table;
}

TETDL_ReadDI::TETDL_ReadDI()
{
    Name = "ETDL - Read Digital Inputs";
    Ports.push_back(std::make_unique<TETDL_DINPort>());
    BuildPinList();
}

TETDL_WriteDO::TETDL_WriteDO()
{
    Name = "ETDL - Write Digital Outputs";
    Ports.push_back(std::make_unique<TETDL_DOUTPort>());
    BuildPinList();
}

TETDL_ReadAI::TETDL_ReadAI()
{
    Name = "ETDL - Read Analog Inputs";
    Ports.push_back(std::make_unique<TETDL_AINPort>());
    BuildPinList();
}

} // namespace vk
