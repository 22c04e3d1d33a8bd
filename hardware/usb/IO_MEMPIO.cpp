/*
 * Builds the meM-PIO interface's four port groups and keeps their directions in step with
 * ControlWord. CopyAddressToPorts sets each group to input or output from its InputBit, and the
 * settings rows, the dialog's combo boxes and DirectionChanged carry a new direction to the ports
 * and to the module. In each step, a port's MachEsJetzt first hands the value its last exchange
 * read to its pins, then decides what its Call on the worker should read and write. C low only
 * stores its nibble, and C high sends both halves as one byte. Port(g) indexes Ports by group, so
 * the ports are pushed in group order.
 */
#include "hardware/usb/IO_MEMPIO.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"

#include <QComboBox>

namespace vk {

namespace {

// Each array is indexed by group (A, B, CLow, CHigh), so its order must match mempiogroup.
const char* const kGroupClass[] = {"TMEMPIOPortA", "TMEMPIOPortB", "TMEMPIOPortCL", "TMEMPIOPortCH"};
const char* const kGroupRow[] = {"PortA", "PortB", "PortCL", "PortCH"};
const char* const kGroupLabel[] = {"Port A", "Port B", "Port CL", "Port CH"};

// The port's name by direction and language.
std::string GroupName(uint8_t group, bool input)
{
    // The two halves of C share the letter C and differ only by the bit range appended after the
    // direction; for example, C high as input gives "Port C" + " as input" + " (Bit 4..7)".
    const char letter = group == mempiogroup::A ? 'A' : group == mempiogroup::B ? 'B' : 'C';
    const std::string half = group == mempiogroup::CLow ? " (Bit 0..3)" : group == mempiogroup::CHigh ? " (Bit 4..7)" : "";
    const std::string port = std::string("Port ") + letter;
    return port + ByLanguage(input ? " als Eingang" : " als Ausgang", input ? " as input" : " as output",
                             input ? " en entr\u00E9e" : " en sortie") +
           half;
}

} // namespace

TMEMPIOPort::TMEMPIOPort(TBMCMEMPIO& owner, uint8_t group) : Owner(owner), Group(group)
{
    const char letter = group == mempiogroup::A ? 'A' : group == mempiogroup::B ? 'B' : 'C';
    // A and B get pins 0..7, C low gets pins 0..3 and C high gets pins 4..7. The test group >=
    // CLow relies on the enum order.
    const int first = group == mempiogroup::CHigh ? 4 : 0;
    const int count = group >= mempiogroup::CLow ? 4 : 8;
    for (int n = first; n < first + count; ++n)
        AddPin(std::string("Port ") + letter + " - Bit " + std::to_string(n), std::string(1, letter) + std::to_string(n),
               0, 5, false);
}

std::string TMEMPIOPort::ClassName() const { return kGroupClass[Group]; }

// This is the module's port number for the read and write calls; both halves of C use 3.
int16_t TMEMPIOPort::Number() const { return Group == mempiogroup::A ? 1 : Group == mempiogroup::B ? 2 : 3; }

void TMEMPIOPort::DirectionCall(void* control, bool input) const
{
    mempio::SetDirection_t set = Group == mempiogroup::A      ? MemPio.SetDirPort1
                                 : Group == mempiogroup::B    ? MemPio.SetDirPort2
                                 : Group == mempiogroup::CLow ? MemPio.SetDirPort3L
                                                              : MemPio.SetDirPort3H;
    // Input passes 0 and output passes 1. Without the library or a control, nothing is called.
    if (MemPioLoaded && control)
        set(control, input ? 0 : 1);
}

void TMEMPIOPort::SetDirection(bool input)
{
    SetInputPort(input);
    // The module hears of the change only while a control exists and the device number is above 0.
    // The name and short names are rebuilt from the group's letter and first bit either way, as in
    // the constructor.
    if (Owner.Control && BaseAddress > 0)
        Owner.DirectionChanged(*this, input);
    Name = GroupName(Group, input);
    const char letter = Group == mempiogroup::A ? 'A' : Group == mempiogroup::B ? 'B' : 'C';
    const int first = Group == mempiogroup::CHigh ? 4 : 0;
    for (size_t i = 0; i < Pins.size(); ++i)
        Pins[i]->ShortName = std::string(1, letter) + std::to_string(first + int(i));
}

void TMEMPIOPort::SetAsInput() { SetDirection(true); }
void TMEMPIOPort::SetAsOutput() { SetDirection(false); }

void TMEMPIOPort::SimStart()
{
    TIOPort::SimStart();
    // No output byte equals an inverted shadow: every output goes out first.
    Shadow = uint16_t(~Shadow);
    // This drops a read left from the previous run, so its value cannot reach the pins in the
    // first step.
    read_ = false;
}

void TMEMPIOPort::MachEsJetzt()
{
    if (!Owner.Control || !Running || BaseAddress == 0 || !MemPioLoaded)
        return;
    // StartCalls sets the module's directions from DirInput on the worker.
    DirInput = IsInputPort;
    // What the last exchange read.
    if (read_) {
        read_ = false;
        // A value read while the port was input reaches its pins only if the port is still input.
        // Each half of C takes its nibble of port C's byte; for example, readValue_ 0xA5 gives C
        // low 0x5 and C high 0xA.
        if (IsInputPort)
            SetBits16(Group == mempiogroup::CHigh  ? uint16_t((readValue_ >> 4) & 0x0F)
                      : Group == mempiogroup::CLow ? uint16_t(readValue_ & 0x0F)
                                                   : uint16_t(readValue_ & 0xFF));
    }
    // An input port reads in every step. A write is due only when the output byte differs from
    // Shadow.
    readDue_ = IsInputPort;
    writeDue_ = false;
    switch (Group) {
    case mempiogroup::A:
    case mempiogroup::B:
        if (!IsInputPort) {
            const uint16_t m = GetBits16();
            writeDue_ = m != Shadow;
            write_ = Shadow = m;
        }
        break;
    case mempiogroup::CLow:
        // C low writes nothing itself; its nibble waits for C high's step.
        if (!IsInputPort)
            LowNibble = GetBits16() & 0x0F;
        break;
    default: {
        // Both halves go out as one byte.
        uint16_t m = IsInputPort ? 0 : uint16_t(GetBits16() << 4);
        m |= Owner.Port(mempiogroup::CLow).LowNibble;
        writeDue_ = m != Shadow;
        write_ = Shadow = m;
        break;
    }
    }
    Due = readDue_ || writeDue_;
}

// This runs on the worker with the control. The read comes before the write, and read_ lets the
// next MachEsJetzt take readValue_.
void TMEMPIOPort::Call(void* c)
{
    if (readDue_) {
        readValue_ = MemPio.PortRead(c, Number());
        read_ = true;
    }
    if (writeDue_)
        MemPio.PortWrite(c, Number(), write_);
}

TBMCMEMPIO::TBMCMEMPIO() : TBmcModule(&MemPioLibrary, &MemPioWorker, MemPio.Create, MemPio.Free)
{
    Name = "BMC meM-PIO";
    for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g)
        Ports.push_back(std::make_unique<TMEMPIOPort>(*this, g));
    // Device number 0 means no module access. CopyAddressToPorts then sets the directions from the
    // default ControlWord 0x8A, which makes B and C high inputs and A and C low outputs.
    BaseAddress = 0;
    MakeControl();
    CopyAddressToPorts();
    BuildPinList();
}

uint8_t TBMCMEMPIO::InputBit(uint8_t group)
{
    // There is no bounds check, so group must be 0..3.
    static const uint8_t bits[] = {0x10, 0x02, 0x01, 0x08};
    return bits[group];
}

void TBMCMEMPIO::SetDisableErrors()
{
    if (MemPioLoaded)
        MemPio.SetDisableErrors(Control.Get(), 1);
}

void TBMCMEMPIO::SetCardId(int32_t card)
{
    if (MemPioLoaded)
        MemPio.SetCardId(Control.Get(), card);
}

void TBMCMEMPIO::DirectionChanged(TMEMPIOPort& port, bool input)
{
    // While attached, the change waits for the setup that SetupDue arranges. Otherwise
    // DirectionCall runs now, holding the worker's lock.
    if (Attached())
        SetupDue();
    else
        Worker().Locked([&] { port.DirectionCall(Control.Get(), input); });
}

void TBMCMEMPIO::StartCalls(void* control)
{
    // Every group's direction comes from DirInput, the direction each port's last step saw.
    for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g)
        Port(g).DirectionCall(control, Port(g).DirInput);
}

void TBMCMEMPIO::Service()
{
    if (MemPioLoaded)
        MemPio.Service(Control.Get());
}

void TBMCMEMPIO::CopyAddressToPorts()
{
    for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g) {
        TMEMPIOPort& p = Port(g);
        // BaseAddress is set before the direction, so SetAsInput and SetAsOutput can tell the
        // module when the device number is above 0.
        p.BaseAddress = BaseAddress;
        if (ControlWord & InputBit(g))
            p.SetAsInput();
        else
            p.SetAsOutput();
    }
}

namespace {

// A group's row: 0 "Eingang" while its bit is set, 1 "Ausgang".
TSettingAccess DirectionAccess(uint8_t group)
{
    TSettingAccess a;
    a.GetNumber = [group](TIOInterface& i) {
        // Choice 0 means input, so this returns 0 while the group's bit is set.
        return int64_t((static_cast<TBMCMEMPIO&>(i).ControlWord & TBMCMEMPIO::InputBit(group)) ? 0 : 1);
    };
    a.SetNumber = [group](TIOInterface& i, int64_t v) {
        auto& pio = static_cast<TBMCMEMPIO&>(i);
        // Bit 7 is forced on each write, so ControlWord stays a mode-set byte. For example, from
        // 0x8A, setting A to input gives 0x9A, and setting B to output gives 0x88.
        pio.ControlWord |= 0x80;
        if (v == 0)
            pio.ControlWord |= TBMCMEMPIO::InputBit(group);
        else
            pio.ControlWord &= ~int32_t(TBMCMEMPIO::InputBit(group));
    };
    return a;
}

} // namespace

const TSettingsTable& TBMCMEMPIO::Settings() const
{
    // The table is built once on first use and shared by every instance; its lambdas reach the
    // interface through their argument.
    static const TSettingsTable table = [] {
        auto editable = [](TIOInterface& i) { return CardTypeEditable(i); };
        std::vector<TSettingRow> rows{BaseAddressIniRow(), BmcDeviceRow()};
        rows.push_back({.Kind = TSettingKind::Caption,
                        .Id = "Direction",
                        .Label = TDriverText::Word(HwTranslate, "Richtung"),
                        .Shown = editable});
        for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g)
            rows.push_back({.Kind = TSettingKind::Choice,
                            .Id = kGroupRow[g],
                            .Label = kGroupLabel[g],
                            .Access = DirectionAccess(g),
                            .Max = 1,
                            .Width = 100,
                            .Choices = {TDriverText::Word(HwTranslate, "Eingang"),
                                        TDriverText::Word(HwTranslate, "Ausgang")},
                            .Shown = editable});
        // The raw byte is stored but not shown on the page, and its range 0x80..0xFF keeps bit 7
        // set. The four group rows edit the same field.
        rows.push_back({.Kind = TSettingKind::Integer,
                        .Id = "ControlWord",
                        .Access = Field(&TBMCMEMPIO::ControlWord),
                        .Min = 0x80,
                        .Max = 0xFF,
                        .Default = 0x8A,
                        .OnPage = false});
        return TSettingsTable{std::move(rows), {{"ControlWord"}}};
    }();
    return table;
}

void TBMCMEMPIO::getKonfigData()
{
    TBmcModule::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    QComboBox* rows[4];
    for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g)
        if (!(rows[g] = qobject_cast<QComboBox*>(SettingsEditor(kGroupRow[g]))))
            return; // a run is on: the directions stay
    // The ports (and a chosen module) follow a new direction at once; Cancel
    // brings the stored ones back.
    for (QComboBox* row : rows)
        QObject::connect(row, &QComboBox::currentIndexChanged, d, [this, rows] {
            // rows is captured by value, as an array copy, so the handler does not depend on the
            // local array. Index 1 is "Ausgang", matching the order of the choices.
            for (uint8_t g = mempiogroup::A; g <= mempiogroup::CHigh; ++g)
                if (rows[g]->currentIndex() == 1)
                    Port(g).SetAsOutput();
                else
                    Port(g).SetAsInput();
            // The pin list and the dialog's port list are rebuilt after every change, so the pin
            // editor shows the renamed pins.
            BuildPinList();
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        });
}

void TBMCMEMPIO::ApplyConfig()
{
    TBmcModule::ApplyConfig();
    // ControlWord may have changed through the settings rows, so the ports take it again before
    // the pin list is rebuilt.
    CopyAddressToPorts();
    BuildPinList();
}

void TBMCMEMPIO::readFromStream(TStream& s, TReader& r)
{
    TBmcModule::readFromStream(s, r);
    // Loading replaces ControlWord and BaseAddress, so the ports take them again here.
    CopyAddressToPorts();
    BuildPinList();
}

// This keeps all groups and calls of the meM-PIO; only the name, prefix and library titles differ.
TBMCUSBPIO::TBMCUSBPIO() { Name = "BMC USB-PIO"; }

} // namespace vk
