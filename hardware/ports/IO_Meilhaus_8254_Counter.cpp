/*
 * Runs one 8254 counter of a Meilhaus card through the family library chosen by CardKind. TME8254
 * holds the settings; CopyAddressToPorts copies kind, counter number, mode and the library's
 * loaded flag to its two ports, and this runs after construction, ApplyConfig and SimStart. The
 * load register writes the start value on a falling edge of its load pin. The counter register
 * reads the count each step and then waits 10 ms while the circuit steps on. SimStart checks the
 * kind's library and, for an ME-1400 only, sets the counter's clock source.
 */
#include "hardware/ports/IO_Meilhaus_8254_Counter.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <cmath>

namespace vk {

namespace {

// Milliseconds a counter read waits: the circuit steps on meanwhile.
constexpr double kCounterWait = 10;

// Returns a pointer rather than the flag's value, so ports see the flag's current value at each
// later read. An unknown kind gives null.
const bool* KindLoaded(int kind)
{
    switch (kind) {
    case me8254::ME1400: return &ME1400Loaded;
    case me8254::ME4600: return &ME4000Loaded;
    case me8254::ME8100: return &ME8100Loaded;
    default: return nullptr;
    }
}

TVendorLibrary* KindLibrary(int kind)
{
    switch (kind) {
    // An unknown kind gives null, which makes SimStart return before the clock-source setup.
    case me8254::ME1400: return &ME1400Library();
    case me8254::ME4600: return &ME4000Library();
    case me8254::ME8100: return &ME8100Library();
    default: return nullptr;
    }
}

} // namespace

uint16_t me8254::StartValue(Extended v)
{
    // !(v > 0) sends negatives, zero and NaN to 0.
    if (!(v > 0))
        return 0;
    if (v > 65535)
        return 65535;
    // nearbyint under the default rounding mode sends halves to even: 2.5 loads 2, 3.5 loads 4.
    return uint16_t(std::nearbyint(v));
}

// Only an ME-4600 gets the offset, so mode 2 becomes 0x50103; other kinds get the mode unchanged.
int32_t me8254::ModeWord(int kind, int mode) { return kind == ME4600 ? mode + 0x50101 : mode; }

// ---- ports --------------------------------------------------------------------------------------

TME8254LadeRegister::TME8254LadeRegister()
{
    Name = ByLanguage("Laderegister", "Load register", "Load register");
    AddPin(ByLanguage("Startwert", "Initial value", "Initial value"), "I", 0, 0, false);
    AddPin(ByLanguage("Laden", "Load", "Load"), "|LD", 0, 5, false);
    SetInputPort(false);
}

void TME8254LadeRegister::MachEsJetzt()
{
    if (!Active())
        return;
    // Load is high at 2.5 or above.
    const bool s = Pins[1]->GetValue() >= 2.5L;
    // Acts only on a change of level. A rising edge just records the state; only the falling edge
    // loads.
    if (s == LastState)
        return;
    if (!s) {
        const uint16_t v = me8254::StartValue(Pins[0]->GetValue());
        const int32_t mode = me8254::ModeWord(CardKind, CounterMode);
        // The default branch serves the ME-8100 and any other kind value.
        switch (CardKind) {
        case me8254::ME1400: ME1400.CntWrite(BaseAddress, CounterNo, mode, v); break;
        case me8254::ME4600: ME4000.CntWrite(BaseAddress, CounterNo, mode, v); break;
        default: ME8100.CntWrite(BaseAddress, CounterNo, mode, v); break;
        }
    }
    LastState = s;
}

TME8254CounterRegister::TME8254CounterRegister()
{
    Name = ByLanguage("Z\u00E4hler", "Counter", "Compteur");
    AddPin(ByLanguage("Z\u00E4hlerstand", "Count", "Count"), "Z", 0, 0, false);
    SetInputPort(true);
}

void TME8254CounterRegister::MachEsJetzt()
{
    if (!Active())
        return;
    // A read that writes nothing leaves the count as it was.
    uint32_t c = LastCount;
    switch (CardKind) {
    case me8254::ME1400: ME1400.CntRead(BaseAddress, CounterNo, &c); break;
    case me8254::ME4600: ME4000.CntRead(BaseAddress, CounterNo, &c); break;
    default: ME8100.CntRead(BaseAddress, CounterNo, &c); break;
    }
    // The wait starts after the pin is set, so each read is followed by 10 ms of circuit steps.
    LastCount = c;
    Pins[0]->SetValue(Extended(c));
    Wait(kCounterWait);
}

// ---- interface ------------------------------------------------------------------------------------

TME8254::TME8254()
{
    Legacy = true;
    Name = ByLanguage("Meilhaus 8254-Z\u00E4hler", "Meilhaus 8254 counter", "Meilhaus 8254 counter");
    // The load register is Ports[0] and the counter Ports[1]. Each port points back to this card.
    auto load = std::make_unique<TME8254LadeRegister>();
    load->Card = this;
    Ports.push_back(std::move(load));
    auto count = std::make_unique<TME8254CounterRegister>();
    count->Card = this;
    Ports.push_back(std::move(count));
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

std::string TME8254::BiboName()
{
    return ByLanguage("Meilhaus\r8254-Z\u00E4hler", "Meilhaus\r8254 counter", "Meilhaus\rCompteur 8254");
}

void TME8254::CopyAddressToPorts()
{
    TMeilhausCard::CopyAddressToPorts();
    for (auto& p : Ports) {
        // Every port was created as a TME8254Port in the constructor, which makes this cast valid.
        auto& c = static_cast<TME8254Port&>(*p);
        c.CardKind = uint8_t(CardKind);
        c.CounterNo = CounterNo;
        c.CounterMode = uint8_t(CounterMode);
        c.LibraryLoaded = KindLoaded(CardKind);
    }
}

const TSettingsTable& TME8254::Settings() const
{
    // Builds a list of "word n" for n = 0..count-1: counters 0..29 and modes 0..5, matching the
    // Max of each row.
    auto numbered = [](const char* word, int count) {
        return [word, count](TIOInterface&) {
            std::vector<std::string> v;
            for (int n = 0; n < count; ++n)
                v.push_back(HwTranslate(word) + " " + std::to_string(n));
            return v;
        };
    };
    static const TSettingsTable table{
        {
            BaseAddressIniRow(),
            {.Kind = TSettingKind::Choice,
             .Id = "Type",
             .Label = TDriverText::Word(HwTranslate, "Typ"),
             .Access = Field(&TME8254::CardKind),
             .Max = 2,
             .Width = 135,
             .Choices = {"ME-1400", "ME-4600", "ME-8100"}},
            {.Kind = TSettingKind::Choice,
             .Id = "Board",
             .Label = TDriverText::Word(HwTranslate, "Karte"),
             .Access = Field(&TIOPort::BaseAddress),
             .Max = 31,
             .Width = 135,
             .ChoiceList = [](TIOInterface&) { return MeilhausBoardList(); }},
            {.Kind = TSettingKind::Choice,
             .Id = "Counter",
             .Label = TDriverText::Word(HwTranslate, "Z\u00E4hler"),
             .Access = Field(&TME8254::CounterNo),
             .Max = 29,
             .Width = 135,
             .ChoiceList = numbered("Z\u00E4hler", 30)},
            {.Kind = TSettingKind::Choice,
             .Id = "Mode",
             .Label = TDriverText::Word(HwTranslate, "Modus"),
             .Access = Field(&TME8254::CounterMode),
             .Max = 5,
             .Width = 135,
             .ChoiceList = numbered("Modus", 6)},
            // Only an ME-1400 counter takes a clock source; the row is there for every kind.
            {.Kind = TSettingKind::Choice,
             .Id = "Source",
             .Label = "Source",
             .Access = Field(&TME8254::ClockSource),
             .Max = 3,
             .Width = 135,
             .Choices = {"SUB D", "1 MHZ", "10 MHZ", "PREVIOUS"}},
        },
        {{"Type"}, {"Counter"}, {"Mode"}, {"Source"}}};
    return table;
}

void TME8254::getKonfigData()
{
    TMeilhausCard::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TME8254::ApplyConfig()
{
    TMeilhausCard::ApplyConfig();
    // Pins are rebuilt and the new kind, counter and mode copied to the ports so they apply at
    // once.
    BuildPinList();
    CopyAddressToPorts();
}

void TME8254::SimStart()
{
    TMeilhausCard::SimStart();
    // Copies again so the ports hold the current settings before any step.
    CopyAddressToPorts();
    TVendorLibrary* lib = KindLibrary(CardKind);
    if (!lib || !CheckVendorLibrary(*lib, Name))
        return;
    if (CardKind == me8254::ME1400)
        ME1400.CntInitSrc(BaseAddress, CounterNo, ClockSource);
}

} // namespace vk
