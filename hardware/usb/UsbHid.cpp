/*
 * Stream, list and report methods of TUsbHidDevice. The occurrence of the configured device
 * travels in BaseAddress inside the base stream data, and the two ids follow it as raw words.
 * ListDevices and TakeDeviceRow link the settings row (DeviceRow, an index into DeviceList) to
 * Configured.
 */
#include "hardware/usb/UsbHid.h"

#include "hardware/framework/HwServices.h"
#include "hardware/usb/HidDevice.h"
#include "platform/Filer.h"

namespace vk {

void TUsbHidDevice::writeToStream(TStream& s, TWriter& w)
{
    // Must come before the base write, which stores BaseAddress.
    BaseAddress = Configured.Occurrence;
    TIOInterface::writeToStream(s, w);
    WriteRaw16(w, Configured.VendorId);
    WriteRaw16(w, Configured.ProductId);
}

void TUsbHidDevice::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // Read in the same order writeToStream wrote them.
    Configured.VendorId = uint16_t(ReadRaw16(r));
    Configured.ProductId = uint16_t(ReadRaw16(r));
    Configured.Occurrence = uint16_t(BaseAddress);
    CopyAddressToPorts();
    BuildPinList();
}

void TUsbHidDevice::ListDevices()
{
    // While a device is open, the old DeviceList is kept and only the captions and row are
    // rebuilt.
    if (Handle() == kInvalidHandle)
        EnumDevices(DeviceList, VendorId, ProductId);
    DeviceCaptions.clear();
    for (const TDeviceInfo& d : DeviceList)
        DeviceCaptions.push_back(d.Caption);
    DeviceRow = FindDeviceIndex(Configured);
}

void TUsbHidDevice::TakeDeviceRow()
{
    // An out-of-range row leaves Configured and BaseAddress unchanged.
    if (DeviceRow < 0 || size_t(DeviceRow) >= DeviceList.size())
        return;
    const TDeviceInfo& chosen = DeviceList[size_t(DeviceRow)];
    Configured.Assign(chosen);
    uint16_t occurrence = 0;
    // Counts the rows 1..DeviceRow that have the chosen ids, the chosen row included.
    for (int32_t i = 1; i <= DeviceRow; ++i)
        if (DeviceList[size_t(i)].VendorId == chosen.VendorId && DeviceList[size_t(i)].ProductId == chosen.ProductId)
            ++occurrence;
    Configured.Occurrence = occurrence;
    BaseAddress = occurrence;
}

TSettingRow TUsbHidDevice::DeviceSettingRow()
{
    return {.Kind = TSettingKind::Choice,
            .Id = "Device",
            .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
            .Access = Field(&TUsbHidDevice::DeviceRow),
            .Bad = TBadValue::Keep,
            .Width = 250,
            .ChoiceList = [](TIOInterface& i) { return static_cast<TUsbHidDevice&>(i).DeviceCaptions; }};
}

bool TUsbHidDevice::WriteReport(const uint8_t* data, size_t n)
{
    // False without an open handle; otherwise Writer.Put decides.
    return Handle() != kInvalidHandle && Writer.Put(THidWriter::TKind::Output, data, n);
}

bool TUsbHidDevice::SendFeature(const uint8_t* data, size_t n)
{
    return Handle() != kInvalidHandle && Writer.Put(THidWriter::TKind::Feature, data, n);
}

} // namespace vk
