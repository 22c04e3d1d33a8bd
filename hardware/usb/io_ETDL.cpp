/*
 * Drives ETDL network I/O modules through a library loaded at run time, with every library call
 * made on one shared worker so a silent station never holds the program's step. In each step a
 * port takes the worker's last reading and applies it to its pins. Once its request delay has
 * passed and Prepare agrees, it stores the station, module and any output in atomics, raises its
 * busy flag and asks the worker for an exchange. On the worker, Exchange connects once per run,
 * runs the port's Transfer and lowers the flag. The interfaces start the port, stop the worker and
 * disconnect, and describe the settings dialog rows.
 */
#include "hardware/usb/io_ETDL.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vk {

Q_LOGGING_CATEGORY(lcETDL, "velmarok.driver.etdl")

bool ETDLLoaded = false;
TETDLEntries ETDL;

TVendorLibrary& ETDLLibrary()
{
    using E = TETDLEntries;
    // The function-local static binds each exported name to its entry in ETDL and sets ETDLLoaded
    // when the library loads.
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

// The loaded flag short-circuits repeated loads, so only the first call touches the library.
bool LoadETDLDLL() { return ETDLLoaded || ETDLLibrary().Load(); }
void UnloadETDLDLL()
{
    // No exchange may run into a library on its way out.
    ETDLWorker().StopAll();
    ETDLLibrary().Unload();
}

// Highest byte first, each as a decimal number.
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
        // The last field runs to the end of the text, so "1.2.3.4.5" reads "4.5" there and fails
        // the end check, and "1.2.3" finds no third dot and gives 0.
        size_t to = k < 3 ? text.find('.', from) : text.size();
        if (to == std::string::npos)
            return 0;
        unsigned v = 0;
        const char* b = text.data() + from;
        const char* e = text.data() + to;
        const auto r = std::from_chars(b, e, v);
        // An empty field, a sign or other character, trailing text, or a number above 255 each
        // make the whole address 0.
        if (b == e || r.ec != std::errc() || r.ptr != e || v > 255)
            return 0;
        a = a << 8 | v;
        from = to + 1;
    }
    return a;
}

// ---- ports ------------------------------------------------------------------------

TLibraryWorker& ETDLWorker()
{
    // One worker for all ETDL ports of the process, so their library calls never overlap.
    static TLibraryWorker worker;
    return worker;
}

void TETDLPort::Begin()
{
    // Resets the run state: the link goes back to untried so the worker connects again, and a
    // pending exchange or a reading from the last run is dropped.
    link_.store(kUntried, std::memory_order_release);
    io_.store(false, std::memory_order_release);
    latest_.Clear();
    Connected = false;
    // The worker reads only these atomics, never Address or Module directly.
    address_.store(Address, std::memory_order_relaxed);
    module_.store(uint32_t(Module), std::memory_order_relaxed);
    // The connect goes ahead at once; the first exchange waits for the
    // request delay.
    if (ETDLWorker().Attach(*this))
        Request();
}

int TETDLPort::Exchange(TLibraryWorker& worker)
{
    if (link_.load(std::memory_order_acquire) == kUntried) {
        // A nonzero library status counts as linked without a connect call; otherwise a connect
        // that returns 0 counts as linked.
        const bool linked = ETDL.ETDL_Status() != 0 || ETDL.ETDL_Connect(address_.load()) == 0;
        if (!linked)
            qCWarning(lcETDL) << "no connection to" << IPToText(address_.load()).c_str();
        // Settled once per run: a refused port stays refused until the next Begin.
        link_.store(linked ? kLinked : kRefused, std::memory_order_release);
    }
    // The flag stays up until the exchange is over: the steps meanwhile ask
    // for no other, as the busy flag had them.
    if (io_.load(std::memory_order_acquire)) {
        if (link_.load(std::memory_order_acquire) == kLinked)
            Transfer(worker);
        // Lowered also when the link was refused or Transfer stopped early, so the step can ask
        // again.
        io_.store(false, std::memory_order_release);
    }
    return 0;
}

void TETDLPort::MachEsJetzt()
{
    if (!Running || !Attached())
        return;
    // Readings reach the pins only here, in the step, never from the worker.
    if (latest_.Take(reading_))
        Collect(reading_);
    const TLink link = Link();
    Connected = link == kLinked;
    // Refused: unconnected for the run. An exchange still to run holds the
    // next back, as the busy flag did.
    if (link == kRefused || io_.load(std::memory_order_acquire))
        return;
    // With LastTick 1000 and RequestDelay 250 the next exchange is asked for once the clock
    // reaches 1250.
    const uint32_t now = GetClock().TickCountMs();
    if (now < LastTick + uint32_t(RequestDelay))
        return;
    // The tick moves before Prepare, so an unchanged output still waits a full delay before the
    // next check.
    LastTick = now;
    if (!Prepare())
        return;
    // Fresh copies each time, so a changed station or module reaches the worker's next exchange.
    address_.store(Address, std::memory_order_relaxed);
    module_.store(uint32_t(Module), std::memory_order_relaxed);
    // The flag must be up before Request, or the worker's exchange would skip Transfer.
    io_.store(true, std::memory_order_release);
    Request();
}

TETDL_DINPort::TETDL_DINPort()
{
    Name = "Read Data";
    for (int i = 0; i < 8; ++i)
        AddPin("DATA IN" + std::to_string(i), "DI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

void TETDL_DINPort::Transfer(TLibraryWorker& worker)
{
    uint8_t b = 0;
    const uint32_t a = address_.load(), m = module_.load();
    // The module answers the second read with the inputs as they are now.
    ETDL.ReadDigital(a, 0, m, &b);
    // A pause that returns false ends the exchange without a reading.
    if (!worker.Pause(2))
        return;
    const uint16_t r = ETDL.ReadDigital(a, 0, m, &b);
    worker.Pause(2);
    // Only a successful second read is handed to the step.
    if (r == 0)
        latest_.Put({.Bits = b});
}

void TETDL_DINPort::Collect(const TETDLReading& r) { SetBits16(r.Bits); }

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
    // Inverting the remembered byte makes an output byte left unchanged from the last run differ
    // from Last, so it is sent again.
    Last = uint8_t(~Last);
}

bool TETDL_DOUTPort::Prepare()
{
    // Only the low eight bits are output.
    const uint8_t b = uint8_t(GetBits16() & 0xFF);
    if (b == Last)
        return false;
    // Last is updated in the step when the byte is handed over, not when the worker has written
    // it.
    Last = b;
    wanted_.store(b, std::memory_order_release);
    return true;
}

void TETDL_DOUTPort::Transfer(TLibraryWorker& worker)
{
    const uint8_t b = wanted_.load(std::memory_order_acquire);
    const uint32_t a = address_.load(), m = module_.load();
    // The byte is written twice, with a pause after each write; a stop during a pause ends the
    // loop.
    for (int i = 0; i < 2; ++i) {
        ETDL.WriteDigital(a, 0, m, b);
        if (!worker.Pause(2))
            return;
    }
}

TETDL_AINPort::TETDL_AINPort()
{
    Name = "Read Analog";
    AddPin("Analog IN0", "AI0", 0, 5, false);
    SetInputPort(true);
}

// Both values live in the first pin's driver integers, so a port without pins reads 0.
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

bool TETDL_AINPort::Prepare()
{
    type_.store(uint32_t(Type()), std::memory_order_relaxed);
    channel_.store(uint32_t(Channel()), std::memory_order_relaxed);
    // Always true, so the analog port reads at every request delay.
    return true;
}

void TETDL_AINPort::Transfer(TLibraryWorker& worker)
{
    uint8_t result[8] = {};
    // The first four bytes of the result hold the value as a float, and byte 7 a status shown only
    // in the debug log.
    const uint16_t r = ETDL.ReadAnalog(address_.load(), 0, type_.load(), module_.load(), channel_.load(), result);
    // The pause follows every read, whatever its result.
    worker.Pause(10);
    if (r == 0) {
        float v;
        // Copied byte by byte into the float, in the host's byte order.
        std::memcpy(&v, result, 4);
        latest_.Put({.Value = v});
        qCDebug(lcETDL) << "OK -> I/O-Status=" << Hex4(result[7]).c_str();
    } else {
        qCDebug(lcETDL) << "Busy";
    }
}

void TETDL_AINPort::Collect(const TETDLReading& r)
{
    if (!Pins.empty())
        Pins[0]->SetValue(r.Value);
}

// ---- interfaces -------------------------------------------------------------------

TETDLInterface::TETDLInterface() { HelpContext = 35500; }

TETDLInterface::~TETDLInterface()
{
    // The port leaves the worker before it is destroyed.
    if (!Ports.empty())
        Port().Leave();
}

std::string TETDLInterface::Beschriftung()
{
    // BiboName breaks its text with a carriage return; for the caption "ETDL\rRead DI" becomes
    // "ETDL Read DI".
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
    Connected = false;
    // Starting the tick at the start time makes the first exchange wait one request delay.
    Port().LastTick = GetClock().TickCountMs();
    TIOInterface::SimStart();
    // The worker connects (a station that does not answer holds it, not the
    // start); the first exchange follows the request delay after the start.
    if (CheckLibrary())
        Port().Begin();
}

void TETDLInterface::SimStop()
{
    TIOInterface::SimStop();
    // The first stop ends every ETDL exchange: the connection is the
    // library's, and the disconnect follows. A call still in the library
    // finishes first.
    ETDLWorker().StopAll();
    // Read after StopAll, so no exchange can change the link any more.
    const bool linked = Port().Link() == TETDLPort::kLinked;
    Connected = false;
    Port().Connected = false;
    if (ETDLLoaded && linked)
        ETDLWorker().Locked([] { ETDL.ETDL_Disconnect(); });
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
    // A missing library is reported when the dialog opens; the dialog opens anyway.
    CheckLibrary();
    return TIOInterface::RunConfigDialog();
}

namespace {

// Builds the dialog access for one integer field of the port through a member pointer; a set value
// is truncated to 32 bits.
TSettingAccess PortField(int32_t TETDLPort::*member)
{
    TSettingAccess a;
    a.GetNumber = [member](TIOInterface& i) { return int64_t(static_cast<TETDLInterface&>(i).Port().*member); };
    a.SetNumber = [member](TIOInterface& i, int64_t v) { static_cast<TETDLInterface&>(i).Port().*member = int32_t(v); };
    return a;
}

// Rows in order: caption, IP, Module, the caller's extra rows, an options caption, Request Delay
// and the base-address row.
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
    // Type and Channel go between Module and the options; their setters clamp to 0..255.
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
    // Each component owns exactly one port, the one Port() casts from Ports[0].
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
