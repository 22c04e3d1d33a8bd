/*
 * Drives the HygroSens USB boards. A port step that is due (more than 100 ms after its last
 * exchange) asks its board for an exchange by filling the slot at the port's position in Ports.
 * The board then calls Request at most once per step. Exchange snapshots the due slots under m_,
 * makes the library calls outside the lock and writes the answers back. The next board step hands
 * those answers to the ports' Collect. Each board's constructor sets Exchangers to match the port
 * positions. SimStart opens a board only when the library is loaded and DetectDevice found its
 * card.
 */
#include "hardware/usb/IO_HygroSens_USB.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcHygroUsb, "velmarok.driver.hygrosens")

namespace {

// Millisecond tick count used by the 100 ms poll.
uint32_t Now() { return GetClock().TickCountMs(); }

// The I2C address given to the analog ports' block reads and writes.
constexpr int32_t kConverterAddress = 0x90;

// The card number: a spin on the page, 4 hex digits under "Device" in the
// settings file; the ports follow it.
TSettingRow CardRow()
{
    return {.Kind = TSettingKind::Integer,
            .Id = "Card",
            .Label = TDriverText::Word(HwTranslate, "Karte", " # [0..31]"),
            .Access = Number<THygroUsbBoard>([](THygroUsbBoard& b) { return int64_t(b.BaseAddress); },
                                             [](THygroUsbBoard& b, int64_t v) {
                                                 b.BaseAddress = int32_t(v);
                                                 b.CopyAddressToPorts();
                                             }),
            .Min = 0,
            .Max = 31,
            .Editor = TSettingEditor::Spin,
            .Width = 60};
}

TSettingRow DeviceIniRow()
{
    // This row is hidden from the page and stores the same BaseAddress under "Device" in hex,
    // bounded to 0..31.
    return {.Kind = TSettingKind::Hex,
            .Id = "Device",
            .Access = Number<THygroUsbBoard>([](THygroUsbBoard& b) { return int64_t(b.BaseAddress); },
                                             [](THygroUsbBoard& b, int64_t v) {
                                                 b.BaseAddress = int32_t(v);
                                                 b.CopyAddressToPorts();
                                             }),
            .IniKey = "Device",
            .Min = 0,
            .Max = 31,
            .OnPage = false};
}

// The board's index for a port, or none while the board is not open.
uint8_t IndexOf(const THygroUsbBoard* b)
{
    return b && b->Opened && b->LibLoaded() ? b->BoardIndex : kNoHygroBoard;
}

uint8_t HighBits(const TIOPort& p, size_t from)
{
    // Pin from+i sets bit i, and pins past the end leave their bits 0. Example: from 16, with pins
    // 16 and 18 high, gives 5.
    uint8_t b = 0;
    for (size_t i = 0; i < 8 && from + i < p.Pins.size(); ++i)
        if (p.Pins[from + i]->IsHigh())
            b = uint8_t(b | 1u << i);
    return b;
}

// The raw value of an output over its range, half a step rounded up
// (1.25 of 0 .. 2.5 V is 128).
uint8_t RawOf(const TPin& p)
{
    const double span = double(p.Max - p.Min);
    const double r = span > 0 ? double(p.GetValue() - p.Min) / span * double(p.RawMax - p.RawMin) : 0;
    // A ratio that is negative, zero or NaN, or a span of zero or less, gives RawMin. The result
    // is capped at RawMax and at 255.
    if (!(r > 0))
        return uint8_t(p.RawMin);
    return uint8_t(std::min<long>(std::lround(r) + p.RawMin, std::min<long>(p.RawMax, 255)));
}

} // namespace

bool HygroPollDue(uint32_t& last)
{
    const uint32_t now = Now();
    // If the tick went back, as after wrapping, the wait restarts from now instead of firing.
    if (now < last)
        last = now;
    // A poll is due only after more than 100 ms: with last at 1000, a tick of 1100 is not due and
    // 1101 is, after which last becomes 1101.
    if (now - last <= 100)
        return false;
    last = now;
    return true;
}

// ---- the common board ----

THygroUsbBoard::THygroUsbBoard()
{
    HelpContext = 35500;
    Legacy = false;
    BaseAddress = 0;
}

THygroUsbBoard::~THygroUsbBoard() { Leave(); }

const TSettingsTable& THygroUsbBoard::Settings() const
{
    static const TSettingsTable table{{DeviceIniRow(), CardRow()}};
    return table;
}

void THygroUsbBoard::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void THygroUsbBoard::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
}

void THygroUsbBoard::DetectDevice()
{
    TIOInterface::DetectDevice();
    LoadLib();
    const uint8_t card = CardNumber();
    // The card number is looked up under the worker's lock. kNoHygroBoard means not found, which
    // SimStart then reports.
    BoardIndex = Worker().Locked([&] { return FindIndex(card); });
}

void THygroUsbBoard::SimStart()
{
    CopyAddressToPorts();
    Opened = false;
    LostSaid = false;
    if (!LibLoaded()) {
        qCWarning(lcHygroUsb) << Name.c_str() << "library missing";
        ShowDriverMissing(Name);
    } else if (BoardIndex == kNoHygroBoard) {
        qCWarning(lcHygroUsb) << Name.c_str() << "card" << CardNumber() << "not found";
        HwWarning(Name, ByLanguage("Karte # ", "Board # ", "Carte # ") + std::to_string(CardNumber()) +
                            ByLanguage(" nicht gefunden", " not found", " introuvable"));
    } else {
        const THygroUsbEntries& lib = Lib();
        const uint8_t index = BoardIndex;
        Worker().Locked([&] {
            lib.OpenDevice(index, "EZUSB", 0, 0);
            lib.SetDeviceEnabled(index, 1);
        });
        // Opened becomes true only on this branch, so in the other two cases IndexOf hides the
        // board from its ports.
        Opened = true;
    }
    {
        // Requests and answers left from an earlier run are dropped before the board is attached.
        std::lock_guard<std::mutex> g(m_);
        for (THygroExchange& x : slots_)
            x = THygroExchange{};
    }
    asked_ = false;
    // Exchange reads these copies. With no board found, index_ is kNoHygroBoard and Exchange drops
    // the requests.
    lib_ = &Lib();
    index_ = BoardIndex;
    TIOInterface::SimStart();
    // The board is attached last, after the slots are cleared and lib_ and index_ are set.
    if (Opened)
        Worker().Attach(*this);
}

void THygroUsbBoard::MachEsJetzt()
{
    if (!Attached())
        return;
    // Answers from the last exchange reach the ports before their steps, which may then ask for
    // the next one.
    TakeAnswers();
    TIOInterface::MachEsJetzt();
    RequestAsked();
}

void THygroUsbBoard::Ask(const TIOPort& port, const uint8_t* out, int32_t count)
{
    for (size_t i = 0; i < kSlots && i < Ports.size(); ++i) {
        // The slot used is the one whose index is the port's position. A port without an
        // exchanger, or beyond kSlots, is ignored.
        if (Ports[i].get() != &port || !Exchangers[i])
            continue;
        std::lock_guard<std::mutex> g(m_);
        THygroExchange& x = slots_[i];
        // A request not yet taken by Exchange is overwritten, so only the latest bytes for a port
        // go out.
        x.Due = true;
        // Count is kept within 0..8. Out bytes past it, or all of them when out is null, are zero.
        x.Count = std::clamp<int32_t>(count, 0, 8);
        for (int32_t k = 0; k < 8; ++k)
            x.Out[k] = out && k < x.Count ? out[k] : 0;
        asked_ = true;
        return;
    }
}

void THygroUsbBoard::RequestAsked()
{
    // Request is called at most once per step, however many ports asked.
    if (asked_)
        Request();
    asked_ = false;
}

void THygroUsbBoard::TakeAnswers()
{
    THygroExchange done[kSlots];
    {
        std::lock_guard<std::mutex> g(m_);
        for (size_t i = 0; i < kSlots; ++i) {
            done[i] = slots_[i];
            // Done is cleared under the lock so that each answer is collected only once; Collect
            // runs after the lock is released.
            slots_[i].Done = false;
        }
    }
    for (size_t i = 0; i < kSlots; ++i)
        // A board that did not answer gave no inputs.
        if (done[i].Done && Exchangers[i] && Answered(done[i].Error, done[i].Call))
            Exchangers[i]->Collect(done[i]);
}

int THygroUsbBoard::Exchange(TLibraryWorker&)
{
    THygroExchange due[kSlots];
    {
        std::lock_guard<std::mutex> g(m_);
        for (size_t i = 0; i < kSlots; ++i) {
            due[i] = slots_[i];
            // Due is cleared when the snapshot is taken, so each request is transferred once. The
            // library calls below run without holding m_.
            slots_[i].Due = false;
        }
    }
    // With no library or no board, the requests just taken are dropped unanswered.
    if (!lib_ || index_ == kNoHygroBoard)
        return 0;
    for (size_t i = 0; i < kSlots; ++i) {
        THygroExchange& x = due[i];
        if (!x.Due || !Exchangers[i])
            continue;
        x.Call = Exchangers[i]->Transfer(*lib_, index_, x);
        // The device error is read right after each call and goes back with the call's name for
        // Answered.
        x.Error = lib_->GetDeviceError(index_);
        std::lock_guard<std::mutex> g(m_);
        THygroExchange& slot = slots_[i];
        slot.Done = true;
        // The step may have asked for the next exchange meanwhile: its order stays.
        std::copy(std::begin(x.In), std::end(x.In), std::begin(slot.In));
        // Read is the count that was asked for; the analog Collect uses it to bound its bytes.
        slot.Read = x.Count;
        slot.Error = x.Error;
        slot.Call = x.Call;
    }
    return 0;
}

bool THygroUsbBoard::Answered(int32_t error, const char* call)
{
    if (error == 0)
        return true;
    // Only the first error of a run is reported; SimStart resets LostSaid.
    if (!LostSaid) {
        LostSaid = true;
        qCWarning(lcHygroUsb) << Name.c_str() << "card" << CardNumber() << call << "device error" << error;
        HwWarning(Name, ByLanguage("Karte # ", "Board # ", "La carte # ") + std::to_string(CardNumber()) +
                            ByLanguage(" antwortet nicht mehr; ihre Eing\u00E4nge behalten ihre letzten Werte.",
                                       " stopped answering; its inputs keep their last values.",
                                       " ne r\u00E9pond plus ; ses entr\u00E9es gardent leurs "
                                       "derni\u00E8res valeurs."));
    }
    return false;
}

void THygroUsbBoard::SimStop()
{
    TIOInterface::SimStop();
    // Waits only for a call still inside the library; nothing starts after.
    Worker().Detach(*this);
    if (Opened && LibLoaded()) {
        const THygroUsbEntries& lib = Lib();
        const uint8_t index = BoardIndex;
        // The device is closed under the worker's lock, and only if SimStart opened it.
        Worker().Locked([&] { lib.CloseDevice(index); });
    }
    Opened = false;
}

// ---- relay board ----

THT_USB_RELDOutPort::THT_USB_RELDOutPort()
{
    Name = ByLanguage("Relais", "Relays", "Relais");
    FreePins();
    // Relay n is pin n-1, so it maps to bit n-1 of the output byte.
    for (int n = 1; n <= 8; ++n)
        AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "R" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void THT_USB_RELDOutPort::MachEsJetzt()
{
    // Each port polls on its own 100 ms timer, and a port whose board is not open asks for
    // nothing.
    if (!Running || !HygroPollDue(LastExchange))
        return;
    if (IndexOf(Board) == kNoHygroBoard)
        return;
    const uint8_t out = HighBits(*this, 0);
    Board->Ask(*this, &out, 1);
}

const char* THT_USB_RELDOutPort::Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x)
{
    // The library call takes the relay byte, and its result becomes the input byte.
    x.In[0] = uint8_t(lib.PB_ReadByte(index, x.Out[0]));
    // The returned name labels the call in the device-error warning.
    return "PB_ReadByte";
}

// The digital input port of the same board reads this byte.
void THT_USB_RELDOutPort::Collect(const THygroExchange& x) { InputByte = x.In[0]; }

THT_USB_RELDInPort::THT_USB_RELDInPort()
{
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
    FreePins();
    for (int n = 0; n < 8; ++n)
        AddPin("Digital IN " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

void THT_USB_RELDInPort::MachEsJetzt()
{
    if (!Running || !Outputs || IndexOf(Outputs->Board) == kNoHygroBoard)
        return;
    // These inputs make no exchange of their own: they show the byte returned by the relay port's
    // last exchange.
    SetBits16(Outputs->InputByte);
}

THT_USB_REL::THT_USB_REL()
{
    Name = ByLanguage("USB-Relaiskarte", "USB relay card", "Carte relais USB");
    HelpContext = 37000;
    auto out = std::make_unique<THT_USB_RELDOutPort>();
    auto in = std::make_unique<THT_USB_RELDInPort>();
    out->Board = this;
    in->Outputs = out.get();
    // Only the relay port has a slot; index 0 matches its position in Ports.
    Exchangers[0] = out.get();
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

THT_USB_REL::~THT_USB_REL() { Leave(); }

// ---- 32-channel board ----

THT_USB_32In32OutDOutPort::THT_USB_32In32OutDOutPort()
{
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    for (int n = 1; n <= 32; ++n)
        AddPin("OUT " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void THT_USB_32In32OutDOutPort::MachEsJetzt()
{
    if (!Running || !HygroPollDue(LastExchange))
        return;
    if (IndexOf(Board) == kNoHygroBoard)
        return;
    const uint16_t low = GetBits16();
    // Pins 17..32 go into bytes 2 and 3 through HighBits, and the last two bytes are zero.
    // Example: with only DO17 and DO25 high, bytes 2 and 3 are both 1.
    const uint8_t buffer[6] = {uint8_t(low), uint8_t(low >> 8), HighBits(*this, 16), HighBits(*this, 24), 0, 0};
    Board->Ask(*this, buffer, 6);
}

const char* THT_USB_32In32OutDOutPort::Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x)
{
    lib.PB_WriteBlockInc(index, 0, x.Out, 6);
    return "PB_WriteBlockInc";
}

THT_USB_32In32OutDInPort::THT_USB_32In32OutDInPort()
{
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
    for (int n = 0; n < 32; ++n)
        AddPin("IN " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
    SetInputPort(true);
}

void THT_USB_32In32OutDInPort::MachEsJetzt()
{
    if (!Running || !HygroPollDue(LastExchange))
        return;
    if (IndexOf(Board) == kNoHygroBoard)
        return;
    // No bytes go out; the 4 bytes read come back in In.
    Board->Ask(*this, nullptr, 4);
}

const char* THT_USB_32In32OutDInPort::Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x)
{
    lib.PB_ReadBlockInc(index, 0, x.In, 4);
    return "PB_ReadBlockInc";
}

void THT_USB_32In32OutDInPort::Collect(const THygroExchange& x)
{
    SetBits16(uint16_t(x.In[0] | x.In[1] << 8));
    // Pin i from 16 takes bit (i-16)%8 of byte 2+(i-16)/8, so pin 27 is bit 3 of byte 3.
    for (size_t i = 16; i < 32 && i < Pins.size(); ++i)
        Pins[i]->SetBool((x.In[2 + (i - 16) / 8] >> ((i - 16) % 8)) & 1);
}

THT_USB_32In32Out::THT_USB_32In32Out()
{
    Name = "USB IN32-OUT32";
    auto out = std::make_unique<THT_USB_32In32OutDOutPort>();
    auto in = std::make_unique<THT_USB_32In32OutDInPort>();
    out->Board = this;
    in->Board = this;
    // Slots 0 and 1 match the ports' positions in Ports.
    Exchangers[0] = out.get();
    Exchangers[1] = in.get();
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    BuildPinList();
    OutputPinCount = 32;
    CopyAddressToPorts();
}

THT_USB_32In32Out::~THT_USB_32In32Out() { Leave(); }

void THT_USB_32In32Out::SimStart()
{
    NextPort = 0;
    const uint32_t now = Now();
    // Both poll timers start now, so the first exchange comes more than 100 ms after the start.
    static_cast<THT_USB_32In32OutDOutPort&>(*Ports[0]).LastExchange = now;
    static_cast<THT_USB_32In32OutDInPort&>(*Ports[1]).LastExchange = now;
    THygroUsbBoard::SimStart();
}

void THT_USB_32In32Out::MachEsJetzt()
{
    if (!Running || !Attached())
        return;
    TakeAnswers();
    // Only one port steps per board step, alternating between outputs and inputs, and the base
    // step is not called. The ports still keep their own 100 ms timers.
    Ports[size_t(NextPort)]->MachEsJetzt();
    NextPort = NextPort == 0 ? 1 : 0;
    RequestAsked();
}

// ---- OUT8-IN8-AD4-DA board ----

THT_USB_8841AInPort::THT_USB_8841AInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    // 255 is not a mode, so the first SetMode always builds the pins.
    PinsMode = 255;
    SetMode(0);
}

void THT_USB_8841AInPort::SetMode(int mode)
{
    Mode = uint8_t(mode & 3);
    // The control byte is updated on every call, but the pins are rebuilt only when the mode
    // changes, which keeps pins that are already wired.
    ControlByte = ControlByteOf(Mode);
    if (PinsMode == Mode)
        return;
    PinsMode = Mode;
    struct TRow {
        const char* Long;
        const char* Short;
        bool Signed;
    };
    // The rows for modes 0..3 follow ModeItems order and give 4, 3, 3 and 2 inputs; the
    // differential inputs are signed.
    static const std::vector<TRow> rows[4] = {
        {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2", "AD2", false}, {"AD3", "AD3", false}},
        {{"AD0-AD3", "AD03", true}, {"AD1-AD3", "AD13", true}, {"AD2-AD3", "AD23", true}},
        {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2-AD3", "AD23", true}},
        {{"AD0-AD1", "AD01", true}, {"AD2-AD3", "AD23", true}},
    };
    FreePins();
    for (const TRow& r : rows[Mode]) {
        // Signed inputs span -128..127 and single-ended ones 0..255, both over raw 0..255. The
        // driver flag marks the signed pins for Collect.
        TPin* p = AddPin(r.Long, r.Short, r.Signed ? -128 : 0, r.Signed ? 127 : 255, true);
        p->RawMin = 0;
        p->RawMax = 255;
        p->DriverFlag() = r.Signed ? 1 : 0;
    }
    SetInputPort(true);
}

void THT_USB_8841AInPort::MachEsJetzt()
{
    if (!Running || !HygroPollDue(LastExchange))
        return;
    if (IndexOf(Board) == kNoHygroBoard)
        return;
    // The first byte is the conversion made before this request.
    const int32_t n = int32_t(std::min<size_t>(Pins.size(), 7));
    // A mode-0 port with 4 pins asks for 5 bytes.
    Board->Ask(*this, nullptr, n + 1);
}

const char* THT_USB_8841AInPort::Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x)
{
    lib.I2C_ReadBlock(index, kConverterAddress, x.In, x.Count);
    return "I2C_ReadBlock";
}

void THT_USB_8841AInPort::Collect(const THygroExchange& x)
{
    // Byte 0 is skipped, and a short read caps the number of pins filled at Read - 1.
    const int32_t n = std::min<int32_t>(int32_t(std::min<size_t>(Pins.size(), 7)), x.Read - 1);
    for (int32_t k = 0; k < n; ++k) {
        // Example: a signed byte 0xFF (-1) becomes 0x7F, and 0x00 becomes 0x80, the middle of the
        // raw range.
        TPin& p = *Pins[size_t(k)];
        // A differential input is two's complement: offset binary for the raw range.
        p.SetRaw(p.DriverFlag() ? uint8_t(x.In[k + 1] ^ 0x80) : x.In[k + 1]);
    }
}

THT_USB_8841AOutPort::THT_USB_8841AOutPort()
{
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
    // A single DA pin of 0..2.5 over raw 0..255, which RawOf converts.
    TPin* p = AddPin("DA", "DA", 0, 2.5L, true);
    p->RawMin = 0;
    p->RawMax = 255;
    SetInputPort(false);
}

void THT_USB_8841AOutPort::MachEsJetzt()
{
    if (!Running || !HygroPollDue(LastExchange))
        return;
    if (IndexOf(Board) == kNoHygroBoard || Pins.empty())
        return;
    // The control byte goes with every value: it sets the input configuration too.
    const uint8_t data[2] = {Inputs ? Inputs->ControlByte : uint8_t(0x44), RawOf(*Pins[0])};
    Board->Ask(*this, data, 2);
}

const char* THT_USB_8841AOutPort::Transfer(const THygroUsbEntries& lib, uint8_t index, THygroExchange& x)
{
    lib.I2C_WriteBlock(index, kConverterAddress, x.Out, 2);
    return "I2C_WriteBlock";
}

THT_USB_8841::THT_USB_8841()
{
    Name = "OUT8-IN8-AD4-DA";
    auto dout = std::make_unique<THT_USB_RELDOutPort>();
    dout->Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    dout->FreePins();
    for (int n = 1; n <= 8; ++n)
        dout->AddPin("DO " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
    dout->SetInputPort(false);
    auto din = std::make_unique<THT_USB_RELDInPort>();
    din->FreePins();
    for (int n = 0; n < 8; ++n)
        din->AddPin("DI " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
    din->SetInputPort(true);
    auto ain = std::make_unique<THT_USB_8841AInPort>();
    auto aout = std::make_unique<THT_USB_8841AOutPort>();
    // The ports are reused from the relay board with renamed pins. The digital inputs read the
    // byte returned by dout, so slot 1 stays empty.
    dout->Board = this;
    din->Outputs = dout.get();
    ain->Board = this;
    aout->Board = this;
    aout->Inputs = ain.get();
    // Slot indices 0, 2 and 3 must match the positions pushed below, because Ask matches Ports[i]
    // with Exchangers[i].
    Exchangers[0] = dout.get();
    Exchangers[2] = ain.get();
    Exchangers[3] = aout.get();
    Ports.push_back(std::move(dout));
    Ports.push_back(std::move(din));
    Ports.push_back(std::move(ain));
    Ports.push_back(std::move(aout));
    BuildPinList();
    // 8 digital outputs plus the DA pin.
    OutputPinCount = 9;
    CopyAddressToPorts();
}

THT_USB_8841::~THT_USB_8841() { Leave(); }

const std::vector<std::string>& THT_USB_8841::ModeItems()
{
    // The item index is the mode number that SetMode takes.
    static const std::vector<std::string> items = {"4 SINGLE ENDED", "3 DIFFERENTIAL", "2 SE / 1 DIFF",
                                                   "2 DIFFERENTIAL"};
    return items;
}

const TSettingsTable& THT_USB_8841::Settings() const
{
    // The configuration is stored after the ports; reading it leaves the
    // stored pins alone.
    static const TSettingsTable table = THygroUsbBoard::Settings().With(
        {{.Kind = TSettingKind::Choice,
          .Id = "Mode",
          .Label = TDriverText::Word(HwTranslate, "Modus"),
          .Access = Number<THT_USB_8841>([](THT_USB_8841& b) { return int64_t(b.AnalogInputs().Mode); },
                                         [](THT_USB_8841& b, int64_t v) { b.AnalogInputs().Mode = uint8_t(v & 3); }),
          .Max = 3,
          .Width = 180,
          .ChoiceList = [](TIOInterface&) { return ModeItems(); }}},
        {{"Mode"}});
    return table;
}

void THT_USB_8841::getKonfigData()
{
    THygroUsbBoard::getKonfigData();
    // The analog pins follow the configuration while it is chosen.
    auto* combo = qobject_cast<QComboBox*>(SettingsEditor("Mode"));
    if (combo && ConfigDialog)
        QObject::connect(combo, &QComboBox::currentIndexChanged, ConfigDialog, [this](int i) {
            if (i < 0)
                return;
            AnalogInputs().SetMode(i);
            BuildPinList();
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        });
}

void THT_USB_8841::ApplyConfig()
{
    THygroUsbBoard::ApplyConfig();
    // The pins are rebuilt only when the stored mode differs from the pins' mode, and the control
    // byte is refreshed.
    AnalogInputs().SetMode(AnalogInputs().Mode);
    BuildPinList();
}

void THT_USB_8841::readFromStream(TStream& s, TReader& r)
{
    THygroUsbBoard::readFromStream(s, r);
    // The pins came with the stream, made for the stored configuration.
    AnalogInputs().PinsMode = AnalogInputs().Mode;
    // The control byte follows the stored mode as well.
    AnalogInputs().ControlByte = THT_USB_8841AInPort::ControlByteOf(AnalogInputs().Mode);
}

void THT_USB_8841::SimStart()
{
    // The control byte is set before the base start, so the first DA exchange carries the stored
    // configuration.
    AnalogInputs().ControlByte = THT_USB_8841AInPort::ControlByteOf(AnalogInputs().Mode);
    THygroUsbBoard::SimStart();
}

} // namespace vk
