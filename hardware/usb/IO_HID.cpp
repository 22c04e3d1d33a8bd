/*
 * The handle is kept here and pushed to every THIDPort, so all ports of the interface use the same
 * device. The writer is opened and closed together with the handle. The device list is built at
 * construction and rebuilt by DetectDevice only while nothing is open.
 */
#include "hardware/usb/IO_HID.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/usb/HidDevice.h"
#include "platform/IniFile.h"

#include <cstdio>

namespace vk {

void TDeviceInfo::Assign(const TDeviceInfo& other)
{
    VendorId = other.VendorId;
    ProductId = other.ProductId;
    Path = other.Path;
    Caption = other.Caption;
}

THIDInterface::THIDInterface()
{
    OutputPinCount = 0;
    Name = ByLanguage("HID-Schnittstelle", "HID Interface", "Interface HID");
    EnumDevices(DeviceList);
}

THIDInterface::~THIDInterface() { CloseDevice(); }

void THIDInterface::EnumDevices(std::vector<TDeviceInfo>& list, uint16_t vendor, uint16_t product)
{
    list.clear();
    // Entry 0 is the none entry with an empty path, so SimStart never opens anything for index 0.
    TDeviceInfo none;
    none.Caption = ByLanguage("Kein", "None", "Aucun");
    list.push_back(none);
    int index = 0;
    for (const THidDeviceEntry& e : HidBackend().Enumerate()) {
        // The index counts every enumerated device, whether filtered out or not, so the number in
        // the M-3890D caption is its 1-based position in the backend's list.
        ++index;
        TDeviceInfo d;
        d.VendorId = e.VendorId;
        d.ProductId = e.ProductId;
        d.Path = e.Path;
        d.Caption = e.Caption;
        if (d.VendorId == 0x0925 && d.ProductId == 0x1234)
            d.Caption += "[" + std::to_string(index) + "]" + " = M-3890D USB";
        // Vendor and product both: a product id alone is shared by unrelated
        // devices, and a driver sends its reports to whatever is listed.
        // The Oak inclination sensor also comes with product id 4.
        const bool productMatches = product == 0 || d.ProductId == product ||
                                    (vendor == kOakVendor && product == 10 && d.ProductId == 4);
        if ((vendor == 0 || d.VendorId == vendor) && productMatches)
            list.push_back(std::move(d));
    }
}

uint16_t THIDInterface::FindDeviceIndex(const TDeviceInfo& device) const
{
    uint16_t seen = 0;
    // Entry 0 is skipped and matches are counted in list order. Example: with none, A(1,2),
    // B(3,4), C(1,2), occurrence 2 of ids 1,2 gives index 3; occurrence 0 never matches and gives
    // 0.
    for (size_t i = 1; i < DeviceList.size(); ++i) {
        const TDeviceInfo& d = DeviceList[i];
        if (d.VendorId != device.VendorId || d.ProductId != device.ProductId)
            continue;
        if (++seen == device.Occurrence)
            return uint16_t(i);
    }
    return 0;
}

void THIDInterface::DetectDevice()
{
    // The list is rebuilt only while nothing is open: a device found at the
    // next run is one plugged in meanwhile.
    if (handle_ == kInvalidHandle)
        EnumDevices(DeviceList);
}

void THIDInterface::SimStart()
{
    const uint16_t index = FindDeviceIndex(Configured);
    if (index < DeviceList.size() && !DeviceList[index].Path.empty())
        OpenDevice(DeviceList[index].Path);
    TIOInterface::SimStart();
}

void THIDInterface::SimStop()
{
    TIOInterface::SimStop();
    CloseDevice();
}

void THIDInterface::OpenDevice(const std::string& path)
{
    // Opening again while a device is open does nothing.
    if (handle_ != kInvalidHandle)
        return;
    SetHandle(HidBackend().Open(path));
    if (handle_ != kInvalidHandle)
        Writer.Open(handle_);
}

void THIDInterface::CloseDevice()
{
    if (handle_ == kInvalidHandle)
        return;
    const int h = handle_;
    // The ports lose the handle before the writer drains and the device is closed.
    SetHandle(kInvalidHandle);
    // The reports queued so far go out first.
    Writer.Close();
    HidBackend().Close(h);
}

void THIDInterface::SetHandle(int h)
{
    // Any negative handle is stored as kInvalidHandle and passed to each THIDPort, so the ports
    // and the interface hold the same value.
    handle_ = h < 0 ? kInvalidHandle : h;
    for (auto& p : Ports)
        if (auto* hp = dynamic_cast<THIDPort*>(p.get()))
            hp->SetHandle(handle_);
}

void THIDInterface::SaveSettings(TIniFile& ini, const std::string& section)
{
    ini.WriteString(section, "Name", Name);
    char buf[8];
    // The occurrence is written as four hex digits: 1 becomes "0001" and 26 becomes "001A".
    std::snprintf(buf, sizeof buf, "%04X", unsigned(Configured.Occurrence));
    ini.WriteString(section, "DeviceIndex", buf);
}

void THIDInterface::LoadSettings(TIniFile& ini, const std::string& section)
{
    Configured.Occurrence = HexToWord(ini.ReadString(section, "DeviceIndex", "0001"));
    // The occurrence also becomes the base address, which is copied to the ports.
    BaseAddress = Configured.Occurrence;
    CopyAddressToPorts();
}

} // namespace vk
