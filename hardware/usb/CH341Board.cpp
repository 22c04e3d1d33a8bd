#include "hardware/usb/CH341Board.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/DriverSupport.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/PinEdit.h"
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_CH341A.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcCH341Board, "velmarok.driver.ch341board")

TCH341Board::TCH341Board()
{
    BaseAddress = 0;
    // The library is there as soon as a board is.
    LoadCH341DLL();
}

const TSettingsTable& TCH341Board::Settings() const
{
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

bool TCH341Board::OpenBoard()
{
    opened_ = false;
    if (!CheckLibrary())
        return false;
    CH341.OpenDevice(Index());
    opened_ = true;
    CopyAddressToPorts();
    return true;
}

void TCH341Board::SimStop()
{
    TIOInterface::SimStop();
    if (opened_ && CH341Loaded)
        CH341.CloseDevice(Index());
    opened_ = false;
}

} // namespace vk
