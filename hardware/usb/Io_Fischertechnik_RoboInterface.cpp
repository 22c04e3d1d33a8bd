/*
 * Moves bytes between the pins and the ROBO Interface's transfer area. Each port holds a pointer
 * to the area and an offset, and its MachEsJetzt copies between that part of the area and its
 * pins. The interface creates twelve ports: four digital input modules, four output modules, then
 * analog, IR, PWM and timer. On SimStart it opens the chosen device, starts the library's transfer
 * and passes the area's address to every port through CopyAddressToPorts. SimStop, and any start
 * that gives up, hand a null area to the ports instead, so their steps do nothing.
 */
#include "hardware/usb/Io_Fischertechnik_RoboInterface.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Fischertechnik_RoboInterface.h"

#include <QLoggingCategory>

#include <cfenv>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcRobo, "velmarok.driver.robo")

namespace {

const char* const kDinNames[4] = {"E1..E8", "ROBO Ext.1: E9..E16", "ROBO Ext.2: E17..E24", "ROBO Ext.3: E25..E32"};
const char* const kDoutNames[4] = {"O1..O8 (M1-M4)", "ROBO Ext.1: O9..O16 (M5-M8)", "ROBO Ext.2: O17..O24 (M9-M12)",
                                   "ROBO Ext.3: O25..O32 (M13-M16)"};

struct TAnalogPin {
    const char* name;
    const char* shortName;
    int max;
};
const TAnalogPin kAnalog[16] = {
    {"AX (0x10)", "AX", 1023},         {"AY (0x12)", "AY", 1023},         {"A1 (0x14)", "A1", 10},
    {"A2 (0x16)", "A2", 10},           {"AZ (0x18)", "AZ", 10},           {"AV (0x1A)", "AV", 10},
    {"D1 (0x1C)", "D1", 10},           {"D2 (0x1E)", "D2", 10},           {"AX (Ext1) (0x20)", "AXE1", 1023},
    {"AX (Ext2) (0x22)", "AXE2", 1023}, {"AX (Ext3) (0x24)", "AXE3", 1023}, {"DS1 (0x26)", "DS1", 1023},
    {"DS2 (0x28)", "DS2", 1023},       {"Res1 (0x2A)", "Res1", 1023},     {"Res2 (0x2C)", "Res2", 1023},
    {"Res3 (0x2E)", "Res3", 1023}};

const char* const kTimers[6][2] = {{"Timer 1ms inc.", "1ms"},   {"Timer 10ms inc.", "10ms"},
                                   {"Timer 100ms inc.", "100ms"}, {"Timer 1s inc.", "1s"},
                                   {"Timer 10s inc.", "10s"},     {"Timer 1min inc.", "1m"}};

// Adds count pins named stem plus the numbers first..first+count-1, each name serving as both long
// and short name; stem "E", first 9, count 8 gives E9..E16.
void AddNumbered(TIOPort& p, const char* stem, int first, int count)
{
    for (int n = first; n < first + count; ++n) {
        const std::string name = stem + std::to_string(n);
        p.AddPin(name, name, 0, 5, false);
    }
}

// Entry 0 is none; each interface the library counts follows, numbered from 1 while the library's
// handles are indexed from 0. Without the library only the none entry is offered, and at most 255
// interfaces are listed so the index fits a uint8_t.
std::vector<std::string> DeviceItems(TIOInterface&)
{
    std::vector<std::string> items{HwTranslate("Kein")};
    if (!FTLibLoaded)
        return items;
    const uint32_t n = FTLib.DeviceCount()();
    for (uint32_t i = 1; i <= n && i < 256; ++i) {
        const char* name = FTLib.GetFtLongNameStrg(FTLib.GetFtUsbDeviceHandle(uint8_t(i - 1)));
        items.push_back("Interface #" + std::to_string(i) + "-" + (name ? name : ""));
    }
    return items;
}

// Reading gives the device number, the low byte of BaseAddress. Writing stores the whole value in
// BaseAddress and passes the area pointer to the ports again. The visible choice and the hidden
// INI entry both use it.
TSettingAccess DeviceAccess()
{
    return Number<TRoboInterface>([](TRoboInterface& r) { return int64_t(r.DeviceNumber()); },
                                  [](TRoboInterface& r, int64_t v) {
                                      r.BaseAddress = int32_t(v);
                                      r.CopyAddressToPorts();
                                  });
}

} // namespace

// At an even address one relaxed atomic 16-bit load reads the word, in the machine's byte order.
// At an odd address the word is built from two byte reads, low byte first.
uint16_t RoboWord(const uint8_t* area, int offset)
{
    const uint8_t* p = area + offset;
    if ((reinterpret_cast<uintptr_t>(p) & 1) == 0)
        return __atomic_load_n(reinterpret_cast<const uint16_t*>(p), __ATOMIC_RELAXED);
    return uint16_t(p[0] | p[1] << 8);
}

// Maps 0..100 % onto 0..7 after clamping: 30 % gives 2.1 and so 2, 64 % gives 4.48 and so 4, 150 %
// is clamped to 100 and gives 7, -5 % gives 0.
uint8_t RoboPwmLevel(Extended percent)
{
    const double v = std::clamp(double(percent), 0.0, 100.0);
    // The default rounding gives halves to the even neighbour (3.5 -> 4).
    return uint8_t(std::nearbyint(v * 7.0 / 100.0));
}

// ---- ports ------------------------------------------------------------------------

TRoboInterfaceDINPort::TRoboInterfaceDINPort(int module)
{
    Name = kDinNames[module];
    // The inputs of module m sit in area byte m, so only offsets 0..3 occur.
    Offset = uint8_t(module);
    // Pin numbers run on across the modules: module 1 holds E9..E16 and module 3 holds E25..E32.
    AddNumbered(*this, "E", 8 * module + 1, 8);
    SetInputPort(true);
}

void TRoboInterfaceDINPort::MachEsJetzt()
{
    // The byte becomes the port's bit pattern. Without an area, the device not being open, the
    // pins keep their values.
    if (Area)
        SetBits16(Area[Offset]);
}

TRoboInterfaceDOUTPort::TRoboInterfaceDOUTPort(int module)
{
    Name = kDoutNames[module];
    // Outputs of module m go to byte 64+m; module 2, for example, writes byte 66.
    Offset = uint8_t(64 + module);
    AddNumbered(*this, "O", 8 * module + 1, 8);
    SetInputPort(false);
}

void TRoboInterfaceDOUTPort::MachEsJetzt()
{
    // Only the low eight bits of the port's pattern fit into the byte.
    if (Area)
        Area[Offset] = uint8_t(GetBits16() & 0xFF);
}

TRoboInterfaceAINPort::TRoboInterfaceAINPort()
{
    Name = "A1,A2, AY, AY, ...";
    Offset = 16;
    for (const TAnalogPin& a : kAnalog) {
        TPin* p = AddPin(a.name, a.shortName, 0, a.max, true);
        // Every pin's raw range is 0..1023, while its own range from kAnalog is 0..10 for A1, A2,
        // AZ, AV, D1 and D2.
        p->RawMax = 1023;
    }
    SetInputPort(true);
}

void TRoboInterfaceAINPort::MachEsJetzt()
{
    if (!Area)
        return;
    // Pin i reads the word at 16+2i, so the sixteenth pin reads bytes 46 and 47.
    for (size_t i = 0; i < Pins.size() && i < 16; ++i)
        Pins[i]->SetRaw(RoboWord(Area, 16 + 2 * int(i)));
}

TRoboInterfaceRFPort::TRoboInterfaceRFPort()
{
    Name = "IR Control";
    Offset = 14;
    AddNumbered(*this, "T", 0, 4);
    AddPin("C", "C", 0, 5, false);
    SetInputPort(true);
}

void TRoboInterfaceRFPort::MachEsJetzt()
{
    // Only the low five bits of byte 14 are kept, one for each of the five pins T0..T3 and C.
    if (Area)
        SetBits16(Area[14] & 31);
}

TRoboInterfacePWMPort::TRoboInterfacePWMPort()
{
    Name = "PWM";
    Offset = 80;
    for (int n = 1; n <= 32; ++n) {
        const std::string name = "PW" + std::to_string(n);
        AddPin(name, name, 0, 100, false);
    }
    SetInputPort(false);
}

void TRoboInterfacePWMPort::MachEsJetzt()
{
    if (!Area)
        return;
    // Pin i writes byte 80+i, so PW32 writes byte 111.
    for (size_t i = 0; i < Pins.size() && i < 32; ++i)
        Area[80 + i] = RoboPwmLevel(Pins[i]->GetValue());
}

TRoboInterfaceTimerPort::TRoboInterfaceTimerPort()
{
    Name = "Timer";
    Offset = 48;
    for (const auto& t : kTimers)
        AddPin(t[0], t[1], 0, 5, false);
    SetInputPort(true);
}

void TRoboInterfaceTimerPort::MachEsJetzt()
{
    if (!Area)
        return;
    // Timer word i is read at 48+2i and set as the pin's value directly, not through SetRaw.
    for (size_t i = 0; i < Pins.size() && i < 6; ++i)
        Pins[i]->SetValue(RoboWord(Area, 48 + 2 * int(i)));
}

// ---- interface --------------------------------------------------------------------

TRoboInterface::TRoboInterface()
{
    Name = "ROBO Interface";
    HelpContext = 35500;
    Legacy = true;
    // This order fixes the order of the port list and the pin list.
    for (int m = 0; m < 4; ++m)
        Ports.push_back(std::make_unique<TRoboInterfaceDINPort>(m));
    for (int m = 0; m < 4; ++m)
        Ports.push_back(std::make_unique<TRoboInterfaceDOUTPort>(m));
    Ports.push_back(std::make_unique<TRoboInterfaceAINPort>());
    Ports.push_back(std::make_unique<TRoboInterfaceRFPort>());
    Ports.push_back(std::make_unique<TRoboInterfacePWMPort>());
    Ports.push_back(std::make_unique<TRoboInterfaceTimerPort>());
    BaseAddress = 0;
    // The library is loaded at once so the device choice can be offered; the ports still get a
    // null area because nothing is open yet.
    LoadFTLibDLL();
    CopyAddressToPorts();
    BuildPinList();
}

bool TRoboInterface::CheckLibrary()
{
    if (LoadFTLibDLL())
        return true;
    qCWarning(lcRobo) << "library missing:" << FTLibLibrary().ErrorText().c_str();
    ShowDriverMissing(Name);
    return false;
}

void TRoboInterface::CopyAddressToPorts()
{
    // The base copies the address first. Each ROBO port then gets the area pointer, which is null
    // whenever the interface is not open.
    TIOInterface::CopyAddressToPorts();
    for (auto& p : Ports)
        if (auto* r = dynamic_cast<TRoboInterfacePort*>(p.get()))
            r->Area = Area;
}

void TRoboInterface::SimStart()
{
    // All state is cleared and handed to the ports before any check, so each early return below
    // leaves every port idle.
    Opened = false;
    Area = nullptr;
    Handle = nullptr;
    CopyAddressToPorts();
    if (!CheckLibrary())
        return;
    // Device 0 is none: the library is not asked for an index before its first.
    if (DeviceNumber() == 0) {
        qCInfo(lcRobo) << "no device chosen, interface idle";
        return;
    }
    // The library's device list is built again before the count is checked.
    FTLib.InitFtLib();
    FTLib.InitFtUsbDeviceList();
    // A number beyond the interfaces found is not asked for either.
    if (uint32_t(DeviceNumber()) > FTLib.DeviceCount()()) {
        qCWarning(lcRobo) << "interface" << DeviceNumber() << "not found, interface idle";
        return;
    }
    // Device number n takes the library's index n-1.
    Handle = FTLib.GetFtUsbDeviceHandle(uint8_t(DeviceNumber() - 1));
    Opened = Handle && FTLib.OpenFtUsbDevice(Handle) == 0;
    if (!Opened) {
        qCWarning(lcRobo) << "interface" << DeviceNumber() << "did not open";
        return;
    }
    FTLib.DistanceMode()(Handle, 1, 20, 20, 500, 500, 2, 2);
    FTLib.StartFtTransferArea(Handle, nullptr);
    Area = FTLib.GetFtTransferAreaAddress(Handle);
    // The area's address exists only after the transfer has started. It is copied to the ports
    // once more after the base start.
    TIOInterface::SimStart();
    CopyAddressToPorts();
}

void TRoboInterface::SimStop()
{
    // The base stop runs while the area is still valid. The transfer is stopped and the device
    // closed only if it was opened with the library present.
    TIOInterface::SimStop();
    if (FTLibLoaded && Opened) {
        FTLib.StopFtTransferArea(Handle);
        FTLib.CloseFtDevice(Handle);
    }
    Opened = false;
    Area = nullptr;
    CopyAddressToPorts();
}

void TRoboInterface::MachEsJetzt()
{
    // Outside an open run a step does nothing, not even the base's port steps.
    if (Opened && Area)
        TIOInterface::MachEsJetzt();
}

const TSettingsTable& TRoboInterface::Settings() const
{
    // Both entries go through DeviceAccess: the visible choice, and a hidden value kept as hex up
    // to 255 under the INI key "Device".
    static const TSettingsTable table{{
        {.Kind = TSettingKind::Choice,
         .Id = "Device",
         .Label = TDriverText::Word(HwTranslate, "Gerät"),
         .Access = DeviceAccess(),
         .Width = 250,
         .ChoiceList = DeviceItems},
        {.Kind = TSettingKind::Hex, .Id = "DeviceIni", .Access = DeviceAccess(), .IniKey = "Device", .Max = 255,
         .OnPage = false},
    }};
    return table;
}

void TRoboInterface::getKonfigData()
{
    // The library's device list is refreshed before the dialog is filled, so DeviceItems sees the
    // current count.
    if (CheckLibrary()) {
        FTLib.InitFtLib();
        FTLib.InitFtUsbDeviceList();
    }
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

int TRoboInterface::RunConfigDialog()
{
    // Without the library there is nothing to choose (getKonfigData said so).
    if (!FTLibLoaded) {
        // The configuration is restored and 2 returned without showing the dialog.
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TRoboInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // Pins and area pointers are rebuilt after the base has applied the new device number.
    BuildPinList();
    CopyAddressToPorts();
}

} // namespace vk
