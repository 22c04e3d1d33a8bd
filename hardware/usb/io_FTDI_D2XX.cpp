/*
 * Keeps a process-wide list of the descriptions of the attached FTDI chips and their count, both
 * refilled together by GetFTDeviceCount. TFtdiRunFault latches the first failure of a run so a
 * message box is shown only once. TFTDIDevice picks its chip as the BaseAddress-th chip, counted
 * from 1, whose description matches, offers the matches as dialog choices, opens the chip by index
 * at SimStart and closes it at SimStop or on destruction.
 */
#include "hardware/usb/io_FTDI_D2XX.h"

#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/FtdiDevice.h"
#include "platform/MessageBox.h"

#include <QByteArray>
#include <QDialog>
#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcFtdiDevice, "velmarok.driver.ftdi")

namespace {

// The count is written only by GetFTDeviceCount.
uint32_t& CountCell()
{
    static uint32_t count = 0;
    return count;
}

} // namespace

std::vector<std::string>& FTDeviceDescriptions()
{
    static std::vector<std::string> list;
    return list;
}

uint32_t FTDeviceCount() { return CountCell(); }

int GetFTDeviceCount()
{
    std::vector<TFtdiDeviceEntry> all;
    const int st = FtdiBackend().List(all);
    auto& list = FTDeviceDescriptions();
    list.clear();
    // On failure the list stays empty and the count is 0; the status is reported and returned.
    if (st != kFtOk) {
        CountCell() = 0;
        FtStatusMessage("GetFTDeviceCount", st);
        return st;
    }
    for (const TFtdiDeviceEntry& e : all)
        list.push_back(e.Description);
    CountCell() = uint32_t(all.size());
    return st;
}

// Returns true on success; only the first failure of a run is logged and shown, later ones only
// keep Failed set.
bool TFtdiRunFault::Check(const std::string& caption, const char* function, int status)
{
    if (status == kFtOk)
        return true;
    if (!Failed) {
        qCWarning(lcFtdiDevice) << caption.c_str() << function << "failed, status" << status;
        MessageBox(caption + ": " + function + FtStatusText(status), caption, MB_OK, MB_ICONERROR);
    }
    Failed = true;
    return false;
}

// Shares the Failed latch with Check, so a run shows at most one of these boxes.
void TFtdiRunFault::NotFound(const std::string& caption, const std::string& device)
{
    if (!Failed)
        MessageBox(device + FtStatusText(kFtDeviceNotFound), caption, MB_OK, MB_ICONERROR);
    Failed = true;
}

// Logged every time but shown once, and Failed stays as it was, so a bad answer does not stop the
// run.
void TFtdiRunFault::BadFrame(const std::string& caption, const std::string& frame)
{
    qCWarning(lcFtdiDevice) << caption.c_str() << "bad answer" << QByteArray::fromStdString(frame).toHex(' ');
    if (!BadFrameSeen)
        MessageBox(caption + ": " + ByLanguage("Ungültige Antwort", "Invalid answer", "Réponse invalide") + " (" +
                       QByteArray::fromStdString(frame).toHex(' ').toUpper().toStdString() + ")",
                   caption, MB_OK, MB_ICONWARNING);
    BadFrameSeen = true;
}

// ---- base -------------------------------------------------------------------------

TFTDIDevice::TFTDIDevice()
{
    Name = "FTDI";
    BaseAddress = 0;
    // Every new interface sees the chips attached now.
    FTDeviceDescriptions().clear();
}

TFTDIDevice::~TFTDIDevice()
{
    if (FTHandle != 0)
        FtdiBackend().Close(FTHandle);
}

bool TFTDIDevice::CheckLibrary()
{
    if (FtdiBackend().Available())
        return true;
    ShowDriverMissing(Name);
    return false;
}

bool TFTDIDevice::DescriptionMatches(const std::string& description) const
{
    // An empty description matches every chip.
    return DeviceDescription.empty() || DeviceDescription == description;
}

// For descriptions ["A", "X", "A"], description "A" and BaseAddress 2, the matches come at 0 and 2
// and the result is 2; BaseAddress 0, or one above the number of matches, gives -1.
int TFTDIDevice::FindDeviceIndex()
{
    auto& list = FTDeviceDescriptions();
    if (list.empty())
        GetFTDeviceCount();
    int seen = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!DescriptionMatches(list[i]))
            continue;
        if (++seen == BaseAddress)
            return int(i);
    }
    return -1;
}

std::vector<std::string> TFTDIDevice::DeviceItems()
{
    // The first entry stands for no device, so the k-th match lands at index k and the choice
    // index equals BaseAddress.
    std::vector<std::string> items{HwTranslate("Kein")};
    if (!CheckLibrary())
        return items;
    if (GetFTDeviceCount() != kFtOk)
        return items;
    int k = 0;
    for (const std::string& d : FTDeviceDescriptions())
        if (DescriptionMatches(d))
            items.push_back(DeviceDescription + " #" + std::to_string(++k));
    return items;
}

int64_t TFTDIDevice::ListedDeviceNumber() const
{
    // A BaseAddress outside the offered choices shows as the first entry.
    return BaseAddress >= 0 && size_t(BaseAddress) < items_.size() ? BaseAddress : 0;
}

const TSettingsTable& TFTDIDevice::Settings() const
{
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Device",
         .Label = TDriverText::Word(HwTranslate, "Gerät"),
         .Access = Number<TFTDIDevice>([](TFTDIDevice& d) { return d.ListedDeviceNumber(); },
                                       [](TFTDIDevice& d, int64_t v) {
                                           // The chosen index becomes the BaseAddress and is
                                           // passed on to the ports.
                                           d.BaseAddress = int32_t(v);
                                           d.CopyAddressToPorts();
                                       }),
         .Bad = TBadValue::Default,
         .Width = 220,
         .ChoiceList = [](TIOInterface& itf) { return static_cast<TFTDIDevice&>(itf).items_; }},
    }};
    return table;
}

void TFTDIDevice::getKonfigData()
{
    // The choices are read afresh before the base dialog fills its rows.
    items_ = DeviceItems();
    TIOInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle(QString::fromStdString(DeviceDescription));
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TFTDIDevice::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
}

void TFTDIDevice::SimStart()
{
    Fault.Reset();
    if (FTHandle != 0) {
        FtdiBackend().Close(FTHandle);
        FTHandle = 0;
    }
    // The list is read again at every start: a chip exchanged for another of
    // the same count would otherwise be opened by a stale index.
    GetFTDeviceCount();
    const int index = FindDeviceIndex();
    // BaseAddress 0 leaves the interface idle without a message; a configured but missing chip is
    // reported, and the base SimStart is skipped.
    if (index < 0) {
        if (BaseAddress > 0)
            Fault.NotFound(Name, DeviceDescription + " #" + std::to_string(BaseAddress));
        return;
    }
    const int st = FtdiBackend().OpenByIndex(index, FTHandle);
    if (st != kFtOk) {
        // A failed open is reported once, yet the ports still get the address and the base start
        // still runs.
        FTHandle = 0;
        Ok("FT_Open", st);
    }
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TFTDIDevice::SimStop()
{
    // The base stop runs before the chip is closed.
    TIOInterface::SimStop();
    if (FTHandle != 0)
        FtdiBackend().Close(FTHandle);
    FTHandle = 0;
}

} // namespace vk
