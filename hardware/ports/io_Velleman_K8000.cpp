/*
 * Drives Velleman K8000 cards through the k8d card routines rather than through register writes of
 * its own. Its four ports map their pins to chip and channel numbers computed from each port's
 * Card: 16 digital outputs, 16 digital inputs, 4 analogue inputs, and 8 DAC outputs plus one DA
 * output. TK8000 packs a printer-port index into the low nibble of BaseAddress and the card number
 * into the next nibble. TK8000N treats BaseAddress as a real port address and keeps the card
 * number in a pin's driver integers. CopyAddressToPorts must follow any change of address or card.
 * Each interface cycle is rate-limited and selects its printer port before the ports run.
 */
#include "hardware/ports/io_Velleman_K8000.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/ports/DLL_Velleman_K8D.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace vk {

Q_LOGGING_CATEGORY(lcK8000, "velmarok.driver.k8000")

namespace {

// The card number's place in the first digital-input pin of a TK8000N.
constexpr int kCardInt = 9;

// Four choice texts, "Karte #0" to "Karte #3", matching the 0..3 range of the card row.
std::vector<std::string> CardTexts(TIOInterface&)
{
    std::vector<std::string> items;
    for (int c = 0; c < 4; ++c)
        items.push_back(HwTranslate("Karte") + " #" + std::to_string(c));
    return items;
}

TSettingRow CardRow(TSettingAccess access)
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Card",
            .Label = TDriverText::Word(HwTranslate, "Karte"),
            .Access = std::move(access),
            .Min = 0,
            .Max = 3,
            .Width = 140,
            .ChoiceList = CardTexts};
}

} // namespace

// ---- ports ------------------------------------------------------------------------

void TK8000_DOutPort::SimStart()
{
    TIOPort::SimStart();
    LastMask = 65535;
}

void TK8000_DOutPort::MachEsJetzt()
{
    // The low byte goes to chip Card * 2 and the high byte to Card * 2 + 1, each only when it
    // differs from LastMask.
    const uint16_t m = GetBits16();
    if ((m & 0xFF) != (LastMask & 0xFF))
        k8d::IOoutput(Card * 2, m & 0xFF);
    if ((m >> 8) != (LastMask >> 8))
        k8d::IOoutput(Card * 2 + 1, m >> 8);
    LastMask = m;
}

void TK8000_DInPort::MachEsJetzt()
{
    // Card 1 reads chips 2 and 3; a = 0x12 and b = 0x34 combine to 0x3412.
    const int a = k8d::ReadIOchip(Card * 2) & 0xFF;
    const int b = k8d::ReadIOchip(Card * 2 + 1) & 0xFF;
    SetBits16(uint16_t(a + 256 * b));
}

void TK8000_AInPort::MachEsJetzt()
{
    // The routines count AD channels from 1 in groups of four per card, so card 1, pin 2 is
    // channel 7.
    for (int i = 0; i < 4; ++i)
        if (TPin* p = Pin(i))
            p->SetRaw(uint16_t(k8d::ReadADchannel(Card * 4 + i + 1) & 0xFF));
}

TK8000_AOutPort::TK8000_AOutPort() = default;

void TK8000_AOutPort::SimStart()
{
    TIOPort::SimStart();
    // 65535 lies outside the DAC raw ranges set in the constructor, so every pin is sent on the
    // first cycle.
    for (uint16_t& r : LastRaw)
        r = 65535;
}

void TK8000_AOutPort::MachEsJetzt()
{
    // Pins 0..7 go to DAC channel Card * 8 + i + 1 and pin 8 (DA1) goes to DA channel Card + 1.
    // Only values that changed since the last send are written.
    for (int i = 0; i < 9; ++i) {
        TPin* p = Pin(i);
        if (!p)
            continue;
        const uint16_t r = uint16_t(p->GetRaw());
        if (r == LastRaw[i])
            continue;
        LastRaw[i] = r;
        if (i < 8)
            k8d::OutputDACchannel(Card * 8 + i + 1, r);
        else
            k8d::OutputDAchannel(Card + 1, r);
    }
}

// ---- interface: the part TK8000N shares ------------------------------------------------------------------

TK8000::TK8000()
{
    Name = "Velleman K8000";
    Legacy = true;
    HelpContext = 35500;
    static const std::vector<TPortRow> ports = {
        {TPortKind::DigitalOut, 16, {"Digitalausgänge", "Digital outputs", "Sorties digitales"},
         {"Digitalausgang ", "Digital output ", "Sortie digitale "}, "IO", 0, 5, false, 1,
         MakePort<TK8000_DOutPort>},
        {TPortKind::DigitalIn, 16, {"Digitaleingänge", "Digital inputs", "Entrées digitales"},
         {"Digitaleingang ", "Digital input ", "Entrée digitale "}, "IO", 0, 5, false, 1,
         MakePort<TK8000_DInPort>},
        {TPortKind::AnalogIn, 4, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, "AD ", "AD", 0, 5,
         true, 1, MakePort<TK8000_AInPort>},
        {TPortKind::AnalogOut, 8, {"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, "DAC ", "DAC", 0,
         10, true, 1, MakePort<TK8000_AOutPort>},
    };
    AddPorts(*this, ports);
    // Ports[3] is the analogue output port, the fourth row above. Its eight DAC pins get raw range
    // 0..63 before DA1 is added with its own 0..2.55 range.
    TIOPort& ao = *Ports[3];
    for (auto& p : ao.Pins)
        p->RawMax = 63;
    ao.AddPin("DA1", "DA1", 0, 2.55L, true);
    ao.SetInputPort(false);
    BuildPinList();
    // Field 0 means LPT1 ($378) and card 0.
    BaseAddress = 0;
    CopyAddressToPorts();
}

void TK8000::MachEsJetzt()
{
    if (!Running)
        return;
    const uint32_t now = GetClock().TickCountMs();
    // Uses the absolute difference, so a tick count that has moved back by less than
    // kK8000Interval also waits.
    if (std::llabs(int64_t(now) - int64_t(stamp_)) < kK8000Interval)
        return;
    stamp_ = now;
    // Selected on every cycle so the k8d routines address this interface's printer port before the
    // ports run.
    SelectPort();
    TIOInterface::MachEsJetzt();
}

void TK8000::SimStart()
{
    CopyAddressToPorts();
    // Port permission (RequestPortAccess) or else the port library, then the ports.
    TTVicInterface::SimStart();
    if (!DirectIO && BaseAddress == 0 && PrinterPort() != 0 && LoadPortLibrary())
        PortLibraryOpen(); // the first port of card 0: an address field of 0
    // The routines are started, then pointed at the port, then all I/O chips are configured as
    // outputs, in that order.
    k8d::Start_K8000();
    SelectPort();
    k8d::ConfigAllIOasOutput();
    if (!k8d::BusReady())
        qCWarning(lcK8000) << "no K8000 card answers on port" << Hex4(PrinterPort()).c_str();
    stamp_ = GetClock().TickCountMs();
}

void TK8000::SimStop()
{
    // The lines are released while the port can still be reached.
    k8d::Stop_K8000();
    TTVicInterface::SimStop();
}

int TK8000::RequestPortAccess()
{
    const uint16_t base = PrinterPort();
    // An index of 3 or more has no printer port; the nonzero result means no direct access.
    if (base == 0)
        return 1;
    // Covers the three printer-port registers, base to base + 3.
    const int r = PortDriver().SetPortAccess(base, uint16_t(base + 3), true);
    qCInfo(lcK8000) << (r == 0 ? "direct access to ports" : "no direct access to ports") << Hex4(base).c_str();
    return r;
}

void TK8000::getKonfigData()
{
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TK8000::ApplyConfig()
{
    TTVicInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TK8000::readFromStream(TStream& s, TReader& r)
{
    TTVicInterface::readFromStream(s, r);
    // The card number comes with the address (TK8000) or a pin (TK8000N).
    CopyAddressToPorts();
}

// ---- TK8000: one of the three standard ports ----------------------------------------

uint16_t TK8000::PrinterPort() const
{
    static const uint16_t ports[] = {0x378, 0x278, 0x3BC};
    // The low nibble picks the port: field 0x12 gives index 2 and so $3BC. Indexes 3 to 15 give 0.
    const int index = BaseAddress & 15;
    return index < 3 ? ports[index] : 0;
}

void TK8000::SelectPort()
{
    // The card routines' codes: index 0 gives 1, 1 gives 2, 2 gives 0.
    static const int codes[] = {1, 2, 0};
    const int index = BaseAddress & 15;
    // An index of 3 or more leaves the routines' current port selection unchanged.
    if (index < 3)
        k8d::SelectI2CprinterPort(codes[index]);
}

void TK8000::CopyAddressToPorts()
{
    for (auto& p : Ports) {
        p->BaseAddress = BaseAddress;
        if (auto* k = dynamic_cast<TK8000Port*>(p.get()))
            k->Card = CardNumber();
    }
}

const TSettingsTable& TK8000::Settings() const
{
    // The hardware settings file holds the whole field as two hex digits
    // (SaveSettings); the page edits its two halves.
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Choice,
         .Id = "Port",
         .Label = "Port [LPT]",
         .Access = Number<TK8000>([](TK8000& k) { return int64_t(k.BaseAddress & 15); },
                                  [](TK8000& k, int64_t v) { k.BaseAddress = (k.BaseAddress & ~15) | int32_t(v & 15); }),
         .Min = 0,
         .Max = 2,
         .Width = 140,
         .Choices = {"LPT 1 ($378)", "LPT 2 ($278)", "LPT 3 ($3BC)"}},
        CardRow(Number<TK8000>([](TK8000& k) { return int64_t(k.CardNumber()); },
                               [](TK8000& k, int64_t v) {
                                   // The card goes into bits 4 to 7 and the port index is kept:
                                   // port 1 with card 2 gives 0x21.
                                   k.BaseAddress = int32_t(v & 15) << 4 | (k.BaseAddress & 15);
                               })),
    }};
    return table;
}

void TK8000::SaveSettings(TIniFile& ini, const std::string& section)
{
    char device[8];
    // Only the low byte is stored, as two hex digits, so 0x21 becomes "21".
    std::snprintf(device, sizeof device, "%02X", unsigned(BaseAddress & 0xFF));
    ini.WriteString(section, "Name", Name);
    ini.WriteString(section, "Device", device);
}

void TK8000::LoadSettings(TIniFile& ini, const std::string& section)
{
    // A missing key reads "00", which means LPT1 and card 0.
    BaseAddress = HexToWord(ini.ReadString(section, "Device", "00"));
    CopyAddressToPorts();
}

// ---- TK8000N: the port by its base address ----------------------------------------

TK8000N::TK8000N() { CopyAddressToPorts(); }

// Bypasses TK8000's two-digit Device key and goes back to TIOInterface's way of saving settings.
void TK8000N::SaveSettings(TIniFile& ini, const std::string& section) { TIOInterface::SaveSettings(ini, section); }

void TK8000N::LoadSettings(TIniFile& ini, const std::string& section) { TIOInterface::LoadSettings(ini, section); }

int TK8000N::CardNumber() const
{
    // The card number lives in slot kCardInt of the first digital-input pin. It is masked to 0..3,
    // and without that pin it is 0.
    const TPin* p = Ports.size() > 1 && !Ports[1]->Pins.empty() ? Ports[1]->Pins[0].get() : nullptr;
    return p ? p->DriverInts[kCardInt] & 3 : 0;
}

void TK8000N::SetCardNumber(int card)
{
    // Masks the card number to 0..3 (5 becomes 1), then pushes it to every TK8000Port.
    if (Ports.size() > 1 && !Ports[1]->Pins.empty())
        Ports[1]->Pins[0]->DriverInts[kCardInt] = card & 3;
    CopyAddressToPorts();
}

void TK8000N::SelectPort()
{
    // Base 0 selects no port and leaves the routines' previous address in place.
    if (BaseAddress != 0)
        k8d::SetI2CprinterPortAddress(BaseAddress);
}

void TK8000N::CopyAddressToPorts()
{
    // Reads the card number once before the loop, from the pin rather than from BaseAddress.
    const int card = CardNumber();
    for (auto& p : Ports) {
        p->BaseAddress = BaseAddress;
        if (auto* k = dynamic_cast<TK8000Port*>(p.get()))
            k->Card = card;
    }
}

const TSettingsTable& TK8000N::Settings() const
{
    // The card number is no key of the settings file: it travels with the project.
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Hex,
         .Id = "BaseAddress",
         .Label = TDriverText::Word(HwTranslate, "Adresse", " [hex]"),
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Basisadresse",
         .Min = 0,
         .Max = 0xFFFF,
         .Width = 50,
         .MaxLength = 4},
        CardRow(Number<TK8000N>([](TK8000N& k) { return int64_t(k.CardNumber()); },
                                [](TK8000N& k, int64_t v) { k.SetCardNumber(int(v)); })),
    }};
    return table;
}

} // namespace vk
