/*
 * Opens and closes a CH341 chip for a board through calls on that chip's worker, which every board
 * with the same device index shares. OpenBoard first releases any earlier hold, checks the
 * library, attaches the open call, the close call and the board's job to the worker, and then
 * requests the opening. Release waits for the job, requests the close only when this run opened
 * the chip, waits for it and detaches all three. The constructor loads the library, and both the
 * destructor and SimStop release, so no call of the board stays queued.
 */
#include "hardware/usb/CH341Board.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_CH341A.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcCH341Board, "velmarok.driver.ch341board")

TLibraryWorker& CH341Worker(uint32_t index)
{
    // The worker is looked up by name, so every caller with index 3 gets the one worker
    // "CH341DLL#3".
    return TLibraryWorker::ForDevice("CH341DLL#" + std::to_string(index));
}

TCH341Board::TCH341Board()
    : open_([this] {
          // Runs on the worker; the callback gets the same index, and only after OpenDevice has
          // been called.
          CH341.OpenDevice(index_);
          if (onOpened_)
              onOpened_(index_);
      }),
      close_([this] { CH341.CloseDevice(index_); })
{
    BaseAddress = 0;
    // The library is there as soon as a board is.
    LoadCH341DLL();
}

// The job and the calls are this object's: none may still be queued.
TCH341Board::~TCH341Board() { Release(); }

const TSettingsTable& TCH341Board::Settings() const
{
    // One static table serves every board; the Device row edits BaseAddress within 0..255, which
    // matches the 0xFF mask in Index().
    static const TSettingsTable table{{BaseAddressIniRow(),
                                       {.Kind = TSettingKind::Integer,
                                        .Id = "Device",
                                        .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
                                        .Access = Field(&TIOPort::BaseAddress),
                                        .Min = 0,
                                        .Max = 255,
                                        .Editor = TSettingEditor::Spin,
                                        .Width = 60}}};
    return table;
}

bool TCH341Board::CheckLibrary()
{
    if (LoadCH341DLL())
        return true;
    qCWarning(lcCH341Board) << CheckText().c_str() << "library missing:" << CH341Library().ErrorText().c_str();
    ShowDriverMissing(CheckText());
    return false;
}

// opened_ is set only after OpenBoard succeeds and is cleared by Release, so a failed or ended run
// is never active.
bool TCH341Board::Active() const { return CH341Loaded && Running && opened_; }

void TCH341Board::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckLibrary();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCH341Board::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    BuildPinList();
    CopyAddressToPorts();
}

bool TCH341Board::OpenBoard(void (*opened)(uint32_t index))
{
    Release();
    if (!CheckLibrary())
        return false;
    index_ = Index();
    onOpened_ = opened;
    worker_ = &CH341Worker(index_);
    // Short-circuit order: the close and the job are attached only if the open attached. Any
    // failure, including a refused open request, goes to Release, which undoes whatever did
    // attach.
    if (!worker_->Attach(open_) || !worker_->Attach(close_) || (Job && !worker_->Attach(*Job)) ||
        !open_.Request()) {
        qCWarning(lcCH341Board) << CheckText().c_str() << "chip" << index_ << "cannot be called, board idle";
        Release();
        return false;
    }
    opened_ = true;
    CopyAddressToPorts();
    return true;
}

bool TCH341Board::PostJob() { return Job && Job->Request(); }

void TCH341Board::Release()
{
    if (!worker_)
        return;
    if (Job)
        worker_->Finish(*Job);
    // The close is requested only for a chip this run opened; if the request is refused, there is
    // nothing to wait for.
    if (opened_ && CH341Loaded && close_.Request())
        worker_->Finish(close_);
    // The opening may still be queued when a run ends at once, so it is waited for before the
    // calls leave the worker.
    worker_->Finish(open_);
    open_.Leave();
    close_.Leave();
    if (Job)
        Job->Leave();
    opened_ = false;
    worker_ = nullptr;
}

void TCH341Board::SimStop()
{
    TIOInterface::SimStop();
    Release();
}

} // namespace vk
