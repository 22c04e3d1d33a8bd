/*
 * Holds the serial settings shared by the whole process behind one mutex: the path of the settings
 * file, the problem reporter and the modem-line factory. The getters copy the stored value under
 * the lock and call it only after the lock is released, so a reporter or factory runs without the
 * lock and may itself call the setters. Device paths are read from the Ports section of the INI
 * file on every call, and fall back to Linux device names.
 */
#include "hardware/serial/SerialSettings.h"

#include "hardware/serial/SerialTty.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <mutex>

namespace vk {

std::string PortName(uint8_t n)
{
    if (n == 0)
        return "NoPort";
    int m = n & 0x7F;
    return (m <= 9 ? "COM" : "\\\\.\\COM") + std::to_string(m);
}

std::string ComLabel(uint8_t n)
{
    return "COM" + std::to_string(n & 0x7F);
}

namespace {

std::mutex g_settingsMutex;
std::string g_settingsFile;
TSerialProblemReporter g_reporter;
TSerialLinesFactory g_linesFactory;

} // namespace

void SetComSettingsFile(std::string path)
{
    std::lock_guard<std::mutex> g(g_settingsMutex);
    g_settingsFile = std::move(path);
}

std::string ComSettingsFile()
{
    {
        std::lock_guard<std::mutex> g(g_settingsMutex);
        if (!g_settingsFile.empty())
            return g_settingsFile;
    }
    std::string found = FindFileNoCase(ProgramFolder(), "Settings/SERIAL.INI");
    // When the case-insensitive search finds no file, the default path is returned anyway.
    return found.empty() ? ProgramFolder() + "Settings/SERIAL.INI" : found;
}

std::string ComDevicePath(int n)
{
    TIniFile ini(ComSettingsFile());
    std::string path = ini.ReadString("Ports", "COM" + std::to_string(n), "");
    if (!path.empty())
        return path;
    // With no key COM3 in the Ports section, COM3 maps to /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string LptDevicePath(int n)
{
    TIniFile ini(ComSettingsFile());
    std::string path = ini.ReadString("Ports", "LPT" + std::to_string(n), "");
    if (!path.empty())
        return path;
    return "/dev/lp" + std::to_string(n - 1);
}

void SetSerialProblemReporter(TSerialProblemReporter reporter)
{
    std::lock_guard<std::mutex> g(g_settingsMutex);
    g_reporter = std::move(reporter);
}

void ReportSerialProblem(const std::string& caption, const std::string& message)
{
    TSerialProblemReporter r;
    {
        std::lock_guard<std::mutex> g(g_settingsMutex);
        // The reporter is copied so it can be called after the lock is released.
        r = g_reporter;
    }
    if (r)
        r(caption, message);
    else
        MessageBox(message, caption, MB_OK, MB_ICONWARNING);
}

void SetSerialLinesFactory(TSerialLinesFactory factory)
{
    std::lock_guard<std::mutex> g(g_settingsMutex);
    g_linesFactory = std::move(factory);
}

std::unique_ptr<TSerialLines> MakeSerialLines()
{
    TSerialLinesFactory f;
    {
        std::lock_guard<std::mutex> g(g_settingsMutex);
        f = g_linesFactory;
    }
    return f ? f() : MakeTtyLines();
}

} // namespace vk
