/*
 * Drives Quancom cards through the QLIB library: one component for the eight-channel relay and
 * opto USB cards, and several function components that each make one QLIB call per step. A step
 * (MachEsJetzt) only hands an order or a wanted value to the shared QlibWorker. The worker's
 * Exchange makes the library call and stores any result in a latest-value slot, and a later step
 * copies that result onto the pins. SimStart opens the card under the worker's lock and then
 * attaches the port; SimStop stops the worker before the card is closed. Settings tables describe
 * both the configuration page rows and the fields written to the stream.
 */
#include "hardware/usb/io_Quancom.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_QLIB.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcQuancom, "velmarok.driver.quancom")

namespace {

// Types 0 and 1 (USBREL8, USBREL8LC) are relay cards; 2 and 3 are opto-input cards.
bool IsRelayCard(int t) { return t == 0 || t == 1; }

// NaN becomes 0; any other value is clamped to lo..hi and then rounded in the current rounding
// mode, which by default breaks ties to even: 2.5 gives 2, 3.6 gives 4, and 1e12 with hi
// 2147483647 gives 2147483647.
double RoundClamped(Extended v, double lo, double hi)
{
    const double d = std::isnan(double(v)) ? 0.0 : std::clamp(double(v), lo, hi);
    return std::nearbyint(d);
}

TSettingRow Caption(TDriverText label, const char* id)
{
    return {.Kind = TSettingKind::Caption, .Id = id, .Label = std::move(label)};
}

// One entry for each id 0..255, so an entry's index is the id stored in CardTypeId.
std::vector<std::string> CardTypeItems(TIOInterface&)
{
    std::vector<std::string> items;
    items.reserve(256);
    for (int n = 0; n < 256; ++n)
        items.push_back(std::to_string(n) + " = " + QLIBCardTypeName(n));
    return items;
}

// Sixteen entries, matching the 0..15 range of the hidden Device row.
std::vector<std::string> DeviceItems(TIOInterface&)
{
    std::vector<std::string> items;
    for (int n = 0; n < 16; ++n)
        items.push_back("Device #" + std::to_string(n));
    return items;
}

// Turns a pointer to a TQuancomPort member into a getter and setter, so the Channel and Mode rows
// share one access; the setter truncates the value to int32_t.
TSettingAccess PortNumber(int32_t TQuancomPort::*member)
{
    TSettingAccess a;
    a.GetNumber = [member](TIOInterface& i) { return int64_t(static_cast<TQuancomInterface&>(i).Port().*member); };
    a.SetNumber = [member](TIOInterface& i, int64_t v) {
        static_cast<TQuancomInterface&>(i).Port().*member = int32_t(v);
    };
    return a;
}

// The rows of a QLIB component: with functions, channel and mode, or (the
// special command) only the card.
TSettingsTable QlibTable(std::vector<TDriverText> functions, bool withIo)
{
    std::vector<TSettingRow> rows{Caption("QUANCOM QLIB", "Caption")};
    TSettingAccess fn;
    fn.GetNumber = [](TIOInterface& i) { return int64_t(static_cast<TQuancomInterface&>(i).Port().Function); };
    // The setter goes through SetFunction so the port rebuilds its pins for the new width; the
    // getter reads the port directly.
    fn.SetNumber = [](TIOInterface& i, int64_t v) { static_cast<TQuancomInterface&>(i).SetFunction(int(v)); };
    if (withIo)
        rows.push_back({.Kind = TSettingKind::Choice, .Id = "Function",
                        .Label = TDriverText::Word(HwTranslate, "Funktion"), .Access = fn, .Width = 200,
                        .Choices = std::move(functions)});
    rows.push_back(Caption(TDriverText::Word(HwTranslate, "Parameter", " (QLIB)"), "ParameterCaption"));
    rows.push_back({.Kind = TSettingKind::Choice, .Id = "CardID", .Label = "CardID",
                    .Access = Field(&TQuancomInterface::CardTypeId), .Width = 200, .ChoiceList = CardTypeItems});
    rows.push_back({.Kind = TSettingKind::Choice, .Id = "DevNo", .Label = "DevNo",
                    .Access = Field(&TQuancomInterface::DeviceNumber), .Width = 200, .ChoiceList = DeviceItems});
    // A hidden row that reads and writes the same DeviceNumber as DevNo under the ini key
    // "Device", limited to 0..15.
    rows.push_back({.Kind = TSettingKind::Hex, .Id = "Device", .Access = Field(&TQuancomInterface::DeviceNumber),
                    .IniKey = "Device", .Min = 0, .Max = 15, .OnPage = false});
    // The stream keeps the function even where the page has no row for it.
    if (!withIo)
        rows.push_back({.Kind = TSettingKind::Integer, .Id = "Function", .Access = fn, .Max = 255, .OnPage = false});
    // Stream order is CardID, DevNo, Function, followed by Channel and Mode only for components
    // with I/O rows.
    std::vector<TStreamField> stream{{"CardID"}, {"DevNo"}, {"Function"}};
    if (withIo) {
        for (const char* id : {"Channel", "Mode"})
            rows.push_back({.Kind = TSettingKind::Integer, .Id = id, .Label = id,
                            .Access = PortNumber(id[0] == 'C' ? &TQuancomPort::Channel : &TQuancomPort::Mode),
                            .Min = 0, .Max = 255, .Editor = TSettingEditor::Spin, .Width = 50});
        rows.push_back(Caption(TDriverText::Word(HwTranslate, "Optionen"), "OptionsCaption"));
        stream.push_back({"Channel"});
        stream.push_back({"Mode"});
    }
    return TSettingsTable{std::move(rows), std::move(stream)};
}

// A null clock never gives an edge; otherwise the pin must report a change and now be low, so a
// rising change yields false.
bool FallingClock(TPin* clk) { return clk && clk->TakeChanged() && !clk->IsHigh(); }

} // namespace

// ---- USB relay and opto cards -------------------------------------------------------

TLibraryWorker& QlibWorker()
{
    // A function-local static, built on first use and shared by the relay card component and every
    // QLIB function component.
    static TLibraryWorker worker;
    return worker;
}

TQuancom_USBREL8_DOutPort::TQuancom_USBREL8_DOutPort() { SetCardType(0); }

// Rebuilds all eight pins for the type. Relay cards get output pins R1..R8; opto cards get input
// pins IN1..IN8.
void TQuancom_USBREL8_DOutPort::SetCardType(int t)
{
    CardType = uint8_t(t);
    FreePins();
    const bool relays = IsRelayCard(t);
    Name = relays ? HwTranslate("Relais") : "Opto IN";
    for (int n = 1; n <= 8; ++n)
        AddPin(relays ? HwTranslate("Relais") + std::to_string(n) : "Opto IN" + std::to_string(n),
               (relays ? "R" : "IN") + std::to_string(n), 0, 5, false);
    SetInputPort(!relays);
}

// Drops any reading left from an earlier run and starts written_ from Last, so Reset after the run
// compares against the last known card state. The port is attached only when the card opened.
void TQuancom_USBREL8_DOutPort::Begin()
{
    latest_.Clear();
    written_.store(Last, std::memory_order_relaxed);
    if (Handle != 0)
        QlibWorker().Attach(*this);
}

// Relay cards hand over only a changed bit pattern and request an exchange only then. Opto cards
// apply the newest reading, if any, and request a read every step.
void TQuancom_USBREL8_DOutPort::MachEsJetzt()
{
    if (Handle == 0 || !QlibLoaded || !Attached())
        return;
    if (IsRelayCard(CardType)) {
        const uint16_t v = GetBits16();
        // Last survives between runs, so relays that are still all off at a start produce no
        // write.
        if (v == Last)
            return;
        Last = v;
        wanted_.store(v, std::memory_order_release);
    } else if (latest_.Take(reading_)) {
        SetBits16(reading_);
    }
    Request();
}

// Runs on the worker. A relay card writes the wanted bits to channel 0 and records them in
// written_. An opto card reads eight inputs from channel 0 into latest_. Either way it returns
// kQuancomWait.
int TQuancom_USBREL8_DOutPort::Exchange(TLibraryWorker&)
{
    if (IsRelayCard(CardType)) {
        const uint16_t v = wanted_.load(std::memory_order_acquire);
        Qlib.QAPIExtWriteDO8(Handle, 0, v, 0);
        written_.store(v, std::memory_order_release);
    } else {
        latest_.Put(uint16_t(Qlib.QAPIExtReadDI8(Handle, 0, 0)));
    }
    return kQuancomWait;
}

// With no open card nothing happens. During a run the reset pins go to the worker through
// MachEsJetzt. Otherwise the write happens directly, under the worker's lock, and only for a relay
// card whose state differs from written_.
void TQuancom_USBREL8_DOutPort::Reset()
{
    if (Handle == 0)
        return;
    TIOPort::Reset();
    if (Attached()) {
        MachEsJetzt();
        return;
    }
    // After the run: what the card holds, as the run last wrote it.
    const uint16_t v = GetBits16();
    if (!QlibLoaded || !IsRelayCard(CardType) || v == written_.load(std::memory_order_acquire))
        return;
    QlibWorker().Locked([&] { Qlib.QAPIExtWriteDO8(Handle, 0, v, 0); });
    written_.store(v, std::memory_order_relaxed);
    Last = v;
}

TQuancom_USBREL8::TQuancom_USBREL8()
{
    // The result of the load attempt is ignored here; EnsureLibrary checks it again when it
    // matters.
    LoadQLIB32DLL();
    Name = "Quancom";
    HelpContext = 37000;
    Ports.push_back(std::make_unique<TQuancom_USBREL8_DOutPort>());
    SetCardType(0);
    // BaseAddress holds the card number 0..3 offered by the Card row.
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

// Leave is called while Ports still holds the port, before the base class destroys it.
TQuancom_USBREL8::~TQuancom_USBREL8() { Port().Leave(); }

// Maps type 0..3 to the QLIB ids 64, 67, 65, 68; any other type falls back to 64.
uint32_t TQuancom_USBREL8::CardTypeId(int t)
{
    static const uint32_t ids[] = {64, 67, 65, 68};
    return t >= 0 && t < 4 ? ids[t] : 64;
}

void TQuancom_USBREL8::SetCardType(int t)
{
    // Out-of-range types are clamped, so 7 becomes 3 and -1 becomes 0; the port's pins and then
    // the pin list are rebuilt.
    cardType_ = std::clamp(t, 0, 3);
    Port().SetCardType(cardType_);
    BuildPinList();
}

// Returns true once the library is loaded; otherwise it logs the loader's error and shows the
// missing-driver notice.
bool TQuancom_USBREL8::EnsureLibrary()
{
    if (LoadQLIB32DLL())
        return true;
    qCWarning(lcQuancom) << "library missing:" << QlibLibrary().ErrorText().c_str();
    ShowDriverMissing("Quancom");
    return false;
}

void TQuancom_USBREL8::SimStart()
{
    // Starting from 0 means a missing library or a failed open leaves the port without a card.
    Handle = 0;
    if (EnsureLibrary()) {
        Handle = QlibWorker().Locked([this] { return Qlib.QAPIExtOpenCard(CardTypeId(cardType_), uint32_t(BaseAddress)); });
        if (Handle == 0)
            qCWarning(lcQuancom) << "card" << BaseAddress << "of type" << cardType_ << "not found";
    }
    // The port needs the handle before Begin, because Begin attaches it only when the handle is
    // non-zero.
    Port().Handle = Handle;
    TIOInterface::SimStart();
    Port().Begin();
}

void TQuancom_USBREL8::SimStop()
{
    // The first stop ends every QLIB exchange (a call still in the library
    // finishes); then the relays go off before the card is closed.
    QlibWorker().StopAll();
    // Runs while Handle is still set, since the port's Reset returns at once when its handle is 0.
    TIOInterface::Reset();
    TIOInterface::SimStop();
    if (QlibLoaded && Handle != 0)
        QlibWorker().Locked([this] { Qlib.QAPIExtCloseCard(Handle); });
    Handle = 0;
    Port().Handle = 0;
}

int TQuancom_USBREL8::RunConfigDialog()
{
    // Trying the load first makes a missing library show its notice before the dialog opens.
    EnsureLibrary();
    return TIOInterface::RunConfigDialog();
}

const TSettingsTable& TQuancom_USBREL8::Settings() const
{
    // Card and the hidden Device row both bind BaseAddress (0..3). Type goes through SetCardType
    // so the pins follow the choice, and a choice's index is the type number.
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Choice,
          .Id = "Card",
          .Label = TDriverText::Word(HwTranslate, "Karte"),
          .Access = Field(&TQuancom_USBREL8::BaseAddress),
          .Width = 120,
          .ChoiceList =
              [](TIOInterface&) {
                  std::vector<std::string> items;
                  for (int n = 0; n < 4; ++n)
                      items.push_back(HwTranslate("Karte") + " #" + std::to_string(n));
                  return items;
              }},
         {.Kind = TSettingKind::Choice,
          .Id = "Type",
          .Label = TDriverText::Word(HwTranslate, "Typ"),
          .Access = Number<TQuancom_USBREL8>([](TQuancom_USBREL8& q) { return int64_t(q.CardType()); },
                                             [](TQuancom_USBREL8& q, int64_t v) { q.SetCardType(int(v)); }),
          .Width = 120,
          .Choices = {"USBREL8", "USBREL8LC", "USBOPTO8", "USBOPTO8LC"}},
         {.Kind = TSettingKind::Hex, .Id = "Device", .Access = Field(&TQuancom_USBREL8::BaseAddress),
          .IniKey = "Device", .Min = 0, .Max = 3, .OnPage = false}}};
    return table;
}

void TQuancom_USBREL8::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor gets this component's ports.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TQuancom_USBREL8::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // Applied settings may change the address and type, so the address is copied to the ports and
    // the pins are rebuilt.
    CopyAddressToPorts();
    BuildPinList();
}

void TQuancom_USBREL8::writeToStream(TStream& s, TWriter& w)
{
    // The card type travels in the address field's high byte.
    const int32_t card = BaseAddress;
    // Card 2 of type 3 is written as 2 + 256 * 3 = 770; the card number alone is restored right
    // after.
    BaseAddress = (card & 0xFF) + 256 * cardType_;
    TIOInterface::writeToStream(s, w);
    BaseAddress = card;
}

void TQuancom_USBREL8::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    const int32_t field = BaseAddress;
    // 770 gives type 770 >> 8 = 3 and card 2. A field with no high byte gives type 0, and a high
    // byte above 3 is clamped to 3.
    SetCardType((field >> 8) & 0xFF);
    BaseAddress = field & 0xFF;
    CopyAddressToPorts();
}

// ---- QLIB function components -------------------------------------------------------

void TQuancomPort::Order(const TQlibOrder& order)
{
    // A pending order that the worker has not yet taken is replaced by the new one.
    order_.Put(order);
    Request();
}

void TQuancomPort::TakeReading()
{
    // Collect runs only when a new reading has arrived since the last take.
    if (latest_.Take(reading_))
        Collect(reading_);
}

// Runs on the worker. With no pending order or no card it returns 0; otherwise it makes the call
// and returns the order's Rest (kQuancomWait by default, 0 for special jobs).
int TQuancomPort::Exchange(TLibraryWorker&)
{
    TQlibOrder o;
    if (!order_.Take(o) || Handle == 0)
        return 0;
    Transfer(o);
    return o.Rest;
}

TQuancomInterface::~TQuancomInterface()
{
    // Ports is empty until a derived constructor adds the port.
    if (!Ports.empty())
        Port().Leave();
}

void TQuancomInterface::MachEsJetzt()
{
    if (Ports.empty())
        return;
    // The reading is applied before the port builds its next order, so values read reach the pins
    // at least a step after they were ordered.
    Port().TakeReading();
    Port().MachEsJetzt();
}

TQuancomInterface::TQuancomInterface()
{
    LoadQLIB32DLL();
    Name = "QLIB";
    HelpContext = 36014;
}

bool TQuancomInterface::EnsureLibrary()
{
    if (LoadQLIB32DLL())
        return true;
    qCWarning(lcQuancom) << "library missing:" << QlibLibrary().ErrorText().c_str();
    ShowDriverMissing("QLIB");
    return false;
}

void TQuancomInterface::SetFunction(int f)
{
    // The function is stored as uint8_t. Only the digital ports rebuild pins in SetWidth; the
    // other ports keep their fixed pins.
    Port().Function = uint8_t(f);
    Port().SetWidth(f);
    BuildPinList();
}

void TQuancomInterface::SimStart()
{
    Handle = 0;
    if (EnsureLibrary()) {
        Handle = QlibWorker().Locked(
            [this] { return Qlib.QAPIExtOpenCard(uint32_t(CardTypeId), uint32_t(DeviceNumber)); });
        if (Handle == 0)
            qCWarning(lcQuancom) << Name.c_str() << "card type" << CardTypeId << "device" << DeviceNumber
                                 << "not opened";
    }
    Port().Handle = Handle;
    TIOInterface::SimStart();
    // Unlike the relay card, the port is attached here, after the base start, and only with an
    // open card.
    if (Handle != 0)
        QlibWorker().Attach(Port());
}

void TQuancomInterface::SimStop()
{
    TIOInterface::SimStop();
    // The first stop ends every QLIB exchange; a call still in the library
    // finishes before the card is closed.
    QlibWorker().StopAll();
    if (QlibLoaded && Handle != 0)
        QlibWorker().Locked([this] { Qlib.QAPIExtCloseCard(Handle); });
    Handle = 0;
    Port().Handle = 0;
}

void TQuancomInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

int TQuancomInterface::RunConfigDialog()
{
    EnsureLibrary();
    return TIOInterface::RunConfigDialog();
}

namespace {
int Width(int function)
{
    // Functions 0..4 give 1, 8, 16, 32 or 64 lines; for example function 2 gives 16 pins. Any
    // other value gives 0, leaving no pins.
    static const int widths[] = {1, 8, 16, 32, 64};
    return function >= 0 && function < 5 ? widths[function] : 0;
}
} // namespace

void TQuancom_DINPort::SetWidth(int function)
{
    FreePins();
    for (int n = 1; n <= Width(function); ++n)
        AddPin("DIN" + std::to_string(n), "IN" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

void TQuancom_DINPort::MachEsJetzt()
{
    if (Handle == 0 || !QlibLoaded || !Attached())
        return;
    // Every step orders a read with the current function, channel and mode.
    Order(Plain());
}

void TQuancom_DINPort::Transfer(const TQlibOrder& o)
{
    uint64_t mask = 0;
    switch (o.Function) {
    case 0: mask = Qlib.QAPIExtReadDI1(Handle, o.Channel, o.Mode); break;
    case 1: mask = Qlib.QAPIExtReadDI8(Handle, o.Channel, o.Mode); break;
    case 2: mask = Qlib.QAPIExtReadDI16(Handle, o.Channel, o.Mode); break;
    case 3: mask = Qlib.QAPIExtReadDI32(Handle, o.Channel, o.Mode); break;
    case 4: mask = Qlib.QAPIExtReadDI64(Handle, o.Channel, o.Mode); break;
    // An unknown function makes no call and stores no reading.
    default: return;
    }
    Put({.Bits = mask});
}

void TQuancom_DINPort::Collect(const TQlibReading& r)
{
    // Bit i goes to pin i, for at most 64 pins.
    for (size_t i = 0; i < Pins.size() && i < 64; ++i)
        Pins[i]->SetBool((r.Bits >> i) & 1u);
}

void TQuancom_DOUTPort::SetWidth(int function)
{
    FreePins();
    for (int n = 1; n <= Width(function); ++n)
        AddPin("DOUT" + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TQuancom_DOUTPort::MachEsJetzt()
{
    if (Handle == 0 || !QlibLoaded || !Attached())
        return;
    uint64_t mask = 0;
    // Bit i is set when pin i is high; only a mask that differs from Last is ordered.
    for (size_t i = 0; i < Pins.size() && i < 64; ++i)
        if (Pins[i]->IsHigh())
            mask |= uint64_t(1) << i;
    if (mask == Last)
        return;
    Last = mask;
    TQlibOrder o = Plain();
    o.Value = mask;
    Order(o);
}

void TQuancom_DOUTPort::Transfer(const TQlibOrder& o)
{
    // The calls up to 32 lines get the low 32 bits; only the 64-line call gets the full value.
    const uint32_t low = uint32_t(o.Value);
    switch (o.Function) {
    case 0: Qlib.QAPIExtWriteDO1(Handle, o.Channel, low, o.Mode); break;
    case 1: Qlib.QAPIExtWriteDO8(Handle, o.Channel, low, o.Mode); break;
    case 2: Qlib.QAPIExtWriteDO16(Handle, o.Channel, low, o.Mode); break;
    case 3: Qlib.QAPIExtWriteDO32(Handle, o.Channel, low, o.Mode); break;
    case 4: Qlib.QAPIExtWriteDO64(Handle, o.Channel, o.Value, o.Mode); break;
    default: break;
    }
}

TQuancom_DAPort::TQuancom_DAPort()
{
    Name = "DA";
    AddPin("DA", "DA", 0, 5, false);
    SetInputPort(false);
}

void TQuancom_DAPort::MachEsJetzt()
{
    if (Handle == 0 || !QlibLoaded || !Attached() || Pins.empty())
        return;
    // The pin value is rounded and clamped to int32: 3.6 is sent as 4, and -1 travels as
    // 0xFFFFFFFF.
    const int32_t v = int32_t(RoundClamped(Pins[0]->GetValue(), -2147483648.0, 2147483647.0));
    if (v == Last)
        return;
    Last = v;
    TQlibOrder o = Plain();
    o.Value = uint32_t(v);
    Order(o);
}

void TQuancom_DAPort::Transfer(const TQlibOrder& o)
{
    Qlib.QAPIExtWriteDA(Handle, o.Channel, uint32_t(o.Value), o.Mode);
    // Function 1 ("WriteDA + LatchDA") latches the value after the write.
    if (o.Function == 1)
        Qlib.QAPIExtLatchDA(Handle);
}

TQuancom_ADPort::TQuancom_ADPort()
{
    Name = "AD";
    AddPin("AD", "AD", 0, 5, false);
    SetInputPort(true);
}

void TQuancom_ADPort::MachEsJetzt()
{
    if (Handle == 0 || !QlibLoaded || !Attached() || Pins.empty())
        return;
    // Every step orders a conversion.
    Order(Plain());
}

void TQuancom_ADPort::Transfer(const TQlibOrder& o)
{
    Put({.Bits = Qlib.QAPIExtReadAD(Handle, o.Channel, o.Mode)});
}

void TQuancom_ADPort::Collect(const TQlibReading& r)
{
    // The low 32 bits are read as signed, so 0xFFFFFFFF gives -1.
    if (!Pins.empty())
        Pins[0]->SetValue(int32_t(uint32_t(r.Bits)));
}

TQuancom_SpecialPort::TQuancom_SpecialPort()
{
    Name = "Special Function";
    // Pin indices used later: Job 0, Param1 1, Param2 2, Clock 3, and Result 4, which is the only
    // input.
    AddPin("Job", "JOB", 0, 5, false);
    AddPin("Param1", "P1", 0, 5, false);
    AddPin("Param2", "P2", 0, 5, false);
    AddPin("Clock", "|CLK", 0, 5, false);
    SetInputPort(false);
    AddPin("Result", "RES", 0, 5, false)->IsOutput = 0;
}

void TQuancom_SpecialPort::MachEsJetzt()
{
    // An edge waits while the last job is still to be run, rather than
    // replacing it.
    if (Handle == 0 || !QlibLoaded || !Attached() || Requested() || Pins.size() < 5 || !FallingClock(Pin(3)))
        return;
    // With Rest 0, Exchange returns 0 instead of kQuancomWait after the job.
    TQlibOrder o{.Rest = 0};
    for (int i = 0; i < 3; ++i)
        o.Args[i] = uint32_t(RoundClamped(Pins[size_t(i)]->GetValue(), 0.0, 2147483647.0));
    Order(o);
}

void TQuancom_SpecialPort::Transfer(const TQlibOrder& o)
{
    // The job's result becomes a reading, which Collect puts on the Result pin.
    Put({.Bits = Qlib.QAPIExtSpecial(Handle, o.Args[0], o.Args[1], o.Args[2])});
}

void TQuancom_SpecialPort::Collect(const TQlibReading& r)
{
    if (Pins.size() >= 5)
        Pins[4]->SetValue(int32_t(uint32_t(r.Bits)));
}

TQuancom_ReadDI::TQuancom_ReadDI()
{
    Name = "QLIB - Read Digital Inputs";
    Ports.push_back(std::make_unique<TQuancom_DINPort>());
    // Function 1 is ReadDI8, so the component starts with eight input pins.
    SetFunction(1);
}

const TSettingsTable& TQuancom_ReadDI::Settings() const
{
    static const TSettingsTable table = QlibTable({"ReadDI1", "ReadDI8", "ReadDI16", "ReadDI32", "ReadDI64"}, true);
    return table;
}

TQuancom_WriteDO::TQuancom_WriteDO()
{
    Name = "QLIB - Write Digital Outputs";
    Ports.push_back(std::make_unique<TQuancom_DOUTPort>());
    SetFunction(1);
}

void TQuancom_WriteDO::SimStart()
{
    auto& p = static_cast<TQuancom_DOUTPort&>(Port());
    // Inverting Last makes the first step write the outputs even when they match the previous run,
    // unless the first mask equals the inverted value.
    p.Last = ~p.Last;
    TQuancomInterface::SimStart();
}

const TSettingsTable& TQuancom_WriteDO::Settings() const
{
    static const TSettingsTable table =
        QlibTable({"WriteDO1", "WriteDO8", "WriteDO16", "WriteDO32", "WriteDO64"}, true);
    return table;
}

TQuancom_WriteDA::TQuancom_WriteDA()
{
    Name = "QLIB - Write Analogue Output";
    Ports.push_back(std::make_unique<TQuancom_DAPort>());
    SetFunction(0);
}

void TQuancom_WriteDA::SimStart()
{
    auto& p = static_cast<TQuancom_DAPort&>(Port());
    // Same as for the digital outputs: the first analog value is written unless it equals the
    // inverted Last.
    p.Last = ~p.Last;
    TQuancomInterface::SimStart();
}

const TSettingsTable& TQuancom_WriteDA::Settings() const
{
    // The choice index is the Function that Transfer tests: 0 writes only, 1 also latches.
    static const TSettingsTable table = QlibTable({"WriteDA", "WriteDA + LatchDA"}, true);
    return table;
}

TQuancom_ReadAD::TQuancom_ReadAD()
{
    Name = "QLIB - Read Analogue Input";
    Ports.push_back(std::make_unique<TQuancom_ADPort>());
    SetFunction(0);
}

const TSettingsTable& TQuancom_ReadAD::Settings() const
{
    static const TSettingsTable table = QlibTable({"ReadAD"}, true);
    return table;
}

TQuancom_SpecialFunc::TQuancom_SpecialFunc()
{
    Name = "QLIB - Special Function";
    Ports.push_back(std::make_unique<TQuancom_SpecialPort>());
    // The special port has fixed pins, so the function only keeps the stream field filled.
    SetFunction(0);
}

const TSettingsTable& TQuancom_SpecialFunc::Settings() const
{
    // Without I/O rows the page shows only the card, and Function is kept as a hidden integer row.
    static const TSettingsTable table = QlibTable({}, false);
    return table;
}

} // namespace vk
