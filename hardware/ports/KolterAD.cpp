/*
 * Drives Kolter measurement cards through direct port access: the AD12LC (sixteen 12-bit analog
 * inputs and an 8255 digital port), the ADGVT (sixteen 16-bit inputs read one bit at a time) and
 * the PCI analog family, whose card type chooses its inputs, analog outputs and digital pair. Each
 * analog input port supplies SelectChannel, StartConversion and ReadConversion, and its
 * MachEsJetzt passes one status bit of the card to ConvertStep. Each interface copies its state
 * into page index fields in getKonfigData, turns them back into port ranges, directions or port
 * sets in ApplyConfig, then rebuilds the pin list and copies the base address to the ports. Every
 * port stays idle at base addresses below 255.
 */
#include "hardware/ports/KolterAD.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"

#include <QComboBox>

namespace vk {

// ---- AD12LC -----------------------------------------------------------------------------------

TAD12AInPort::TAD12AInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    // Sixteen inputs numbered from 0; the polarity call below sets their scale.
    NumberedPins(*this, "Analog ", "Analogue ", "Analogique ", "A", 0, 16, true);
    SetPolarity(true);
}

void TAD12AInPort::SetPolarity(bool unipolar)
{
    Unipolar = unipolar;
    // The raw range is 0..4095 (12 bits), spread over 0..5 V for unipolar and -2.5..2.5 V for
    // bipolar.
    ScalePins(*this, 4095, unipolar ? 0.0L : -2.5L, unipolar ? 5.0L : 2.5L);
}

void TAD12AInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    // The status bit is bit 7 of base+2, passed to ConvertStep when it is clear.
    ConvertStep(!(ReadPortByte(uint16_t(BaseAddress + 2)) & 0x80));
}

void TAD12AInPort::SelectChannel(uint8_t channel) { WritePortByte(uint16_t(BaseAddress + 1), channel); }

// The read starts the conversion.
void TAD12AInPort::StartConversion() { ReadPortByte(uint16_t(BaseAddress + 4)); }

uint16_t TAD12AInPort::ReadConversion()
{
    const uint16_t b = uint16_t(BaseAddress);
    // The high byte gives the top eight bits and the low byte's upper nibble the bottom four: h =
    // 0xAB, l = 0xC0 give 0xAB0 + 0xC = 0xABC (2748).
    return uint16_t(ReadPortByte(uint16_t(b + 6)) * 16 + ReadPortByte(uint16_t(b + 7)) / 16);
}

void TAD12AInPort::writeToStream(TStream& s, TWriter& w)
{
    TMuxAInPort::writeToStream(s, w);
    w.WriteBoolean(Unipolar);
}

void TAD12AInPort::readFromStream(TStream& s, TReader& r)
{
    TMuxAInPort::readFromStream(s, r);
    Unipolar = r.ReadBoolean(); // the stored pins carry their ranges
}

TAD12DigitalPort::TAD12DigitalPort() { Rename(); }

// Run after every direction change, so the pins keep the names P1, P2, ... whatever the 8255 port
// named them.
void TAD12DigitalPort::Rename()
{
    Name = "IO-Port";
    for (size_t n = 0; n < Pins.size(); ++n)
        Pins[n]->ShortName = "P" + std::to_string(n + 1);
}

void TAD12DigitalPort::SetAsInput()
{
    T8255PortA::SetAsInput();
    Rename();
}

void TAD12DigitalPort::SetAsOutput()
{
    T8255PortA::SetAsOutput();
    Rename();
}

TAD12LC::TAD12LC()
{
    Name = "Kolter AD12LC";
    Ports.push_back(std::make_unique<TAD12AInPort>());
    // The analog port must come first and the digital second, because Analog() and Digital() cast
    // Ports[0] and Ports[1].
    auto digital = std::make_unique<TAD12DigitalPort>();
    digital->SetAsInput();
    Ports.push_back(std::move(digital));
    BaseAddress = 0;
    // 0x98 is the input mode word, matching the SetAsInput call above; 0x88, the output word,
    // differs only in bit 0x10.
    ControlWord = 0x98;
    CopyAddressToPorts();
    BuildPinList();
}

TAD12AInPort& TAD12LC::Analog() const { return static_cast<TAD12AInPort&>(*Ports[0]); }
T8255Port& TAD12LC::Digital() const { return static_cast<T8255Port&>(*Ports[1]); }

const TSettingsTable& TAD12LC::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardAddressRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Analog",
         .Label = TDriverText::Word(HwTranslate, "Analog"),
         .Access = Field(&TAD12LC::AnalogModeIndex),
         .Max = 1,
         .Width = 100,
         .Choices = {TDriverText::Word(HwTranslate, "Unipolar"), TDriverText::Word(HwTranslate, "Bipolar")}},
        {.Kind = TSettingKind::Choice,
         .Id = "Digital",
         .Label = TDriverText::Word(HwTranslate, "Digital"),
         .Access = Field(&TAD12LC::DigitalModeIndex),
         .Max = 1,
         .Width = 100,
         .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")}},
    }};
    return table;
}

void TAD12LC::getKonfigData()
{
    AnalogModeIndex = Analog().Unipolar ? 0 : 1;
    // Bit 0x10 set means the digital port is an input, which is page index 0.
    DigitalModeIndex = (ControlWord & 0x10) ? 0 : 1;
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TAD12LC::ApplyConfig()
{
    TKolterPortInterface::ApplyConfig();
    // Page index 0 is unipolar and 1 is bipolar.
    Analog().SetPolarity(AnalogModeIndex == 0);
    if (DigitalModeIndex == 0) {
        ControlWord = 0x98;
        Digital().SetAsInput();
    } else {
        ControlWord = 0x88;
        Digital().SetAsOutput();
    }
    BuildPinList();
    CopyAddressToPorts();
    // During a run the new mode word goes to the card at once.
    Reset();
}

void TAD12LC::Reset()
{
    // Below 255 lie the system's own ports: no mode word there.
    if (!Running || BaseAddress < 255)
        return;
    // Clears the conversion state so the next conversion starts from channel selection again, then
    // sends the mode word to base+3.
    Analog().ChannelSelected = Analog().ConversionStarted = false;
    WritePortByte(uint16_t(BaseAddress + 3), uint8_t(ControlWord));
    TKolterPortInterface::Reset();
}

void TAD12LC::SimStart()
{
    TKolterPortInterface::SimStart();
    Reset();
}

void TAD12LC::writeToStream(TStream& s, TWriter& w)
{
    TKolterPortInterface::writeToStream(s, w);
    w.WriteInteger(ControlWord);
}

void TAD12LC::readFromStream(TStream& s, TReader& r)
{
    TKolterPortInterface::readFromStream(s, r);
    // The stream position is kept so a bad mode word is reported where it was read.
    const size_t at = r.stream().position();
    const int32_t w = r.ReadInteger();
    if (w != 0x88 && w != 0x98)
        r.fail("AD12LC: Steuerwort " + std::to_string(w) + " unbekannt", at);
    ControlWord = w;
    // The direction comes from bit 0x10, as in getKonfigData, and the pin list is then rebuilt for
    // it.
    if (w & 0x10)
        Digital().SetAsInput();
    else
        Digital().SetAsOutput();
    BuildPinList();
}

int TAD12LC::RequestPortAccess() { return RequestCardRange(*this, 7); }


// ---- ADGVT --------------------------------------------------------------------------------------

TADGVTAInPort::TADGVTAInPort()
{
    Name = ByLanguage("ADGVT Analogeing\u00E4nge", "ADGVT analogue inputs", "Entr\u00E9es analogiques ADGVT");
    // Channels are numbered from 1 and start at -10..10 V.
    NumberedPins(*this, "Kanal ", "Channel ", "Canal ", "K", 1, 16, true, -10, 10);
    SetRange(2);
}

void TADGVTAInPort::SetRange(int index)
{
    Range = uint8_t(index);
    // Index 0 gives +/-10/3 V (the "+/- 3.3 Volt" choice), 1 gives +/-5 V and any other +/-10 V,
    // each over a raw range of 0..65535.
    const Extended r = index == 0 ? 10.0L / 3.0L : index == 1 ? 5.0L : 10.0L;
    ScalePins(*this, 65535, -r, r);
}

void TADGVTAInPort::Put(uint16_t port, uint8_t value)
{
    // Each value goes to the port six times in a row; every card access here goes through Put.
    for (int i = 0; i < 6; ++i)
        WritePortByte(port, value);
}

uint16_t TADGVTAInPort::ReadConversion()
{
    const uint16_t b = uint16_t(BaseAddress);
    const uint16_t control = uint16_t(b + 1);
    // Control writes 1, 3, 1 come before the bit loop; then each bit is clocked with 3, read, and
    // closed with 1.
    Put(control, 1);
    Put(control, 3);
    Put(control, 1);
    uint16_t v = 0;
    for (int bit = 0; bit < 16; ++bit) {
        Put(control, 3);
        // Only a full 0xFF reads as a 1 bit; any other byte reads as 0.
        if (ReadPortByte(b) == 0xFF)
            v |= 1;
        else
            v &= uint16_t(~1u);
        // The first bit read is shifted fifteen times and ends as bit 15, so bits arrive most
        // significant first; the last one is not shifted.
        if (bit < 15)
            v = uint16_t(v << 1);
        Put(control, 1);
    }
    return v;
}

void TADGVTAInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    // The status bit is bit 0 of the base port, passed to ConvertStep when it is clear.
    ConvertStep(!(ReadPortByte(uint16_t(BaseAddress)) & 1));
}

void TADGVTAInPort::SelectChannel(uint8_t channel) { Put(uint16_t(BaseAddress), channel); }

void TADGVTAInPort::StartConversion()
{
    const uint16_t control = uint16_t(BaseAddress + 1);
    // The conversion start is the control sequence 0, 2, 0, each value going through Put.
    Put(control, 0);
    Put(control, 2);
    Put(control, 0);
}

void TADGVTAInPort::writeToStream(TStream& s, TWriter& w)
{
    TMuxAInPort::writeToStream(s, w);
    w.WriteInteger(Range);
}

void TADGVTAInPort::readFromStream(TStream& s, TReader& r)
{
    TMuxAInPort::readFromStream(s, r);
    // Accepts only range indexes 0..2; the pins are not rescaled here.
    Range = uint8_t(ReadCardIndex(r, 3, "ADGVT", "Bereich")); // the stored pins carry their ranges
}

TADGVT::TADGVT()
{
    Name = "Kolter ADGVT";
    Ports.push_back(std::make_unique<TADGVTAInPort>());
    // Unlike the AD12LC, which starts at 0 and so idle, this card starts at 0x300.
    BaseAddress = 0x300;
    CopyAddressToPorts();
    BuildPinList();
}

TADGVTAInPort& TADGVT::Analog() const { return static_cast<TADGVTAInPort&>(*Ports[0]); }

const TSettingsTable& TADGVT::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardAddressRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Range",
         .Label = TDriverText::Word(HwTranslate, "Bereich"),
         .Access = Field(&TADGVT::RangeIndex),
         .Max = 2,
         .Default = 2,
         .Width = 160,
         .Choices = {"+/- 3.3 Volt", "+/- 5 Volt", "+/- 10 Volt"}},
    }};
    return table;
}

void TADGVT::getKonfigData()
{
    RangeIndex = Analog().Range;
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TADGVT::ApplyConfig()
{
    TKolterPortInterface::ApplyConfig();
    Analog().SetRange(RangeIndex);
    CopyAddressToPorts();
    BuildPinList();
}

void TADGVT::Reset()
{
    Analog().ChannelSelected = Analog().ConversionStarted = false;
    TKolterPortInterface::Reset();
}

void TADGVT::SimStart()
{
    TKolterPortInterface::SimStart();
    // At a base below 255 no reset is done, matching the ports' idle state there.
    if (BaseAddress >= 255)
        Reset();
}

int TADGVT::RequestPortAccess()
{
    // Below 255 nothing is asked for and direct access stays off.
    if (BaseAddress < 255)
        return 1;
    return RequestCardRange(*this, 1);
}

} // namespace vk

namespace vk {

// ---- PCI analog card family -------------------------------------------------------------------

TADInPort::TADInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    // Sixteen inputs numbered from 0, first scaled +/-10 V.
    NumberedPins(*this, "Analog ", "Analogue ", "Analogique ", "A", 0, 16, true, -10, 10);
    SetRange(0);
}

void TADInPort::SetRange(int range)
{
    // The six entries follow the page's range choices, the last being 0..25 for the shunt; any
    // other index falls back to +/-10.
    static constexpr double kMin[6] = {-10, 0, -5, 0, 0, 0};
    static constexpr double kMax[6] = {10, 10, 5, 5, 2.5, 25};
    const bool known = range >= 0 && range < 6;
    ScalePins(*this, 65535, known ? kMin[range] : -10, known ? kMax[range] : 10);
}

void TADInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    // The status bit is bit 0 of base+1, passed to ConvertStep when it is set.
    ConvertStep((ReadPortByte(uint16_t(BaseAddress + 1)) & 1) != 0);
}

void TADInPort::SelectChannel(uint8_t channel)
{
    WritePortByte(uint16_t(BaseAddress + 4), channel);
    // Well under a millisecond: a busy wait, no circuit steps.
    Wait(-SettleTime);
}

void TADInPort::StartConversion()
{
    const uint16_t b = uint16_t(BaseAddress);
    // A 1 then 0 written to the base port starts the conversion.
    WritePortByte(b, 1);
    WritePortByte(b, 0);
}

uint16_t TADInPort::ReadConversion()
{
    const uint16_t b = uint16_t(BaseAddress);
    // Writing 1 selects the high byte and 3 the low byte for the next read: h = 0x12, l = 0x34
    // give 0x1234 (4660).
    WritePortByte(b, 1);
    const uint8_t h = ReadPortByte(b);
    WritePortByte(b, 3);
    const uint8_t l = ReadPortByte(b);
    return uint16_t(h * 256 + l);
}

namespace pcia {

TDAOutPort::TDAOutPort()
{
    // Starts from an empty pin list so the port has exactly the four DAC pins.
    FreePins();
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
    for (const char* c : {"A", "B", "C", "D"}) {
        // Each DAC spans -10..10 V over raw 0..4095.
        TPin* p = AddPin(std::string("DAC ") + c + " out", std::string("DA") + c, -10, 10, false);
        p->RawMin = 0;
        p->RawMax = 4095;
    }
    SetInputPort(false);
}

void TDAOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t b = uint16_t(BaseAddress);
    for (int i = 0; i < 4; ++i) {
        // DAC i takes its low byte at base+0x20+8i and its high byte at base+0x24+8i; for DAC B (i
        // = 1) they are 0x28 and 0x2C, and raw 4095 sends 0xFF then 0x0F.
        const int r = Pins[size_t(i)]->GetRaw();
        WritePortByte(uint16_t(b + 0x20 + 8 * i), uint8_t(r & 0xFF));
        WritePortByte(uint16_t(b + 0x24 + 8 * i), uint8_t(r / 256));
    }
    ReadPortByte(uint16_t(b + 0x1D)); // takes over the four values
}

TDigitalOutPort::TDigitalOutPort()
{
    FreePins();
    Name = ByLanguage("Digitalausgang", "Digital output", "Sortie digitale");
    AddPin("Digital Out", "DO", 0, 5, false);
    SetInputPort(false);
}

void TDigitalOutPort::MachEsJetzt()
{
    // One bit at base+0x10: 1 above 2.5 V, else 0.
    if (BaseAddress >= 255)
        WritePortByte(uint16_t(BaseAddress + 0x10), GetValue(0) > 2.5L ? 1 : 0);
}

} // namespace pcia

TDigitalInPort::TDigitalInPort()
{
    FreePins();
    Name = ByLanguage("Digitaleingang", "Digital input", "Entr\u00E9e digitale");
    AddPin("Digital In", "DI", 0, 5, false);
    SetInputPort(true);
}

void TDigitalInPort::MachEsJetzt()
{
    if (BaseAddress >= 255)
        Pins[0]->SetValue(ReadPortByte(uint16_t(BaseAddress + 0x11)) & 2 ? 5.0L : 0.0L);
}

TPCIAnalogkarte::TPCIAnalogkarte()
{
    Name = ByLanguage("Analoge Kolter PCI-Karte", "Analogue Kolter PCI card", "Carte analogique PCI Kolter");
    BaseAddress = 0;
    // Starts as type 1, PCI-AD/DA, with inputs, outputs and the digital pair.
    BuildPorts(1);
}

std::string TPCIAnalogkarte::BiboName()
{
    return ByLanguage("Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter");
}

std::string TPCIAnalogkarte::Beschriftung()
{
    return ByLanguage("Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA");
}

TADInPort* TPCIAnalogkarte::Inputs() const
{
    // Returns the first analog input port, or null for a type without one, such as PCI-DA.
    for (auto& p : Ports)
        if (auto* in = dynamic_cast<TADInPort*>(p.get()))
            return in;
    return nullptr;
}

void TPCIAnalogkarte::BuildPorts(int type)
{
    FreePorts();
    // Type 0 (PCI-AD) gives inputs and the digital pair, 1 (PCI-AD/DA) all three, 2 (PCI-DA)
    // outputs and the digital pair, and 3 (PCI-ADGVT) inputs alone; any other value gives no
    // ports.
    const bool inputs = type == 0 || type == 1 || type == 3;
    const bool outputs = type == 1 || type == 2;
    const bool digital = type >= 0 && type <= 2;
    if (inputs) {
        auto in = std::make_unique<TADInPort>();
        if (type == 3)
            in->SettleTime = 0.3;
        // New input ports take the card's stored Range, so a rebuild keeps the scale.
        in->SetRange(Range);
        Ports.push_back(std::move(in));
    }
    if (outputs)
        Ports.push_back(std::make_unique<pcia::TDAOutPort>());
    if (digital) {
        Ports.push_back(std::make_unique<pcia::TDigitalOutPort>());
        Ports.push_back(std::make_unique<TDigitalInPort>());
    }
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TPCIAnalogkarte::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardTypeRow(Field(&TPCIAnalogkarte::TypeIndex), kTypeCount, 1, 130,
                    {"PCI-AD", "PCI-AD/DA", "PCI-DA", "PCI-ADGVT"}),
        CardAddressRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Range",
         .Label = TDriverText::Word(HwTranslate, "Bereich", " [Jumper]"),
         .Access = Field(&TPCIAnalogkarte::RangeIndex),
         .Max = 5,
         .Width = 130,
         .Choices = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V", "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"}},
    }};
    return table;
}

void TPCIAnalogkarte::getKonfigData()
{
    TypeIndex = CardType;
    RangeIndex = Range;
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* type = qobject_cast<QComboBox*>(SettingsEditor("Type"));
    auto* range = qobject_cast<QComboBox*>(SettingsEditor("Range"));
    // Without the property dialog or the range box there are no live updates; the page still
    // applies on OK.
    if (!d || !range)
        return;
    // Type and range act at once, so the pin editor shows their ports and
    // scales; Cancel brings the stored ones back.
    auto rangeChanged = [this, range] {
        // PCI-DA has no inputs, so its range choice is ignored.
        if (CardType == 2)
            return;
        Range = uint8_t(range->currentIndex());
        if (TADInPort* in = Inputs())
            in->SetRange(Range);
        BuildPinList();
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    };
    auto typeChanged = [this, type, range] {
        // Without a type box the stored CardType stays and only its ports are rescaled.
        if (type) {
            CardType = uint8_t(type->currentIndex());
            BuildPorts(CardType);
        }
        if (CardType != 2)
            if (TADInPort* in = Inputs())
                in->SetRange(Range);
        // Puts the range box back on the stored Range; that change fires rangeChanged, which does
        // nothing new.
        if (range->currentIndex() != Range)
            range->setCurrentIndex(Range);
        range->setEnabled(CardType != 2);
        BuildPinList();
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    };
    if (type)
        QObject::connect(type, &QComboBox::currentIndexChanged, d, typeChanged);
    QObject::connect(range, &QComboBox::currentIndexChanged, d, rangeChanged);
    // Run once so the ports, scale and range box match the dialog's opening state.
    typeChanged();
}

void TPCIAnalogkarte::ApplyConfig()
{
    // Read before the base applies the page, and only then does the type from the page replace the
    // stored one.
    const bool typeShown = CardTypeEditable(*this);
    TKolterPortInterface::ApplyConfig();
    if (typeShown) {
        CardType = uint8_t(TypeIndex);
        BuildPorts(CardType);
    }
    if (CardType != 2) {
        Range = uint8_t(RangeIndex);
        if (TADInPort* in = Inputs())
            in->SetRange(Range);
    }
    BuildPinList();
    CopyAddressToPorts();
}

void TPCIAnalogkarte::writeToStream(TStream& s, TWriter& w)
{
    // Type and range come before the base data so that readFromStream can build the right ports
    // before the base reads their stored pins.
    w.WriteInteger(CardType);
    w.WriteInteger(Range);
    TKolterPortInterface::writeToStream(s, w);
}

void TPCIAnalogkarte::readFromStream(TStream& s, TReader& r)
{
    const int32_t type = ReadCardIndex(r, kTypeCount, "PCI-Analogkarte", "Typ");
    const int32_t range = ReadCardIndex(r, 6, "PCI-Analogkarte", "Bereich");
    CardType = uint8_t(type);
    Range = uint8_t(range);
    // Ports are built for the stored type before the base reads its data, so that data meets ports
    // of that type.
    BuildPorts(CardType);
    TKolterPortInterface::readFromStream(s, r);
}

int TPCIAnalogkarte::RequestPortAccess() { return RequestCardRange(*this, 60); }

} // namespace vk
