/*
 * Drives the ME-630 relay and input card and the ME-94, ME-95 and ME-96 digital cards; each card
 * owns a fixed set of ports, and CopyAddressToPorts gives them its board number. A port step
 * returns at once when the port is not active; otherwise it makes its library calls and then waits
 * a fixed number of milliseconds. Outputs are written only when their bits differ from what is
 * known to be on the card: the relay port reads the card back, and the ME-9x ports keep the last
 * byte in Shadow, which SimStart resets. The model byte picks the ports, the names and the library
 * functions used.
 */
#include "hardware/ports/IO_Meilhaus_ME9x.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

namespace vk {

namespace {

// Milliseconds a step waits after its calls: the relays need their time.
constexpr double kRelayWait = 50;
// Millisecond waits after an input read on the ME-630 and after any ME-9x port step.
constexpr double kME630InputWait = 1;
constexpr double kME9xWait = 2;

// A board choice from 0 to 31 filled from the Meilhaus board list; the ME-9x cards use it, while
// the ME-630 page has a spin box instead.
TSettingRow BoardListRow()
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Board",
            .Label = TDriverText::Word(HwTranslate, "Karte"),
            .Access = Field(&TIOPort::BaseAddress),
            .Max = 31,
            .Width = 130,
            .ChoiceList = [](TIOInterface&) { return MeilhausBoardList(); }};
}

} // namespace

// ---- ME-630 ------------------------------------------------------------------------------

TME630Relais::TME630Relais()
{
    // Sixteen output pins whose bits form the relay word.
    NumberedPins(*this, "Relais ", "Relais ", "Relais ", "REL", 0, 16, false);
    Name = ByLanguage("Relais", "Relays", "Relais");
    LibraryLoaded = &ME630Loaded;
}

void TME630Relais::MachEsJetzt()
{
    if (!Active())
        return;
    const uint16_t m = GetBits16();
    // A read that writes nothing leaves the relays to be written.
    int32_t w = uint16_t(~m);
    ME630.DIGetRelayWord(BaseAddress, &w);
    // The card is written only when the word read back differs, e.g. pins giving 0x0005 against a
    // read of 0x0001 write 0x0005; if nothing is read, the seed 0xFFFA always differs.
    if (uint16_t(w) != m)
        ME630.DOSetRelayWord(BaseAddress, m);
    // The wait comes on every active step, whether or not anything was written.
    Wait(kRelayWait);
}

TME630TTLIn::TME630TTLIn()
{
    NumberedPins(*this, "TTL ", "TTL ", "TTL ", "A", 0, 8, true);
    Name = "Port A (TTL)";
    LibraryLoaded = &ME630Loaded;
}

void TME630TTLIn::MachEsJetzt()
{
    if (!Active())
        return;
    // A read that writes nothing leaves the inputs as they were.
    int32_t v = GetBits16();
    ME630.DIGetTTLByte(BaseAddress, &v);
    // Only the low byte is kept, one bit per TTL pin.
    SetBits16(uint16_t(v & 0xFF));
    Wait(kME630InputWait);
}

TME630OptoIn::TME630OptoIn()
{
    NumberedPins(*this, "OPTO ", "OPTO ", "OPTO ", "B", 0, 8, true);
    Name = "Port B (Opto)";
    LibraryLoaded = &ME630Loaded;
}

void TME630OptoIn::MachEsJetzt()
{
    if (!Active())
        return;
    int32_t v = GetBits16();
    ME630.DIGetOptoByte(BaseAddress, &v);
    SetBits16(uint16_t(v & 0xFF));
    Wait(kME630InputWait);
}

TME630::TME630()
{
    Legacy = true;
    ME630Library().Load();
    Name = "Meilhaus ME-630";
    auto add = [this](std::unique_ptr<TMeilhausPort> p) {
        p->Card = this;
        Ports.push_back(std::move(p));
    };
    // Three ports in this order: relays, TTL inputs, opto inputs.
    add(std::make_unique<TME630Relais>());
    add(std::make_unique<TME630TTLIn>());
    add(std::make_unique<TME630OptoIn>());
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

const TSettingsTable& TME630::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Integer,
         .Id = "Board",
         .Label = "Board number",
         .Access = Field(&TIOPort::BaseAddress),
         .Max = 31,
         .Editor = TSettingEditor::Spin,
         .Width = 50},
    }};
    return table;
}

void TME630::getKonfigData()
{
    TMeilhausCard::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TME630::ApplyConfig()
{
    TMeilhausCard::ApplyConfig();
    CopyAddressToPorts();
}

int TME630::RunConfigDialog()
{
    // Returns 2 without opening the page when the library is missing.
    if (!CheckVendorLibrary(ME630Library(), "ME630"))
        return 2;
    return TMeilhausCard::RunConfigDialog();
}

void TME630::SimStart()
{
    TMeilhausCard::SimStart();
    CopyAddressToPorts();
    CheckVendorLibrary(ME630Library(), "ME630");
}

// ---- ME-94/95/96 ------------------------------------------------------------------------

TME9xDIOPort::TME9xDIOPort(uint8_t model, int32_t port, bool input) : Model(model), PortNumber(port)
{
    LibraryLoaded = &ME9xLoaded;
    const char letter = char('A' + port);
    Name = std::string("Port ") + letter;
    // Port C has only two pins, C2 and C4, which stand for bits 0x04 and 0x10 of the library's
    // byte.
    if (port == 2) {
        FreePins();
        AddPin("Port C, Bit 2", "C2", 0, 5, false);
        AddPin("Port C, Bit 4", "C4", 0, 5, false);
        SetInputPort(input);
    } else {
        const std::string stem = std::string("Port ") + letter + ", Bit ";
        NumberedPins(*this, stem.c_str(), stem.c_str(), stem.c_str(), std::string(1, letter).c_str(), 0, 8, input);
    }
}

void TME9xDIOPort::SimStart()
{
    TMeilhausPort::SimStart();
    Shadow = -1;
}

void TME9xDIOPort::MachEsJetzt()
{
    if (!Active())
        return;
    // The constructor makes ME-94 ports all inputs and ME-95 ports all outputs, so the ME-94 never
    // writes and the ME-95 never reads; every other call goes through the me96 functions.
    if (IsInputPort) {
        // A read that writes nothing leaves the inputs as they were.
        int32_t b = PortNumber == 2 ? (Pins[0]->IsHigh() ? 0x04 : 0) | (Pins[1]->IsHigh() ? 0x10 : 0) : GetBits16();
        (Model == me9x::ME94 ? ME9x.me94DIGetByte : ME9x.me96DIGetByte)(BaseAddress, PortNumber, &b);
        if (PortNumber == 2) {
            // Bit 0x04 goes to C2 and 0x10 to C4, e.g. a read of 0x14 sets both high.
            Pins[0]->SetBool(b & 0x04);
            Pins[1]->SetBool(b & 0x10);
        } else {
            SetBits16(uint16_t(b & 0xFF));
        }
    } else {
        const uint16_t m = GetBits16();
        // The first step after SimStart always writes, since Shadow's -1 equals no 16-bit value.
        if (int32_t(m) != Shadow) {
            (Model == me9x::ME95 ? ME9x.me95DOSetByte : ME9x.me96DOSetByte)(BaseAddress, PortNumber, m);
            Shadow = m;
        }
    }
    Wait(kME9xWait);
}

TME9x::TME9x(uint8_t model) : Model(model)
{
    ME9xLibrary().Load();
    Name = Model == me9x::ME94 ? "Meilhaus ME-94" : Model == me9x::ME95 ? "Meilhaus ME-95" : "Meilhaus ME-96";
    auto add = [this](int32_t port, bool input) {
        auto p = std::make_unique<TME9xDIOPort>(Model, port, input);
        p->Card = this;
        Ports.push_back(std::move(p));
    };
    switch (Model) {
    case me9x::ME94: add(0, true); add(1, true); add(2, true); break;
    case me9x::ME95: add(0, false); add(1, false); break;
    // Any model other than ME-94 and ME-95 is built as an ME-96: port A output, B and C inputs.
    default: add(0, false); add(1, true); add(2, true); break;
    }
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
    Legacy = true;
}

// E.g. the ME-95 gives the prefix "ME95-".
std::string TME9x::Praefix() { return Model == me9x::ME94 ? "ME94-" : Model == me9x::ME95 ? "ME95-" : "ME96-"; }

std::string TME9x::BiboName() { return "Meilhaus\r" + Beschriftung(); }

std::string TME9x::Beschriftung() { return Model == me9x::ME94 ? "ME-94" : Model == me9x::ME95 ? "ME-95" : "ME-96"; }

const TSettingsTable& TME9x::Settings() const
{
    static const TSettingsTable table{{BaseAddressIniRow(), BoardListRow()}};
    return table;
}

void TME9x::getKonfigData()
{
    TMeilhausCard::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TME9x::ApplyConfig()
{
    TMeilhausCard::ApplyConfig();
    CopyAddressToPorts();
}

int TME9x::RunConfigDialog()
{
    if (!CheckVendorLibrary(ME9xLibrary(), Name))
        return 2;
    return TMeilhausCard::RunConfigDialog();
}

void TME9x::SimStart()
{
    TMeilhausCard::SimStart();
    CopyAddressToPorts();
    // Without the library nothing is sent; with it, the ME-94 and ME-96 get their interrupts
    // disabled, and the ME-95 gets no call.
    if (!CheckVendorLibrary(ME9xLibrary(), Name))
        return;
    if (Model == me9x::ME94)
        ME9x.me94DisableInt(BaseAddress);
    else if (Model == me9x::ME96)
        ME9x.me96DisableInt(BaseAddress);
}

} // namespace vk
