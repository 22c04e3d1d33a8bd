/*
 * Drives the register maps of the Kolter DAC-4, PCI-DAC 416/412, PCI digital, Opto3 and PCI
 * counter cards. A card's constructor fills Ports with its port objects, sets a base address,
 * copies it into the ports with CopyAddressToPorts and builds the pin list. Each port's
 * MachEsJetzt moves pin values to or from I/O registers at fixed offsets from its own base, and
 * does nothing while that base is below 255. Settings tables bind the card's index fields to the
 * config page. getKonfigData copies live port state into those fields, and ApplyConfig copies them
 * back and passes the address on to the ports again.
 */
#include "hardware/ports/KolterCards.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include <QComboBox>

namespace vk {

// ---- DAC-4 ------------------------------------------------------------------------------------

TDAC4AOutPort::TDAC4AOutPort()
{
    Name = ByLanguage("DAC4 Analogausg\u00E4nge", "DAC4 Analogue outputs", "Sorties analogiques DAC4");
    NumberedPins(*this, "Kanal ", "Channel ", "Canal ", "K", 1, 4, false, -10, 10);
    // The -10..10 volts of every pin span raw 0..4095, the card's 12 bits.
    ScalePins(*this, 4095, -10, 10);
}

void TDAC4AOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t b = uint16_t(BaseAddress);
    // Channel i is the word at b + 2*i, so with b = 0x300 channel 3 goes to 0x306; the loop stops
    // early if the port has fewer than four pins.
    for (int i = 0; i < 4 && i < PinCount(); ++i)
        WritePortWord(uint16_t(b + 2 * i), uint16_t(Pins[size_t(i)]->GetRaw()));
    // This read comes after the loop, so all four words are written before it.
    ReadPortByte(b); // takes over the four values together
}

TDAC4::TDAC4()
{
    Name = "Kolter DAC4";
    Ports.push_back(std::make_unique<TDAC4AOutPort>());
    // The fixed base that the description in RunConfigDialog names.
    BaseAddress = 0x300;
    CopyAddressToPorts();
    BuildPinList();
    OutputPinCount = 4;
}

int TDAC4::RunConfigDialog()
{
    const char* text = ByLanguage(
        "4 Analogausg\u00E4nge\rAusgangsspannung: -10V..+10V\rAufl\u00F6sung: 12 Bit\rBasisadresse:   $300 (fest)",
        "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 (fixed)",
        "4 sorties analogiques\rPlage sortie: -10V..+10V\rR\u00E9solution: 12 Bits\rAdresse port:   $300 (fixed)");
    // No settings are read; the return of 1 reports the dialog as accepted.
    MessageBox(text, "Kolter DAC-4", MB_OK);
    return 1;
}

void TDAC4::ApplyConfig()
{
    // The base call runs first, and then the ports receive the base address it leaves.
    TKolterPortInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TDAC4::SimStart()
{
    TKolterPortInterface::SimStart();
    // Reset runs on every simulation start, after the base class has started.
    Reset();
}

int TDAC4::RequestPortAccess() { return RequestCardRange(*this, 8); }

// ---- PCI-DAC 416/412 --------------------------------------------------------------------------

namespace dac416 {

TDAOutPort::TDAOutPort()
{
    // FreePins drops any inherited pins, so the port holds exactly DA1..DA4.
    FreePins();
    for (int n = 1; n <= 4; ++n)
        AddPin("DAC " + std::to_string(n) + " out", "DA" + std::to_string(n), -2.5, 2.5, true);
    SetInputPort(false);
    // With Range 0 and Unipolar false, the pins start at -2.5..2.5.
    SetRange(0);
}

void TDAOutPort::SetRange(int range)
{
    // Any range other than 0 or 1 gives 10. For example, range 1 unipolar maps raw 0..65535 onto
    // 0..5, and range 2 bipolar maps it onto -10..10. Unipolar is read here, so callers set it
    // before calling.
    const Extended max = range == 0 ? 2.5L : range == 1 ? 5.0L : 10.0L;
    ScalePins(*this, 65535, Unipolar ? 0 : -max, max);
}

void TDAOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t b = uint16_t(BaseAddress);
    // Channel i is the word at b + 4*i, that is b, b+4, b+8 and b+0xC.
    for (int i = 0; i < 4 && i < PinCount(); ++i)
        WritePortWord(uint16_t(b + 4 * i), uint16_t(Pins[size_t(i)]->GetRaw()));
    // This byte write to b+0x38 follows all four channel words.
    WritePortByte(uint16_t(b + 0x38), 0);
}

void TDAOutPort::writeToStream(TStream& s, TWriter& w)
{
    TAOutPort::writeToStream(s, w);
    // Range and Unipolar follow the inherited data, and readFromStream reads them back in this
    // order.
    w.WriteInteger(Range);
    w.WriteBoolean(Unipolar);
}

void TDAOutPort::readFromStream(TStream& s, TReader& r)
{
    TAOutPort::readFromStream(s, r);
    // The stored pins carry their ranges.
    Range = uint8_t(ReadCardIndex(r, 3, "PCI-DAC", "Bereich"));
    Unipolar = r.ReadBoolean();
}

TDigitalOutPort::TDigitalOutPort()
{
    FreePins();
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    AddPin("Digital 0 out", "D0", 0, 5, false);
    AddPin("Digital 1 out", "D1", 0, 5, false);
    SetInputPort(false);
}

void TDigitalOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    // Only pins D0 and D1 reach the register; the mask keeps bits 0 and 1 of the pin bits.
    WritePortByte(uint16_t(BaseAddress + 0x3C), uint8_t(GetBits16() & 3));
}

} // namespace dac416

TDAC416::TDAC416()
{
    Name = "Kolter PCI-DAC 416/412";
    // The analog port is pushed first because Outputs() reads it from Ports[0].
    auto out = std::make_unique<dac416::TDAOutPort>();
    out->Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
    Ports.push_back(std::move(out));
    Ports.push_back(std::make_unique<dac416::TDigitalOutPort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

// The cast holds only while Ports[0] is the dac416::TDAOutPort that the constructor puts there.
dac416::TDAOutPort& TDAC416::Outputs() const { return static_cast<dac416::TDAOutPort&>(*Ports[0]); }

const TSettingsTable& TDAC416::Settings() const
{
    // The Range choice indices 0..2 are the codes SetRange takes. Mode index 0 means unipolar and
    // 1 bipolar, and bipolar is the default.
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardAddressRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Range",
         .Label = TDriverText::Word(HwTranslate, "Bereich"),
         .Access = Field(&TDAC416::RangeIndex),
         .Max = 2,
         .Width = 100,
         .Choices = {"2,5 Volt", "5 Volt", "10 Volt"}},
        {.Kind = TSettingKind::Choice,
         .Id = "Mode",
         .Label = TDriverText::Word(HwTranslate, "Modus"),
         .Access = Field(&TDAC416::ModeIndex),
         .Max = 1,
         .Default = 1,
         .Width = 100,
         .Choices = {TDriverText::Word(HwTranslate, "Unipolar"), TDriverText::Word(HwTranslate, "Bipolar")}},
    }};
    return table;
}

void TDAC416::getKonfigData()
{
    // The indices are refreshed from the live port before the base call, so they show the port's
    // current state rather than older values.
    RangeIndex = Outputs().Range;
    ModeIndex = Outputs().Unipolar ? 0 : 1;
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* range = qobject_cast<QComboBox*>(SettingsEditor("Range"));
    auto* mode = qobject_cast<QComboBox*>(SettingsEditor("Mode"));
    // If the dialog or either combo box is not of the expected type, the live pin update is simply
    // not wired.
    if (!d || !range || !mode)
        return;
    // The pin ranges follow at once; Cancel brings the stored ones back.
    auto changed = [this, range, mode] {
        // Range and Unipolar are both set before SetRange, which reads Unipolar. BuildPinList and
        // SetPortlisteOf then show the new pin ranges in the editor.
        Outputs().Range = uint8_t(range->currentIndex());
        Outputs().Unipolar = mode->currentIndex() == 0;
        Outputs().SetRange(Outputs().Range);
        BuildPinList();
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    };
    // Using d as the context object ends these connections when the dialog is destroyed.
    QObject::connect(range, &QComboBox::currentIndexChanged, d, changed);
    QObject::connect(mode, &QComboBox::currentIndexChanged, d, changed);
}

void TDAC416::ApplyConfig()
{
    TKolterPortInterface::ApplyConfig();
    // After the base call, the indices reach the port. For example, RangeIndex 2 with ModeIndex 1
    // scales the pins to -10..10.
    Outputs().Range = uint8_t(RangeIndex);
    Outputs().Unipolar = ModeIndex == 0;
    Outputs().SetRange(Outputs().Range);
    BuildPinList();
    CopyAddressToPorts();
}

int TDAC416::RequestPortAccess() { return RequestCardRange(*this, 80); }

// ---- PCI digital card family --------------------------------------------------------------------

TRel16Port::TRel16Port() { NumberedPins(*this, "Relais ", "Relay ", "Relais ", "R", 1, 16, false); }

void TRel16Port::MachEsJetzt()
{
    if (BaseAddress >= 255)
        WritePortWord(uint16_t(BaseAddress), GetBits16());
}

TRel8Port::TRel8Port() { NumberedPins(*this, "Relais ", "Relay ", "Relais ", "Re", 1, 8, false); }

void TRel8Port::MachEsJetzt()
{
    if (BaseAddress >= 255)
        WritePortWord(uint16_t(BaseAddress), uint16_t(GetBits16() & 0xFF));
}

// Inherits TRel16Port's word write; only the pin names differ, numbered from 0.
TTTL16OutPort::TTTL16OutPort() { NumberedPins(*this, "DATA-OUT ", "DATA-OUT ", "DATA-OUT ", "DO", 0, 16, false); }
// Same word write as TRel16Port, with opto names numbered from 0.
TOpto16OutPort::TOpto16OutPort() { NumberedPins(*this, "Optokanal ", "Output ", "Sortie ", "OA", 0, 16, false); }
TTTL16InPort::TTTL16InPort() { NumberedPins(*this, "DATA-IN ", "DATA-IN ", "DATA-IN ", "DI", 0, 16, true); }

TOpto16InPort::TOpto16InPort()
{
    NumberedPins(*this, "Optokanal ", "Input ", "Entr\u00E9e ", "OI", 0, 16, true);
    // Uses TTTL16InPort's read with every byte inverted.
    activeLow_ = true;
}

void TTTL16InPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    for (int i = 0; i < 2; ++i) {
        // Byte i comes from base+4+i: byte 0 feeds pins 0..7 and byte 1 feeds pins 8..15.
        uint8_t b = ReadPortByte(uint16_t(BaseAddress + 4 + i));
        // For an active-low port, a read of 0xFE inverts to 0x01, which sets pin 0 to 5 and the
        // other seven pins to 0.
        if (activeLow_)
            b = uint8_t(~b);
        for (int k = 0; k < 8 && 8 * i + k < PinCount(); ++k)
            Pins[size_t(8 * i + k)]->SetValue((b >> k) & 1 ? 5.0L : 0.0L);
    }
}

TPCIDigitalkarte::TPCIDigitalkarte()
{
    Name = ByLanguage("Digitale Kolter PCI-Karte", "Digital Kolter PCI card", "Carte digitale PCI Kolter");
    // Type 4, the opto inputs and outputs, matches the default CardType.
    BuildPorts(4);
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

std::string TPCIDigitalkarte::BiboName()
{
    return ByLanguage("Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card", "Carte digitale PCI\rKolter");
}

void TPCIDigitalkarte::BuildPorts(int type)
{
    // All existing ports are freed first, so the pin list is rebuilt only from the new type's
    // ports.
    FreePorts();
    auto add = [this](std::unique_ptr<TIOPort> p, const char* de, const char* en, const char* fr) {
        p->Name = ByLanguage(de, en, fr);
        Ports.push_back(std::move(p));
    };
    const auto rel8 = [&] { add(std::make_unique<TRel8Port>(), "8 Relaisausg\u00E4nge", "8 Relay outputs", "8 sorties relais"); };
    const auto rel16 = [&] {
        add(std::make_unique<TRel16Port>(), "16 Relaisausg\u00E4nge", "16 Relay outputs", "16 sorties relais");
    };
    const auto optoIn = [&] {
        add(std::make_unique<TOpto16InPort>(), "16 Optoeing\u00E4nge", "16 Digital inputs", "16 entr\u00E9es digitales");
    };
    const auto optoOut = [&] {
        add(std::make_unique<TOpto16OutPort>(), "16 Optoausg\u00E4nge", "16 Digital outputs", "16 sorties digitales");
    };
    const auto ttlIn = [&] {
        add(std::make_unique<TTTL16InPort>(), "16 TTL-Eing\u00E4nge", "16 TTL inputs", "16 entr\u00E9es TTL");
    };
    const auto ttlOut = [&] {
        add(std::make_unique<TTTL16OutPort>(), "16 TTL-Ausg\u00E4nge", "16 TTL outputs", "16 sorties TTL");
    };
    // The order of calls gives the port indices; for example, type 2 puts the 16 relays at index 0
    // and the opto inputs at index 1. An unknown type leaves the card without ports.
    switch (type) {
    case 0: rel8(); break;
    case 1: rel16(); break;
    case 2: rel16(); optoIn(); break;
    case 3: ttlIn(); ttlOut(); break;
    case 4: optoIn(); optoOut(); break;
    default: break;
    }
    BuildPinList();
}

const TSettingsTable& TPCIDigitalkarte::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        CardTypeRow(Field(&TPCIDigitalkarte::TypeIndex), kTypeCount, 4, 160,
                    {"8 REL", "16 REL", "16 REL / 16 OPTO-IN", "16 IN  / 16 OUT (TTL)", "16 IN  / 16 OUT (OPTO)"}),
        CardAddressRow(),
    }};
    return table;
}

void TPCIDigitalkarte::getKonfigData()
{
    TypeIndex = CardType;
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* type = qobject_cast<QComboBox*>(SettingsEditor("Type"));
    if (!d || !type)
        return;
    // The pin editor shows the type's ports at once; B reaches them on OK.
    QObject::connect(type, &QComboBox::currentIndexChanged, d, [this, type] {
        // The ports are rebuilt as soon as the combo box changes, so CardType already holds the
        // new type when ApplyConfig compares it with TypeIndex.
        CardType = uint8_t(type->currentIndex());
        BuildPorts(CardType);
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    });
}

void TPCIDigitalkarte::ApplyConfig()
{
    const bool typeShown = CardTypeEditable(*this);
    TKolterPortInterface::ApplyConfig();
    // The ports are rebuilt only when the type editor is shown and the index differs, so an
    // unchanged type keeps its existing port objects.
    if (typeShown && TypeIndex != CardType) {
        CardType = uint8_t(TypeIndex);
        BuildPorts(CardType);
    }
    BuildPinList();
    CopyAddressToPorts();
}

void TPCIDigitalkarte::writeToStream(TStream& s, TWriter& w)
{
    // CardType goes out before the inherited data, because readFromStream needs it first.
    w.WriteInteger(CardType);
    TKolterPortInterface::writeToStream(s, w);
}

void TPCIDigitalkarte::readFromStream(TStream& s, TReader& r)
{
    CardType = uint8_t(ReadCardIndex(r, kTypeCount, "PCI-Digitalkarte", "Typ"));
    // The ports of the stored type are built before the base class reads the stream data that
    // follows.
    BuildPorts(CardType);
    TKolterPortInterface::readFromStream(s, r);
}

int TPCIDigitalkarte::RequestPortAccess() { return RequestCardRange(*this, 5); }

// ---- Opto3 ----------------------------------------------------------------------------------------

namespace {

// Entry i is the printed name of output pin i; for example, output 0 is named "Pin 11".
constexpr int kOpto3OutPin[16] = {11, 30, 12, 31, 13, 32, 14, 33, 34, 16, 35, 17, 36, 18, 37, 19};
constexpr int kOpto3InPin[16] = {2, 21, 3, 22, 4, 23, 5, 24, 25, 7, 26, 8, 27, 9, 28, 10};

} // namespace

TOpto3DOutPort::TOpto3DOutPort()
{
    FreePins();
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    for (int i = 0; i < 16; ++i)
        AddPin("Pin " + std::to_string(kOpto3OutPin[i]), "OA" + std::to_string(i), 0, 5, false);
    SetInputPort(false);
}

void TOpto3DOutPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    // A zero byte goes to base+4, and then all 16 output bits go out as one word at base+2.
    WritePortByte(uint16_t(BaseAddress + 4), 0);
    WritePortWord(uint16_t(BaseAddress + 2), GetBits16());
}

TOpto3DInPort::TOpto3DInPort()
{
    FreePins();
    Name = ByLanguage("Digitaleing\u00E4nge", "Digital inputs", "Entr\u00E9es digitales");
    for (int i = 0; i < 16; ++i)
        AddPin("Pin " + std::to_string(kOpto3InPin[i]), "OI" + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

void TOpto3DInPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    WritePortByte(uint16_t(BaseAddress + 4), 0);
    for (int i = 0; i < 2; ++i) {
        // Inputs are read inverted, so a raw 0xFF sets all eight pins of that byte to 0.
        const uint8_t b = uint8_t(~ReadPortByte(uint16_t(BaseAddress + i)));
        // This loop has no PinCount guard and relies on the 16 pins the constructor creates.
        for (int k = 0; k < 8; ++k)
            Pins[size_t(8 * i + k)]->SetValue((b >> k) & 1 ? 5.0L : 0.0L);
    }
}

TOpto3::TOpto3()
{
    Name = ByLanguage("Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3");
    // The output port is put at index 0 and the input port at index 1.
    Ports.push_back(std::make_unique<TOpto3DOutPort>());
    Ports.push_back(std::make_unique<TOpto3DInPort>());
    BuildPinList();
    BaseAddress = 0;
    CopyAddressToPorts();
}

const TSettingsTable& TOpto3::Settings() const
{
    static const TSettingsTable table{{BaseAddressIniRow(), CardAddressRow()}};
    return table;
}

void TOpto3::getKonfigData()
{
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TOpto3::ApplyConfig()
{
    TKolterPortInterface::ApplyConfig();
    CopyAddressToPorts();
}

int TOpto3::RequestPortAccess() { return RequestCardRange(*this, 6); }

// ---- PCI counter ------------------------------------------------------------------------------------

TCounter1CounterPort::TCounter1CounterPort()
{
    Name = ByLanguage("Z\u00E4hlereing\u00E4nge", "Counter inputs", "Entr\u00E9es compteur");
    NumberedPins(*this, "Z\u00E4hler ", "Counter ", "Compteur ", "Z", 1, 3, true);
}

void TCounter1CounterPort::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    for (int i = 0; i < 3; ++i) {
        // Each counter's registers sit 32 apart: at base, base+32 and base+64.
        const uint16_t a = uint16_t(BaseAddress + 32 * i);
        ReadPortByte(a); // latches the count
        // Three bytes are combined from low to high into 24 bits. For example, reading 0x10, 0x02
        // and 0x00 gives 16 + 512 = 528.
        const int32_t v = ReadPortByte(uint16_t(a + 4)) + 256 * ReadPortByte(uint16_t(a + 8)) +
                          65536 * ReadPortByte(uint16_t(a + 12));
        TPin& p = *Pins[size_t(i)];
        p.SetValue(v);
        // A nonzero byte at a+16 makes the count negative.
        if (ReadPortByte(uint16_t(a + 16)) != 0)
            p.SetValue(-p.GetValue());
    }
}

TCounter1DigitalPort::TCounter1DigitalPort()
{
    FreePins();
    Name = ByLanguage("Digitalausg\u00E4nge", "Digital outputs", "Sorties digitales");
    for (int n = 1; n <= 3; ++n)
        AddPin("Out " + std::to_string(n), "DIO" + std::to_string(n), 0, 5, false);
    SetInputPort(false);
}

void TCounter1DigitalPort::MachEsJetzt()
{
    if (BaseAddress >= 255)
        WritePortByte(uint16_t(BaseAddress + 0xFC), uint8_t(GetBits16() & 0xFF));
}

TCounter1::TCounter1()
{
    Name = "Kolter PCI-COUNTER";
    Ports.push_back(std::make_unique<TCounter1DigitalPort>());
    Ports.push_back(std::make_unique<TCounter1CounterPort>());
    BuildPinList();
    BaseAddress = 0xC000;
    CopyAddressToPorts();
    // Choice 2, which is also the default in Settings.
    Oscillator = 2;
}

const TSettingsTable& TCounter1::Settings() const
{
    static const TSettingsTable table{
        {BaseAddressIniRow(), CardAddressRow(),
         {.Kind = TSettingKind::Choice,
          .Id = "Oscillator",
          .Label = TDriverText::Word(HwTranslate, "Oszillator"),
          .Access = Field(&TCounter1::Oscillator),
          .Max = 2,
          .Default = 2,
          .Width = 100,
          .Choices = {"Ext. via [21]", "4 MHz (Option)", "20MHz"}}},
        {{"Oscillator"}}};
    return table;
}

void TCounter1::getKonfigData()
{
    TKolterPortInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCounter1::ApplyConfig()
{
    TKolterPortInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TCounter1::Reset()
{
    if (BaseAddress >= 255) {
        const uint16_t b = uint16_t(BaseAddress);
        // The register takes the choice plus one; for example, the default 20MHz choice (2) writes
        // 3.
        WritePortByte(uint16_t(b + 0xF8), uint8_t(Oscillator + 1));
        for (int i = 0; i < 3; ++i)
            WritePortByte(uint16_t(b + 32 * i), 0);
    }
    TKolterPortInterface::Reset();
}

void TCounter1::SimStart()
{
    TKolterPortInterface::SimStart();
    // Reset follows the base start, so the oscillator and counters are set up again on every
    // simulation start.
    Reset();
}

int TCounter1::RequestPortAccess() { return RequestCardRange(*this, 255); }

} // namespace vk
