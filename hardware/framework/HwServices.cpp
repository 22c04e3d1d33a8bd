/*
 * Routes the hardware layer's needs to the program's shared services; only opening a web page goes
 * through a replaceable hook.
 */
#include "hardware/framework/HwServices.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

namespace vk {

THardwareHooks& HardwareHooks()
{
    // A function-local static is built on first use, so static setup in other files can reach it.
    static THardwareHooks hooks;
    return hooks;
}

int HwUILanguage()
{
    int l = UiLanguage();
    // Languages outside 0..2 fall back to 0; for example, -1 or 3 gives 0.
    return l < 0 || l > 2 ? 0 : l;
}

std::string HwTranslate(const std::string& german) { return Translate(german); }
bool HwFastMode() { return Program().FastMode; }
bool HwRunOnlyMode() { return Program().RunOnly; }
bool HwSimulationRunning() { return Program().Running; }

void HwWarning(const std::string& caption, const std::string& text)
{
    MessageBox(text, caption, MB_OK, MB_ICONWARNING);
}

void OpenUrlInDesktop(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void HwOpenUrl(const std::string& url) { HardwareHooks().OpenUrl(url); }

// A null dialog returns 2 without showing anything, and RunConfigDialog treats that as not
// accepted.
int HwExecDialog(QDialog* dialog) { return dialog ? DlgRunModal(*dialog) : 2; }

bool PaletteLoading = false;

bool IsPaletteLoading() { return PaletteLoading || Program().LibraryLoadMode; }

int64_t PerformanceCounter() { return GetClock().PerformanceCounter(); }
int64_t PerformanceFrequency() { return GetClock().PerformanceFrequency(); }

} // namespace vk
