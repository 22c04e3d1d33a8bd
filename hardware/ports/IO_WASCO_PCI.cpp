/*
 * Reads or writes one register of a Wasco board each time the circuit's clock pin falls. TWasco
 * owns a single TWascoFunctionPort, and its settings table edits the board, the function and the
 * register index through small accessors. getKonfigData fills the board list from the vendor
 * library. SimStart opens the board's handle in the shared handle array and sets the port's Usable
 * flag only if the board opens and the register index lies within the table. On each step the
 * port's MachEsJetzt looks up that handle, finds the falling clock edge, and either copies the
 * read value onto its data pins or sends the value of its data pins to the register.
 */
#include "hardware/ports/IO_WASCO_PCI.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/ports/DLL_wasco.h"
#include "hardware/ports/MeilhausDLL.h"

#include <QLoggingCategory>

namespace vk {

// Category for the start's warnings about boards that are missing or do not open and registers
// that are unknown.
Q_LOGGING_CATEGORY(lcWasco, "velmarok.driver.wasco")

namespace {

// An entry's place in kRegisters is the RegisterIndex the port stores; Offset is what reaches the
// library calls.
struct TRegister {
    const char* Name;
    uint16_t Offset;
};

// The cards' register map: several cards share the list, so names of
// different cards may share an offset.
constexpr TRegister kRegisters[wascoregs::kCount] = {
    {"AD_CON_1", 0x00},
    {"AD_CON_2", 0x01},
    {"AD_CON_3", 0x02},
    {"AD_CON_4", 0x03},
    {"AD_CON_5", 0x0E},
    {"PIO_PORT_A", 0x04},
    {"PIO_PORT_B", 0x05},
    {"PIO_PORT_C", 0x06},
    {"PIO_CTRL", 0x07},
    {"TIMER_0", 0x08},
    {"TIMER_1", 0x09},
    {"TIMER_2", 0x0A},
    {"TIMER_CTRL", 0x0B},
    {"DA_LOW", 0x0C},
    {"DA_HIGH", 0x0D},
    {"OPTO_IN_A", 0x00},
    {"OPTO_IN_B", 0x01},
    {"OPTO_OUT_A", 0x02},
    {"OPTO_OUT_B", 0x03},
    {"OPTO_INPUT", 0x0E},
    {"OPTO_INT_CTRL", 0x21},
    {"OPT0_INT_RESET", 0x20},
    {"OPT1_INT_RESET", 0x21},
    {"OPT2_INT_RESET", 0x22},
    {"OPT3_INT_RESET", 0x23},
    {"OPT4_INT_RESET", 0x24},
    {"OPT5_INT_RESET", 0x25},
    {"OPT6_INT_RESET", 0x26},
    {"OPT7_INT_RESET", 0x27},
    {"TIMER_INT_CTRL", 0x22},
    {"TIMER_INT_RESET", 0x28},
    {"PIO1_PORT_A", 0x00},
    {"PIO1_PORT_B", 0x01},
    {"PIO1_PORT_C", 0x02},
    {"PIO1_CTRL", 0x03},
    {"PIO2_PORT_A", 0x04},
    {"PIO2_PORT_B", 0x05},
    {"PIO2_PORT_C", 0x06},
    {"PIO2_CTRL", 0x07},
    {"PIO3_PORT_A", 0x0C},
    {"PIO3_PORT_B", 0x0D},
    {"PIO3_PORT_C", 0x0E},
    {"PIO3_CTRL", 0x0F},
    {"PIO4_PORT_A", 0x10},
    {"PIO4_PORT_B", 0x11},
    {"PIO4_PORT_C", 0x12},
    {"PIO4_CTRL", 0x13},
    {"PIO5_PORT_A", 0x14},
    {"PIO5_PORT_B", 0x15},
    {"PIO5_PORT_C", 0x16},
    {"PIO5_CTRL", 0x17},
    {"PIO6_PORT_A", 0x18},
    {"PIO6_PORT_B", 0x19},
    {"PIO6_PORT_C", 0x1A},
    {"PIO6_CTRL", 0x1B},
    {"PIO7_PORT_A", 0x1C},
    {"PIO7_PORT_B", 0x1D},
    {"PIO7_PORT_C", 0x1E},
    {"PIO7_CTRL", 0x1F},
    {"PIO_RESET", 0x2F},
    {"AD_SWTRIG", 0x00},
    {"AD_ADDAT", 0x00},
    {"AD_ADRANGE", 0x02},
    {"AD_ADCONT", 0x04},
    {"AD_ADSTAT", 0x06},
    {"AD_STARTCH", 0x06},
    {"AD_STOPCH", 0x08},
    {"INTCONT", 0x0A},
    {"RESETINT", 0x0C},
    {"RESETFIFO", 0x0E},
    {"RESETERRORFLAG", 0x10},
    {"DAOUT1", 0x20},
    {"DAOUT2", 0x22},
    {"DAOUT3", 0x24},
    {"DAOUT4", 0x26},
    {"DAOUT1_16", 0x00},
    {"DAOUT2_16", 0x02},
    {"DAOUT3_16", 0x04},
    {"DAOUT4_16", 0x06},
    {"DAOUT5_16", 0x08},
    {"DAOUT6_16", 0x0A},
    {"DAOUT7_16", 0x0C},
    {"DAOUT8_16", 0x0E},
    {"DAOUT9_16", 0x10},
    {"DAOUT10_16", 0x12},
    {"DAOUT11_16", 0x14},
    {"DAOUT12_16", 0x16},
    {"DAOUT13_16", 0x18},
    {"DAOUT14_16", 0x1A},
    {"DAOUT15_16", 0x1C},
    {"DAOUT16_16", 0x1E},
    {"OPTO_IN_A_16", 0x00},
    {"OPTO_IN_B_16", 0x02},
    {"OPTO_IN_C_16", 0x04},
    {"OPTO_IN_D_16", 0x06},
    {"OPTO_OUT_A_16", 0x20},
    {"OPTO_OUT_B_16", 0x22},
    {"OPTO_OUT_C_16", 0x24},
    {"OPTO_OUT_D_16", 0x26},
    {"TTL_IN_16", 0x40},
    {"TTL_OUT_16", 0x60},
    {"TIMER_0_16", 0x80},
    {"TIMER_1_16", 0x82},
    {"TIMER_2_16", 0x84},
    {"TIMER_CTRL_16", 0x86},
    {"INT_CTRL_16", 0xA0},
    {"TIMER_INT_RESET_16", 0xBE},
    {"OPTOIN_MASK_16", 0xA2},
    {"OPTOIN_INPUT_16", 0xB0},
    {"OPTOIN_RESET_16", 0xC0},
    {"TTL_IN_A_32", 0x40},
    {"TTL_IN_B_32", 0x44},
    {"TTL_IN_C_32", 0x48},
    {"TTL_IN_D_32", 0x4C},
    {"TTL_IN_E_32", 0x50},
    {"TTL_OUT_A_32", 0x60},
    {"TTL_OUT_B_32", 0x64},
    {"TTL_OUT_C_32", 0x68},
    {"TTL_OUT_D_32", 0x6C},
    {"TTL_OUT_E_32", 0x70},
    {"TIMER_0_32", 0x80},
    {"TIMER_1_32", 0x84},
    {"TIMER_2_32", 0x88},
    {"TIMER_CTRL_32", 0x8C},
    {"INT_CTRL_32", 0xA0},
    {"TIMER_INT_RESET_32", 0xBC},
    {"DIGIN_MASK_32", 0xA4},
    {"DIGIN_INPUT_32", 0xB0},
    {"DIGIN_RESET_32", 0xC0},
};

// Ordered as the Function values 0..5: the first three read and the last three write, and Function
// % 3 picks 8, 16 or 32 bits.
const char* const kFunctions[] = {"Read Port (BYTE)",  "Read Port (WORD)",  "Read Port (DWORD)",
                                  "Write Port (BYTE)", "Write Port (WORD)", "Write Port (DWORD)"};

// Board 0 is the user's "none"; real boards run from 1 to kWascoBoards - 1, which are also the
// valid indexes of the handle array.
bool GoodBoard(int32_t board) { return board >= 1 && board < kWascoBoards; }

// Accessors for the settings rows: setting the function rebuilds the pins, and the register is cut
// to a byte, which the row's Max of 255 keeps within range.
int64_t GetFunction(TWasco& w) { return w.Port().Function; }
void SetFunction(TWasco& w, int64_t v) { w.Port().SetFunction(int(v)); }
int64_t GetRegister(TWasco& w) { return w.Port().RegisterIndex; }
void SetRegister(TWasco& w, int64_t v) { w.Port().RegisterIndex = uint8_t(v); }

} // namespace

// An index outside 0..kCount-1 gives an empty name, and Offset below gives 0 for it.
const char* wascoregs::Name(int index) { return index >= 0 && index < kCount ? kRegisters[index].Name : ""; }

uint16_t wascoregs::Offset(int index) { return index >= 0 && index < kCount ? kRegisters[index].Offset : 0; }

// ---- port -----------------------------------------------------------------------------------------

TWascoFunctionPort::TWascoFunctionPort()
{
    Name = "WASCO Port";
    // Builds eight "Read Bit" pins and the clock, so a new port reads a byte.
    SetFunction(0);
}

void TWascoFunctionPort::SetFunction(int function)
{
    // A function outside 0..5 falls back to 0; for example 7 becomes a byte read.
    Function = uint8_t(function >= 0 && function <= 5 ? function : 0);
    const bool read = Function < 3;
    // Pins are rebuilt from scratch: the data pins take indexes 0..bits-1 and the clock comes last
    // at index bits, which is where ClockPin looks for it.
    FreePins();
    for (int n = 0; n < DataBits(); ++n)
        AddPin((read ? "Read Bit" : "Write Bit") + std::to_string(n), (read ? "RB" : "WB") + std::to_string(n), 0, 5,
               false);
    // The direction is set before the clock is added, so the clock's own output flag is set
    // separately below.
    SetInputPort(read);
    // The circuit drives the clock, whatever the port's direction.
    AddPin("Clock", "|CLK", 0, 5, false)->IsOutput = 1;
}

void TWascoFunctionPort::SimStart()
{
    // The first step sees a change, so a clock low at the start accesses at once.
    TPin* clock = ClockPin();
    // A low clock at the start gives LastClock true, so the first step sees a fall and accesses
    // the register; a high clock gives false, so the first step only records the high level.
    LastClock = !(clock && clock->GetValue() >= 2.5L);
    TIOPort::SimStart();
}

void TWascoFunctionPort::MachEsJetzt()
{
    // Usable is set only by a successful TWasco::SimStart, and the board check keeps the index
    // into the handle array in range.
    if (!Running || !Usable || !WascoLoaded || BaseAddress < 1 || BaseAddress >= kWascoBoards)
        return;
    // A handle of 0 means the board was not opened in this run.
    const uint16_t handle = WascoHandles()[size_t(BaseAddress)];
    TPin* clock = ClockPin();
    if (handle == 0 || !clock)
        return;
    const bool c = clock->GetValue() >= 2.5L;
    if (c == LastClock)
        return;
    LastClock = c;
    // A rising edge only updates LastClock; the register is accessed on the fall alone.
    if (c)
        return;
    // RegisterIndex is below kCount here, because SimStart leaves the port unusable otherwise.
    const uint16_t offset = wascoregs::Offset(RegisterIndex);
    const int bits = DataBits();
    uint32_t v = 0;
    // Reads fall through to the pin loop below, while writes return once the value has been sent.
    switch (Function) {
    case 0: v = Wasco.inportB(handle, offset); break;
    case 1: v = Wasco.inportW(handle, offset); break;
    case 2: v = Wasco.inportD(handle, offset); break;
    // A byte write sends the low 8 bits of the 16-bit pin value.
    case 3: Wasco.outportB(handle, offset, uint8_t(GetBits16() & 0xFF)); return;
    case 4: Wasco.outportW(handle, offset, GetBits16()); return;
    default: Wasco.outportD(handle, offset, uint32_t(GetBits32())); return;
    }
    // The data pins only: the clock pin stays the circuit's.
    for (int n = 0; n < bits; ++n)
        Pins[size_t(n)]->SetBool((v >> n) & 1);
}

// ---- interface --------------------------------------------------------------------------------------

TWasco::TWasco()
{
    // The interface has just this one port, which Port() casts Ports[0] to.
    Ports.push_back(std::make_unique<TWascoFunctionPort>());
    Name = "WASCO PCI PORT";
    Legacy = false;
    BuildPinList();
    // Board 0 means none, so a new interface stays idle until the user picks a board.
    BaseAddress = 0;
    CopyAddressToPorts();
}

const TSettingsTable& TWasco::Settings() const
{
    // Static, so all instances share one table; the row accessors reach each instance through its
    // Port().
    static const TSettingsTable table{
        {
            BaseAddressIniRow(),
            {.Kind = TSettingKind::Choice,
             .Id = "Board",
             .Label = "Board",
             .Access = Field(&TIOPort::BaseAddress),
             .Max = kWascoBoards - 1,
             .Width = 200,
             .ChoiceList = [](TIOInterface& itf) { return static_cast<TWasco&>(itf).BoardNames; }},
            {.Kind = TSettingKind::Choice,
             .Id = "Function",
             .Label = TDriverText::Word(HwTranslate, "Funktion"),
             .Access = Number(&GetFunction, &SetFunction),
             .Max = 5,
             .Width = 200,
             .Choices = {kFunctions[0], kFunctions[1], kFunctions[2], kFunctions[3], kFunctions[4], kFunctions[5]}},
            // A stored index beyond the list is kept: the start says so.
            {.Kind = TSettingKind::Choice,
             .Id = "Register",
             .Label = "Port",
             .Access = Number(&GetRegister, &SetRegister),
             .Max = 255,
             .Default = 15,
             .Width = 200,
             .ChoiceList =
                 [](TIOInterface&) {
                     // Lists every register name in table order, so a choice's index is the stored
                     // RegisterIndex.
                     std::vector<std::string> v;
                     for (const TRegister& r : kRegisters)
                         v.emplace_back(r.Name);
                     return v;
                 }},
        },
        {{"Function"}, {"Register"}}};
    return table;
}

void TWasco::getKonfigData()
{
    // "Kein" takes index 0, so each library board's position in the list equals its board number.
    BoardNames = {HwTranslate("Kein")};
    if (CheckVendorLibrary(WascoLibrary(), "Wasco")) {
        uint8_t record[wasco::kBoardInfoSize];
        std::string name;
        // The listing stops at the first number the library gives no record for, so boards after a
        // gap are not offered.
        for (int32_t n = 1; n < kWascoBoards && WascoBoardInfo(n, record, &name); ++n)
            BoardNames.push_back(name);
    }
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TWasco::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // The function may have changed, which changes the pin count, so the pin list is rebuilt
    // before the address is copied to the port.
    BuildPinList();
    CopyAddressToPorts();
}

void TWasco::SimStart()
{
    // The port is marked unusable before any check, so every early return leaves it idle for the
    // whole run.
    TIOInterface::SimStart();
    CopyAddressToPorts();
    TWascoFunctionPort& port = Port();
    port.Usable = false;
    if (!CheckVendorLibrary(WascoLibrary(), "Wasco"))
        return;
    // Board 0 is the user's "none": idle without a word.
    if (!GoodBoard(BaseAddress))
        return;
    // A reference, so the handle opened or cleared here is the one MachEsJetzt later reads by
    // board number.
    uint16_t& handle = WascoHandles()[size_t(BaseAddress)];
    uint8_t record[wasco::kBoardInfoSize];
    std::string problem;
    if (!WascoBoardInfo(BaseAddress, record)) {
        // A board that is gone takes its handle with it.
        handle = 0;
        problem = ByLanguage("Karte ", "Board ", "Carte ") + std::to_string(BaseAddress) +
                  ByLanguage(" nicht gefunden", " not found", " introuvable");
    } else if (Wasco.openBoard(&handle, record) != 0 || handle == 0) {
        handle = 0;
        problem = ByLanguage("Karte ", "Board ", "Carte ") + std::to_string(BaseAddress) +
                  ByLanguage(" l\u00E4sst sich nicht \u00F6ffnen", " does not open", " ne s'ouvre pas");
    } else if (port.RegisterIndex >= wascoregs::kCount) {
        problem = "Port " + std::to_string(port.RegisterIndex) + ByLanguage(" unbekannt", " unknown", " inconnu");
    }
    if (!problem.empty()) {
        // The message goes both to the log and to the user through HwWarning.
        problem += ByLanguage("; es wird nichts gesendet.", "; nothing is sent.", " ; rien n'est envoy\u00E9.");
        qCWarning(lcWasco) << problem.c_str();
        HwWarning(Name, problem);
        return;
    }
    port.Usable = true;
}

} // namespace vk
