/*
 * Builds the four register interfaces from one class set by width (8 or 16 bits) and direction.
 * Each owns a single data port whose pins are the register bits. A write interface has its data
 * pins first and the clock after them, and a read interface's clock is pin 0. SetValue only tracks
 * the clock's level: a high-to-low change marks an access pending, and MachEsJetzt then runs one
 * data-port access and clears the mark, so the register is touched once per falling edge. The
 * address is copied to the data port whenever configuration is applied, and addresses below 255
 * make no access.
 */
#include "hardware/ports/PortRegisters.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/PinEdit.h"

namespace vk {

// ---- data port ----------------------------------------------------------------------

TRegisterDataPort::TRegisterDataPort(const char* className, int bits, bool write)
    : className_(className), bits_(bits), write_(write)
{
    FreePins();
    Name = ByLanguage("Daten", "Data", "Donn\u00E9es");
    // Only the French label of a 16-bit read port uses a different stem.
    const char* frenchStem = (!write && bits == 16) ? "Bits " : "Bit ";
    for (int n = 0; n < bits; ++n)
        AddPin(ByLanguage("Bit ", "Bit ", frenchStem) + std::to_string(n), "D" + std::to_string(n), 0, 5, false);
    SetInputPort(!write);
}

void TRegisterDataPort::MachEsJetzt()
{
    // Addresses under 255, including the default 0, make no access.
    if (BaseAddress < 255)
        return;
    const uint16_t base = uint16_t(BaseAddress);
    if (write_) {
        // An 8-bit write sends only the low byte of the pin value: pins giving 0x1234 write 0x34.
        if (bits_ == 8)
            WritePortByte(base, uint8_t(GetBits16()));
        else
            WritePortWord(base, GetBits16());
    } else {
        SetBits16(bits_ == 8 ? ReadPortByte(base) : ReadPortWord(base));
    }
}

// ---- interfaces ---------------------------------------------------------------------

namespace {

const char* DataPortClass(int bits, bool write)
{
    if (bits == 8)
        return write ? "TwPortDOutPort" : "TrPortDInPort";
    return write ? "TwPort16DOutPort" : "TrPort16DInPort";
}

} // namespace

// The default is the 8-bit write register.
TwPort::TwPort() : TwPort(8, true) {}

TwPort::TwPort(int bits, bool write) : bits_(bits), write_(write)
{
    if (bits == 8)
        Name = write ? ByLanguage("8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)")
                     : ByLanguage("8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)");
    else
        Name = write ? ByLanguage("16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)")
                     : ByLanguage("16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)");
    HelpContext = 42000;
    Ports.push_back(std::make_unique<TRegisterDataPort>(DataPortClass(bits, write), bits, write));
    // The address starts at 0, so a fresh register makes no access until it is configured; the
    // copy gives the data port the same address.
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    CountClockInput();
}

void TwPort::CountClockInput()
{
    // One above the output pins: the hardware component takes it as its
    // input count, so the clock gets an input of its own.
    OutputPinCount = (write_ ? bits_ : 0) + 1;
}

std::string TwPort::Praefix()
{
    return std::string(write_ ? "WPort" : "RPort") + (bits_ == 8 ? "8-" : "16-");
}

std::string TwPort::BiboName()
{
    std::string s = write_ ? ByLanguage("Port-WRITE", "Port-WRITE", "Port-Ecriture")
                           : ByLanguage("Port-READ", "Port-READ", "Port-Lecture");
    return bits_ == 8 ? s : s + "\r(16)";
}

std::string TwPort::Beschriftung()
{
    std::string s = write_ ? ByLanguage("Port-WRITE", "Port-WRITE", "Port-Ecriture")
                           : ByLanguage("Port-READ", "Port-READ", "Port-Lecture");
    return bits_ == 8 ? s : s + " (16)";
}

const TSettingsTable& TwPort::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Hex,
         .Id = "Address",
         .Label = TDriverText::Word(HwTranslate, "Adresse", " [hex]"),
         .Access = Field(&TIOPort::BaseAddress),
         .Min = 0,
         .Max = 0xFFFF,
         .Width = 50,
         .MaxLength = 4},
    }};
    return table;
}

std::string TwPort::OutputPinShortName(int i)
{
    // The clock is named "|CK"; a read interface's other pins get no name.
    if (i == ClockInputPin())
        return "|CK";
    return write_ ? TTVicInterface::OutputPinShortName(i) : std::string();
}

void TwPort::SetValue(int i, Extended x)
{
    if (i == ClockInputPin()) {
        // Any level above 2.5 counts as high.
        const bool h = x > 2.5L;
        // Only a change of level counts, and only a high-to-low change sets the pending mark. A
        // repeated level does nothing.
        if (h != ClockHigh) {
            ClockHigh = h;
            if (!h)
                WritePending = true;
        }
        return;
    }
    // Data pins reach the base only on a write interface; a read interface ignores values sent to
    // them.
    if (write_)
        TTVicInterface::SetValue(i, x);
}

void TwPort::SetPinUsed(int i, bool used)
{
    // Only a write interface's data pins are marked used; the clock and every pin of a read
    // interface are not.
    if (write_ && i < ClockInputPin())
        TTVicInterface::SetPinUsed(i, used);
}

void TwPort::SimStart()
{
    // A run starts with the clock taken as low and nothing pending, so the first access needs a
    // rise and then a fall.
    ClockHigh = false;
    WritePending = false;
    // The data mapping of a run uses the true number of output pins; the
    // clock is handled by its index.
    BuildPinList();
    TTVicInterface::SimStart();
}

void TwPort::MachEsJetzt()
{
    // With no falling edge since the last step, the register is left untouched.
    if (!WritePending)
        return;
    Ports[0]->MachEsJetzt();
    WritePending = false;
}

int TwPort::RequestPortAccess()
{
    if (BaseAddress < 255)
        return 0;
    // Requests the range the access covers, one port for 8 bits and two for 16: base 0x300 at 16
    // bits asks for 0x300 to 0x301. Below 255 nothing is requested and 0 is returned.
    return PortDriver().SetPortAccess(uint16_t(BaseAddress), uint16_t(BaseAddress + bits_ / 8 - 1), true);
}

void TwPort::ApplyConfig()
{
    // The base applies first; then the new address goes to the data port, and the pin list and
    // clock count are rebuilt.
    TTVicInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
    CountClockInput();
}

void TwPort::getKonfigData()
{
    TTVicInterface::getKonfigData();
    // The pin editor lists the single data port.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TwPort::readFromStream(TStream& s, TReader& r)
{
    TTVicInterface::readFromStream(s, r);
    // Recounts after loading, so the output pin count again includes the clock.
    CountClockInput();
}

} // namespace vk
