/*
 * Drives IO-Warrior USB chips through the iowkit library, which is loaded once and shared with one
 * exchange worker. Each interface has eight-bit write and read ports. In a run, MachEsJetzt on the
 * window side puts the write ports' bytes into wanted_ and copies the newest reading from latest_
 * into the read ports. Exchange on the worker thread takes that request and does the chip write
 * and read in Transfer. The IO-Warrior 56 subclass adds three ports of each kind and has its own
 * report size.
 */
#include "hardware/usb/Io_USB_Warrior.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcWarrior, "velmarok.driver.iowarrior")

bool IowKitLoaded = false;
TIowKitEntries IowKit;

namespace {
iowkit::Handle OpenedAtLoad = nullptr;
} // namespace

TVendorLibrary& IowKitLibrary()
{
    using E = TIowKitEntries;
    // Entries marked Optional are bound to Unused, so a library without them still loads.
    static TVendorBinding<E> lib("iowkit.dll", IowKit, IowKitLoaded,
                                 {
                                     {"IowKitOpenDevice", &E::IowKitOpenDevice},
                                     {"IowKitCloseDevice", &E::IowKitCloseDevice},
                                     {"IowKitWrite", &E::IowKitWrite},
                                     Optional("IowKitRead", &E::Unused),
                                     {"IowKitReadNonBlocking", &E::IowKitReadNonBlocking},
                                     Optional("IowKitReadImmediate", &E::Unused),
                                     {"IowKitGetNumDevs", &E::IowKitGetNumDevs},
                                     {"IowKitGetDeviceHandle", &E::IowKitGetDeviceHandle},
                                     Optional("IowKitSetLegacyOpenMode", &E::Unused),
                                     {"IowKitGetProductId", &E::IowKitGetProductId},
                                     Optional("IowKitGetRevision", &E::Unused),
                                     Optional("IowKitGetThreadHandle", &E::Unused),
                                     Optional("IowKitGetSerialNumber", &E::Unused),
                                     {"IowKitSetTimeout", &E::IowKitSetTimeout},
                                     Optional("IowKitSetWriteTimeout", &E::Unused),
                                     Optional("IowKitCancelIo", &E::Unused),
                                     Optional("IowKitVersion", &E::Unused),
                                 });
    // The unload hook is installed only on the first call, however often the library is asked for.
    static const bool hooked = [] {
        // The chips opened at the load are closed with the library.
        lib.OnUnload = [] {
            if (IowKit.IowKitCloseDevice)
                IowKit.IowKitCloseDevice(OpenedAtLoad);
            OpenedAtLoad = nullptr;
        };
        return true;
    }();
    (void)hooked;
    return lib;
}

bool LoadIowKitDLL()
{
    if (IowKitLoaded)
        return true;
    if (!IowKitLibrary().Load())
        return false;
    // The handle from opening the chips at load is kept so the unload hook can close them with the
    // library.
    OpenedAtLoad = IowKit.IowKitOpenDevice();
    return true;
}

void UnloadIowKitDLL()
{
    // No exchange may run into a library on its way out.
    IowKitWorker().StopAll();
    // The worker is stopped first, so that no exchange is still calling into the library while it
    // unloads.
    IowKitLibrary().Unload();
}

TLibraryWorker& IowKitWorker()
{
    // One worker serves every IO-Warrior interface, so the library's calls are serialized through
    // it.
    static TLibraryWorker worker;
    return worker;
}

// ---- ports ------------------------------------------------------------------------

void TWarriorDIOPort::SetPortLetter(int digit)
{
    // Pins are dropped and rebuilt, so calling this again renames the port instead of adding pins;
    // for example, input digit 2 gives "Port 2 (Read)" with pins R2.0 to R2.7.
    FreePins();
    const std::string d = std::to_string(digit);
    Name = "Port " + d + (IsInputPort ? " (Read)" : " (Write)");
    for (int bit = 0; bit < 8; ++bit)
        AddPin("Port " + d + " Bit " + std::to_string(bit), (IsInputPort ? "R" : "W") + d + "." + std::to_string(bit),
               0, 5, false);
    SetInputPort(IsInputPort);
}

// ---- interface --------------------------------------------------------------------

TWarrior::TWarrior()
{
    Name = NameText;
    HelpContext = 35500;
    // Adds ports 0 to 3 for writing, then 0 to 3 for reading, at indices 0 to 7.
    AddPorts(0, 3);
    BaseAddress = 0;
    LoadIowKitDLL();
    CopyAddressToPorts();
    BuildPinList();
}

void TWarrior::AddPorts(int from, int to)
{
    // All write ports of the range come before its read ports; WritePort and ReadPort rely on this
    // order.
    for (int input = 0; input < 2; ++input)
        for (int d = from; d <= to; ++d) {
            auto p = std::make_unique<TWarriorDIOPort>();
            p->IsInputPort = input == 1;
            p->SetPortLetter(d);
            Ports.push_back(std::move(p));
        }
}

TWarrior::~TWarrior() { Leave(); }

// The base ports sit at 0 to 3 (write) and 4 to 7 (read), and the 56's extra ports at 8 to 10 and
// 11 to 13; for example, WritePort(5) is index 9 and ReadPort(5) is index 12.
TIOPort& TWarrior::WritePort(int n) { return *Ports[size_t(n < 4 ? n : 8 + (n - 4))]; }
TIOPort& TWarrior::ReadPort(int n) { return *Ports[size_t(n < 4 ? 4 + n : 11 + (n - 4))]; }

bool TWarrior::CheckLibrary()
{
    if (LoadIowKitDLL())
        return true;
    qCWarning(lcWarrior) << "library missing:" << IowKitLibrary().ErrorText().c_str();
    ShowDriverMissing(NameText);
    return false;
}

void TWarrior::SimStart()
{
    FirstStep = true;
    Handle = nullptr;
    ProductId = 0;
    if (!CheckLibrary())
        return;
    // A number with no chip behind it is not asked for.
    IowKitWorker().Locked([this] {
        // Only chip numbers 1 up to the connected count get a handle; 0 (the "Kein" choice) and
        // numbers past the count leave the interface idle.
        if (DeviceNumber() >= 1 && uint32_t(DeviceNumber()) <= IowKit.IowKitGetNumDevs()) {
            Handle = IowKit.IowKitGetDeviceHandle(uint32_t(DeviceNumber()));
            if (Handle) {
                ProductId = uint16_t(IowKit.IowKitGetProductId(Handle) & 0xFFFF);
                IowKit.IowKitSetTimeout(Handle, 1000);
            }
        } else {
            qCInfo(lcWarrior) << "no chip number" << DeviceNumber() << ", interface idle";
        }
    });
    // The packed output is never negative, so -1 makes the first Transfer always write.
    Last = -1;
    wanted_.Clear();
    latest_.Clear();
    TIOInterface::SimStart();
    CopyAddressToPorts();
    OnWait = Ports[0]->OnWait;
    // Without a handle or a known product, no exchange is attached and MachEsJetzt does nothing.
    if (Handle && ReportPorts() > 0)
        IowKitWorker().Attach(*this);
}

void TWarrior::SimStop()
{
    TIOInterface::SimStop();
    // The first stop ends every exchange of the run; one under way finishes.
    IowKitWorker().StopAll();
}

int TWarrior::ReportPorts() const
{
    // The number of port bytes in a report follows the product id; 0 means the chip is not served.
    if (ProductId == iowkit::kIoWarrior40)
        return 4;
    if (ProductId == 0x1501 || ProductId == 0x1511 || ProductId == 0x1512)
        return 2;
    return 0;
}

void TWarrior::MachEsJetzt()
{
    if (AnyWaiting() || !IowKitLoaded || !Running || !Handle || !Attached())
        return;
    const int ports = ReportPorts();
    // Read ports change only when the worker has stored a newer reading; otherwise they keep their
    // last bytes.
    if (latest_.Take(reading_))
        for (int n = 0; n < ports; ++n)
            ReadPort(n).SetBits16(reading_.Bytes[n]);
    TWarriorReport out;
    for (int n = 0; n < ports; ++n)
        out.Bytes[n] = uint8_t(WritePort(n).GetBits16() & 0xFF);
    wanted_.Put(out);
    Request();
}

int TWarrior::Exchange(TLibraryWorker&)
{
    TWarriorReport out;
    // With no pending request, the worker gets 0 instead of the wait.
    if (!wanted_.Take(out))
        return 0;
    Transfer(out, ReportPorts());
    return kWarriorWait;
}

void TWarrior::Transfer(const TWarriorReport& out, int ports)
{
    // Byte 0 of the report stays 0, and port n travels in byte 1 + n.
    uint8_t report[8] = {};
    uint32_t value = 0;
    for (int n = 0; n < ports; ++n) {
        report[1 + n] = out.Bytes[n];
        // The ports are packed low byte first to detect a change; for example, bytes 0x12 and 0x34
        // give 0x3412.
        value |= uint32_t(out.Bytes[n]) << (8 * n);
    }
    if (int64_t(value) != Last) {
        IowKit.IowKitWrite(Handle, 0, report, uint32_t(1 + ports));
        Last = value;
    }
    // The first step only writes; reading begins with the next exchange.
    if (FirstStep) {
        FirstStep = false;
        return;
    }
    // A zero return means no report was waiting, and latest_ keeps the older reading.
    if (IowKit.IowKitReadNonBlocking(Handle, 0, report, uint32_t(1 + ports)) != 0) {
        TWarriorReport in;
        for (int n = 0; n < ports; ++n)
            in.Bytes[n] = report[1 + n];
        latest_.Put(in);
    }
}

const TSettingsTable& TWarrior::Settings() const
{
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Choice,
          .Id = "Device",
          .Label = TDriverText::Word(HwTranslate, "Gerät"),
          .Access = Field(&TWarrior::BaseAddress),
          .Width = 130,
          .ChoiceList =
              [](TIOInterface&) {
                  // The choice index is the chip number, so "Kein" at index 0 stands for no chip.
                  std::vector<std::string> items{HwTranslate("Kein")};
                  // Quietly: the page says once that the library is missing.
                  if (LoadIowKitDLL()) {
                      const uint32_t n = IowKitWorker().Locked([] { return IowKit.IowKitGetNumDevs(); });
                      for (uint32_t k = 1; k <= n && k < 256; ++k)
                          items.push_back("IO-Warrior #" + std::to_string(k));
                  }
                  return items;
              }},
         {.Kind = TSettingKind::Hex, .Id = "DeviceIni", .Access = Field(&TWarrior::BaseAddress), .IniKey = "Device",
          .Max = 255, .OnPage = false}}};
    return table;
}

void TWarrior::getKonfigData()
{
    TIOInterface::getKonfigData();
    // Gives the missing-library warning when the page opens.
    CheckLibrary();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TWarrior::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BuildPinList();
    CopyAddressToPorts();
}

TWarrior56::~TWarrior56() { Leave(); }

TWarrior56::TWarrior56()
{
    NameText = "CodeMercs\rIO-Warrior 56";
    Name = NameText;
    // Adds ports 4 to 6 of each kind after the base class's eight ports.
    AddPorts(4, 6);
    BuildPinList();
}

int TWarrior56::ReportPorts() const { return ProductId == iowkit::kIoWarrior56 ? 7 : 0; }

void TWarrior56::Transfer(const TWarriorReport& out, int ports)
{
    uint8_t report[8] = {};
    for (int n = 0; n < ports; ++n)
        report[1 + n] = out.Bytes[n];
    // Every step sends a full eight-byte report, with no change check and no skipped first read.
    IowKit.IowKitWrite(Handle, 0, report, 8);
    if (IowKit.IowKitReadNonBlocking(Handle, 0, report, 8) != 0) {
        TWarriorReport in;
        for (int n = 0; n < ports; ++n)
            in.Bytes[n] = report[1 + n];
        latest_.Put(in);
    }
}

} // namespace vk
