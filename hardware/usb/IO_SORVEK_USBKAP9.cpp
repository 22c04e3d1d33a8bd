/*
 * Drives the USB-KAP9's nine outputs. The port's step passes its pin mask to TUSBKAP9::Write,
 * which queues a TUSBKAP9Write on the device's worker only when the mask differs from LastMask and
 * no word is still out. SimStart attaches the open, close and write jobs to the worker for the
 * device index and requests the open. Release finishes the write, then the close, then the open,
 * and detaches all three; it runs before each start, at stop and in the destructor.
 */
#include "hardware/usb/IO_SORVEK_USBKAP9.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_USBKAP9.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcUsbKap9, "velmarok.driver.usbkap9")

namespace {
// The CH341 data bit each output is wired to (bit 12 stays unused).
constexpr int kDataBit[9] = {10, 13, 9, 11, 14, 8, 16, 15, 17};
// Milliseconds waited after every step.
constexpr double kKap9Wait = 1;
} // namespace

TUSBKAP9Port::TUSBKAP9Port()
{
    Name = "DIGITAL OUT";
    for (int i = 0; i < 9; ++i)
        AddPin("OUT " + std::to_string(i) + "  - Pin " + std::to_string(i < 8 ? 10 + i : 1),
               "OUT" + std::to_string(i), 0, 5, false);
    SetInputPort(false);
}

uint32_t TUSBKAP9Port::DataWord(uint16_t mask)
{
    uint32_t data = 0;
    for (int i = 0; i < 9; ++i)
        if (mask & (1u << i))
            data |= 1u << kDataBit[i];
    return data;
}

int TUSBKAP9Write::Exchange(TLibraryWorker&)
{
    // Sent stays false when the entry is missing or the call returns 0.
    Sent = UKAP9.SetOutput && UKAP9.SetOutput(Index, 0xFFFFFFFFu, 0xFFFFFFFFu, Data) != 0;
    return 0;
}

void TUSBKAP9Port::MachEsJetzt()
{
    // When Write returns false, the step skips the wait as well.
    if (!UKAP9Loaded || !Running || !Owner || !Owner->Write(GetBits16()))
        return;
    Wait(kKap9Wait);
}

bool TUSBKAP9::Write(uint16_t mask)
{
    if (!worker_)
        return false;
    TUSBKAP9Port& p = Outputs();
    // A mask that changes while the job is busy is not lost. LastMask still holds the earlier
    // mask, so a later step sends the new one.
    if (write_.Busy())
        return true;
    if (writing_) {
        writing_ = false;
        // A refused write is not taken as sent: the next step tries again.
        if (!write_.Sent && p.LastMask == int32_t(writtenMask_))
            p.LastMask = -1;
    }
    // LastMask changes only when Request takes the job, so a refused request is retried at the
    // next step.
    if (int32_t(mask) != p.LastMask) {
        write_.Index = index_;
        write_.Data = TUSBKAP9Port::DataWord(mask);
        if (write_.Request()) {
            writing_ = true;
            writtenMask_ = mask;
            p.LastMask = int32_t(mask);
        }
    }
    return true;
}

TUSBKAP9::TUSBKAP9()
    : open_([this] { UKAP9.OpenDevice(index_); }), close_([this] { UKAP9.CloseDevice(index_); })
{
    Name = "USB-KAP9";
    Legacy = true;
    Ports.push_back(std::make_unique<TUSBKAP9Port>());
    Outputs().Owner = this;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    LoadUKAP9DLL();
}

// The jobs are this object's: none may still be queued.
TUSBKAP9::~TUSBKAP9() { Release(); }

const TSettingsTable& TUSBKAP9::Settings() const
{
    // Both rows write BaseAddress and pass it on to the ports.
    const auto set = [](TIOInterface& i, int64_t v) {
        i.BaseAddress = int32_t(v);
        i.CopyAddressToPorts();
    };
    static const TSettingsTable table{
        {{.Kind = TSettingKind::Hex,
          .Id = "DeviceIni",
          .Access = {.GetNumber = [](TIOInterface& i) { return int64_t(i.BaseAddress); }, .SetNumber = set},
          .IniKey = "Device",
          // The file takes any 16-bit index, as it always has; only the page's spin stops at 32.
          .Min = 0,
          .Max = 0xFFFF,
          .DefaultText = "0000",
          .OnPage = false},
         {.Kind = TSettingKind::Integer,
          .Id = "Device",
          .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
          .Access = {.GetNumber = [](TIOInterface& i) { return int64_t(i.BaseAddress); }, .SetNumber = set},
          .Min = 0,
          .Max = 32,
          .Editor = TSettingEditor::Spin,
          .Width = 60}}};
    return table;
}

bool TUSBKAP9::CheckLibrary()
{
    if (LoadUKAP9DLL())
        return true;
    qCWarning(lcUsbKap9) << "library missing:" << UKAP9Library().ErrorText().c_str();
    ShowDriverMissing(Name);
    return false;
}

void TUSBKAP9::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckLibrary();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TUSBKAP9::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BuildPinList();
    CopyAddressToPorts();
}

void TUSBKAP9::SimStart()
{
    // This clears any jobs still attached from an earlier run.
    Release();
    writing_ = false;
    if (!CheckLibrary())
        return;
    // -1 matches no mask, so the first step writes.
    Outputs().LastMask = -1;
    index_ = uint32_t(BaseAddress);
    worker_ = &TLibraryWorker::ForDevice("UKAP9DLL#" + std::to_string(index_));
    // Any failed attach or open request leaves worker_ null. Write then returns false, and the
    // port's steps do nothing.
    if (!worker_->Attach(open_) || !worker_->Attach(close_) || !worker_->Attach(write_) || !open_.Request()) {
        qCWarning(lcUsbKap9) << "module" << index_ << "cannot be called, outputs idle";
        Release();
        return;
    }
    opened_ = true;
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TUSBKAP9::Release()
{
    if (!worker_)
        return;
    // The write finishes before the close, so no word follows the close. Close is requested only
    // after the open was requested.
    worker_->Finish(write_);
    if (opened_ && UKAP9Loaded && close_.Request())
        worker_->Finish(close_);
    worker_->Finish(open_);
    open_.Leave();
    close_.Leave();
    write_.Leave();
    opened_ = false;
    worker_ = nullptr;
}

void TUSBKAP9::SimStop()
{
    TIOInterface::SimStop();
    Release();
}

} // namespace vk
