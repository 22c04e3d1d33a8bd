/*
 * Maps an 8255 chip onto four ports (A, B and the two halves of C) and moves their pin values to
 * and from the chip's registers. ControlWord is the stored state. readFromStream, ApplyConfig and
 * getKonfigData each derive Direction from it through kInputBit. ApplyDirections then sets each
 * port's direction and rebuilds the pin list, and CopyAddressToPorts gives each port its register.
 * Reset writes the mode word to base + 3 before the base reset, and SimStart calls Reset. No
 * register is touched while the base address is below 255.
 */
#include "hardware/ports/Chip8255.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"

#include <QComboBox>

namespace vk {

namespace {

// The bit of the mode word that makes port i (A, B, CL, CH) an input.
constexpr int32_t kInputBit[4] = {0x10, 0x02, 0x01, 0x08};

// Frees any pins first, so a port rebuilt twice still has exactly count pins. Bit numbers start at
// first, so the upper half of C (first 4) gets "Port C - Bit 4" / "C4" up to bit 7.
void AddPins(TIOPort& port, const char* letter, int first, int count)
{
    port.FreePins();
    for (int i = 0; i < count; ++i) {
        const int bit = first + i;
        port.AddPin(std::string("Port ") + letter + " - Bit " + std::to_string(bit),
                    std::string(letter) + std::to_string(bit), 0, 5, false);
    }
}

} // namespace

// The name depends on IsInputPort, so each SetAs* override calls this after the base setter has
// changed it; for example "8255 Port C as input (Bit 0..3)".
void T8255Port::Rename(const char* letters, const char* bits)
{
    const std::string head = std::string("8255 Port ") + letters;
    if (IsInputPort)
        Name = head + ByLanguage(" als Eingang", " as input", " comme entr\u00E9e") + bits;
    else
        Name = head + ByLanguage(" als Ausgang", " as output", " comme sortie") + bits;
}

// ---- ports A and B ------------------------------------------------------------------

T8255PortA::T8255PortA() { AddPins(*this, "A", 0, 8); }
// The base call comes first so that Rename reads the new direction.
void T8255PortA::SetAsInput() { T8255Port::SetAsInput(); Rename("A", ""); }
void T8255PortA::SetAsOutput() { T8255Port::SetAsOutput(); Rename("A", ""); }

// Port B inherits this, so the same code serves A at b and B at b + 1: an input loads the byte
// into the pin bits, an output writes the low byte of the pin bits.
void T8255PortA::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    if (IsInputPort)
        SetBits16(ReadPortByte(uint16_t(BaseAddress)));
    else
        WritePortByte(uint16_t(BaseAddress), uint8_t(GetBits16()));
}

// Only the pin letter differs from A; CopyAddressToPorts gives B its own register.
T8255PortB::T8255PortB() { AddPins(*this, "B", 0, 8); }
void T8255PortB::SetAsInput() { T8255Port::SetAsInput(); Rename("B", ""); }
void T8255PortB::SetAsOutput() { T8255Port::SetAsOutput(); Rename("B", ""); }

// ---- port C halves --------------------------------------------------------------------

T8255PortCL::T8255PortCL() : T8255PortCL(0) {}
// firstBit_ is 0 for the lower half and 4 for the upper, and it shifts both the pin names and the
// bits read or written.
T8255PortCL::T8255PortCL(int firstBit) : firstBit_(firstBit) { AddPins(*this, "C", firstBit, 4); }
void T8255PortCL::SetAsInput() { T8255Port::SetAsInput(); Rename("C", " (Bit 0..3)"); }
void T8255PortCL::SetAsOutput() { T8255Port::SetAsOutput(); Rename("C", " (Bit 0..3)"); }

void T8255PortCL::MachEsJetzt()
{
    if (BaseAddress < 255)
        return;
    const uint16_t control = uint16_t(BaseAddress);
    // An input reads the whole port C byte and keeps only this half's four bits as 5 V or 0 V. An
    // output sends one bit command per pin, with bit 7 clear, the bit number in bits 1..3 and the
    // level in bit 0. For example, upper-half pin 1 above 2.5 V is bit 5, so the byte is (5 << 1)
    // | 1 = 0x0B.
    if (IsInputPort) {
        const uint8_t s = ReadPortByte(uint16_t(control - 1));
        for (int i = 0; i < 4 && i < PinCount(); ++i)
            Pins[size_t(i)]->SetValue((s >> (firstBit_ + i)) & 1 ? 5.0L : 0.0L);
        return;
    }
    // Bit set/reset commands leave the other half of port C alone.
    for (int i = 0; i < 4 && i < PinCount(); ++i)
        WritePortByte(control, uint8_t(((firstBit_ + i) << 1) | (GetValue(i) > 2.5L ? 1 : 0)));
}

// The upper half reuses all of the lower half's code and shifts it to bits 4..7.
T8255PortCH::T8255PortCH() : T8255PortCL(4) {}
void T8255PortCH::SetAsInput() { T8255Port::SetAsInput(); Rename("C", " (Bit 4..7)"); }
void T8255PortCH::SetAsOutput() { T8255Port::SetAsOutput(); Rename("C", " (Bit 4..7)"); }

// ---- interface ----------------------------------------------------------------------------

T8255Interface::T8255Interface()
{
    Name = "8255-Chip";
    HelpContext = 18760;
    Legacy = true;
    // The order A, B, CL, CH is the index k used by Direction, kInputBit and the bases in
    // CopyAddressToPorts.
    Ports.push_back(std::make_unique<T8255PortA>());
    Ports.push_back(std::make_unique<T8255PortB>());
    Ports.push_back(std::make_unique<T8255PortCL>());
    Ports.push_back(std::make_unique<T8255PortCH>());
    BaseAddress = 0;
    // With the default Direction {1, 0, 1, 0}, A and CL are outputs and B and CH are inputs, which
    // matches the default word 0x8A = 0x80 | 0x02 | 0x08.
    ApplyDirections();
    CopyAddressToPorts();
}

std::string T8255Interface::BiboName() { return ByLanguage("8255-Port", "8255 port", "Port 8255"); }

// The table is built once and shared by every instance, so its accessors reach the instance only
// through the interface they are given. Choice index 0 ("Eingang") is Direction 0, an input. The
// direction rows show only while the interface is neither running nor run-only.
const TSettingsTable& T8255Interface::Settings() const
{
    auto editable = [](TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; };
    auto direction = [editable](const char* id, const char* label, int k) {
        TSettingAccess a;
        a.GetNumber = [k](TIOInterface& i) { return int64_t(static_cast<T8255Interface&>(i).Direction[k]); };
        a.SetNumber = [k](TIOInterface& i, int64_t v) { static_cast<T8255Interface&>(i).Direction[k] = int32_t(v); };
        return TSettingRow{.Kind = TSettingKind::Choice,
                           .Id = id,
                           .Label = label,
                           .Access = a,
                           .Max = 1,
                           .Width = 100,
                           .Choices = {TDriverText::Word(HwTranslate, "Eingang"),
                                       TDriverText::Word(HwTranslate, "Ausgang")},
                           .Shown = editable};
    };
    // ControlWord is stored but kept off the page. 0x9B is 0x80 with all four input bits set, the
    // largest valid word, and a value outside 0x80..0x9B falls back to 0x8A.
    static const TSettingsTable table{
        {
            BaseAddressIniRow(),
            {.Kind = TSettingKind::Hex,
             .Id = "Address",
             .Label = TDriverText::Word(HwTranslate, "Basisadresse", " [hex]"),
             .Access = Field(&TIOPort::BaseAddress),
             .Min = 0,
             .Max = 0xFFFF,
             .Width = 50,
             .MaxLength = 4},
            {.Kind = TSettingKind::Caption,
             .Id = "DirectionCaption",
             .Label = TDriverText::Word(HwTranslate, "Richtung"),
             .Shown = editable},
            direction("DirA", "Port A", 0),
            direction("DirB", "Port B", 1),
            direction("DirCL", "Port CL", 2),
            direction("DirCH", "Port CH", 3),
            {.Kind = TSettingKind::Integer,
             .Id = "ControlWord",
             .Access = Field(&T8255Interface::ControlWord),
             .Min = 0x80,
             .Max = 0x9B,
             .Default = 0x8A,
             .Bad = TBadValue::Default,
             .OnPage = false},
        },
        {{"ControlWord"}}};
    return table;
}

// Bit 7 is always set and each input adds its bit: {1, 0, 1, 0} gives 0x8A, and all inputs give
// 0x9B.
int32_t T8255Interface::ControlWordOf(const int32_t direction[4])
{
    int32_t w = 0x80;
    for (int k = 0; k < 4; ++k)
        if (direction[k] == 0)
            w |= kInputBit[k];
    return w;
}

// The cast holds because the constructor put T8255Port objects in the first four slots. The pin
// list is rebuilt after every port has its new direction and name.
void T8255Interface::ApplyDirections()
{
    for (int k = 0; k < 4 && k < int(Ports.size()); ++k) {
        auto* p = static_cast<T8255Port*>(Ports[size_t(k)].get());
        if (Direction[k] == 0)
            p->SetAsInput();
        else
            p->SetAsOutput();
    }
    BuildPinList();
}

void T8255Interface::CopyAddressToPorts()
{
    const int32_t b = BaseAddress;
    // Both halves of C take the control register b + 3 as their base: they read port C at base - 1
    // and send bit commands to base. For b = 0x300 the bases are 0x300, 0x301, 0x303, 0x303.
    const int32_t bases[4] = {b, b + 1, b + 3, b + 3};
    for (size_t k = 0; k < Ports.size() && k < 4; ++k)
        Ports[k]->BaseAddress = bases[k];
}

// Below 255 nothing is requested and 0 is returned; otherwise the four registers b..b + 3 are
// requested.
int T8255Interface::RequestPortAccess()
{
    if (BaseAddress < 255)
        return 0;
    return PortDriver().SetPortAccess(uint16_t(BaseAddress), uint16_t(BaseAddress + 3), true);
}

void T8255Interface::Reset()
{
    // Below 255 lie the system's own ports: no mode word there.
    if (BaseAddress >= 255)
        WritePortByte(uint16_t(BaseAddress + 3), uint8_t(ControlWord));
    TTVicInterface::Reset();
}

void T8255Interface::SimStart()
{
    // The base start runs first, then Reset, so the mode word goes out at the start of every run.
    TTVicInterface::SimStart();
    Reset();
}

void T8255Interface::MachEsJetzt()
{
    // The halves of port C sit at the control register: a chip below 255
    // must not reach past the system's ports with them either.
    if (BaseAddress >= 255)
        TTVicInterface::MachEsJetzt();
}

void T8255Interface::getKonfigData()
{
    // Direction comes from the stored word before the base call, so anything that reads Direction
    // sees the stored directions.
    for (int k = 0; k < 4; ++k)
        Direction[k] = (ControlWord & kInputBit[k]) ? 0 : 1;
    TTVicInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    // A direction acts at once, so the pin dialog shows it before OK;
    // Cancel brings the stored ports back.
    static const char* const ids[4] = {"DirA", "DirB", "DirCL", "DirCH"};
    // The lambda captures the array by value, so it keeps its own copy of the pointers after this
    // function returns. Editors that are not found stay null and are skipped.
    QComboBox* boxes[4];
    for (int k = 0; k < 4; ++k)
        boxes[k] = qobject_cast<QComboBox*>(SettingsEditor(ids[k]));
    auto update = [this, boxes] {
        for (int k = 0; k < 4; ++k)
            if (boxes[k])
                Direction[k] = boxes[k]->currentIndex() == 0 ? 0 : 1;
        ApplyDirections();
        PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    };
    // The dialog is the connection's context, so the connections end when the dialog is destroyed.
    for (QComboBox* b : boxes)
        if (b)
            QObject::connect(b, &QComboBox::currentIndexChanged, d, update);
}

void T8255Interface::ApplyConfig()
{
    // Only while editable do the dialog's directions become the new word. Otherwise the stored
    // word wins, and Direction is reset from it below, which undoes any live changes the dialog
    // made.
    const bool editable = !IsRunning && !IsRunOnly;
    TTVicInterface::ApplyConfig();
    if (editable)
        ControlWord = ControlWordOf(Direction);
    for (int k = 0; k < 4; ++k)
        Direction[k] = (ControlWord & kInputBit[k]) ? 0 : 1;
    ApplyDirections();
    CopyAddressToPorts();
}

void T8255Interface::readFromStream(TStream& s, TReader& r)
{
    // The ports follow the stored word even when the stream held no directions of its own.
    TTVicInterface::readFromStream(s, r);
    // The ports follow the stored mode word.
    for (int k = 0; k < 4; ++k)
        Direction[k] = (ControlWord & kInputBit[k]) ? 0 : 1;
    ApplyDirections();
    CopyAddressToPorts();
}

} // namespace vk
