/*
 * Provides the shared parts of the Universal Library board drivers. One static settings table
 * holds two rows, and both are bound to the base address: a hidden hex "Device" key for the
 * settings file and a board choice on the page. The library is checked before the configuration
 * page opens. The first failing library call of a run is recorded. Ports run a bit-line exchange
 * on each pass.
 */
#include "hardware/cards/CbwBoard.h"

#include "hardware/core/DriverSettings.h"
#include "hardware/core/HwServices.h"
#include "hardware/core/UniLab.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcCbw, "velmarok.driver.cbw32")

TSettingsTable TCbwInterface::BoardSettings()
{
    return TSettingsTable{{
        // The settings file keeps the board number under "Device".
        {.Kind = TSettingKind::Hex,
         .Id = "Device",
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Device",
         .Min = 0,
         .Max = kULBoardCount - 1,
         .DefaultText = "0000",
         .OnPage = false},
        {.Kind = TSettingKind::Choice,
         .Id = "Board",
         .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t", " (InstaCal Bd#)"),
         .Access = Field(&TIOPort::BaseAddress),
         .Max = kULBoardCount - 1,
         .Width = 220,
         .ChoiceList = [](TIOInterface&) { return ULBoardList(); }},
    }};
}

const TSettingsTable& TCbwInterface::Settings() const
{
    // The table is built on the first call and then shared by every instance and subclass that
    // does not override Settings.
    static const TSettingsTable table = BoardSettings();
    return table;
}

bool TCbwInterface::CheckLibrary() { return LoadCbw32DLLOrSay(Name); }

int TCbwInterface::RunConfigDialog()
{
    // When the library is missing, the saved configuration is restored and 2 is returned instead
    // of opening the page.
    if (!CheckLibrary()) {
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TCbwInterface::Note(int32_t result, const char* call)
{
    // Only the first failure of a run is kept; later ones are dropped until ClearFault empties
    // Fault.
    if (result == 0 || !Fault.empty())
        return;
    char text[256] = {};
    if (Cbw32.cbGetErrMsg)
        Cbw32.cbGetErrMsg(result, text);
    // Forces a terminator in case the library filled the whole buffer.
    text[sizeof text - 1] = 0;
    // For example, cbDBitOut failing with 5 and no message text gives "cbDBitOut: 5".
    Fault = std::string(call) + ": " + std::to_string(result) + (text[0] ? std::string(" ") + text : std::string());
    qCWarning(lcCbw) << Name.c_str() << "board" << BaseAddress << Fault.c_str();
}

bool TCbwPort::Active() const { return Running && Cbw32Loaded; }

void TCbwPort::ExchangeBitLines(int32_t portType)
{
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        if (!p.IsOutput) {
            uint16_t v = 0;
            if (Cbw32.cbDBitIn) {
                const int32_t r = Cbw32.cbDBitIn(BaseAddress, portType, int32_t(i), &v);
                Note(r, "cbDBitIn");
                // When the read fails, the input pin keeps its previous value.
                if (r == 0)
                    p.SetBool(v != 0);
            }
            continue;
        }
        const uint8_t level = p.IsHigh() ? 1 : 0;
        // Outputs are written only when their level changes, so an unchanged pin costs no library
        // call; SentLevel holds the last level written.
        if (level == p.SentLevel)
            continue;
        p.SentLevel = level;
        p.LastState = level != 0;
        if (Cbw32.cbDBitOut)
            Note(Cbw32.cbDBitOut(BaseAddress, portType, int32_t(i), level), "cbDBitOut");
    }
}

} // namespace vk
