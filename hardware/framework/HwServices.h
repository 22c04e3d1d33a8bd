#pragma once
// The program services as the hardware units use them: the hooks the port
// framework needs beyond the shared services, the language, the program
// flags, message and dialog helpers, the palette-loading mark and the clock.
#include "core/Translation.h"

#include <cstdint>
#include <functional>
#include <string>

class QDialog;

namespace vk {

// Opens a web page in the desktop's browser.
void OpenUrlInDesktop(const std::string& url);

// What the port framework needs of the program around it beyond the shared
// services (language and translation table, program flags, event pump,
// message box, modal runner, program folder).
struct THardwareHooks {
    // Opens a web page; tests take the address instead.
    std::function<void(const std::string& url)> OpenUrl = OpenUrlInDesktop;
};
THardwareHooks& HardwareHooks();

// The shared services as this folder uses them.
int HwUILanguage();
std::string HwTranslate(const std::string& german);
bool HwFastMode();
bool HwRunOnlyMode();
bool HwSimulationRunning();
// A warning message box.
void HwWarning(const std::string& caption, const std::string& text);
// Opens a web page through the OpenUrl hook.
void HwOpenUrl(const std::string& url);
// Shows a dialog modally through the dialogs' modal runner.
int HwExecDialog(QDialog* dialog);

// Set by the palette while it reads its library file: port records read
// meanwhile keep the pin names their constructor gave. The program's
// library-read mode counts too.
extern bool PaletteLoading;
bool IsPaletteLoading();

// Performance counter in ticks and its ticks per second (the program's clock).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

} // namespace vk
