/*
 * Links a circuit's hardware components to an INI file of settings. Reading and writing both hand
 * WriteHardwareIni or ReadHardwareIni the root sheet, a numbering counter that starts at 1, and
 * two helpers. One helper lists the hardware components found directly on a sheet; the other lists
 * the sheets of the macros placed on it. The file functions open the settings file in the program
 * folder and run the same write or read.
 */
#include "app/HardwareSettings.h"

#include "core/Makro.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cstdio>
#include <filesystem>

namespace vk {

namespace {

// In the sheet's list order, prepared for a run or not (a compilation
// writes the file from the editor).
std::vector<TBTHardware*> HardwareOf(const TPlatine& sheet)
{
    std::vector<TBTHardware*> out;
    for (const auto& o : sheet.Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            out.push_back(h);
    return out;
}

// Macros without an own sheet are skipped.
std::vector<const TPlatine*> MacroSheetsOf(const TPlatine& sheet)
{
    std::vector<const TPlatine*> out;
    for (const auto& o : sheet.Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->OwnSheet())
            out.push_back(m->OwnSheet());
    return out;
}

} // namespace

void WriteHardwareSettings(const TPlatine& root, TIniFile& ini)
{
    int n = 1;
    WriteHardwareIni(root, ini, n, HardwareOf, MacroSheetsOf);
}

void ReadHardwareSettings(const TPlatine& root, TIniFile& ini)
{
    int n = 1;
    ReadHardwareIni(root, ini, n, HardwareOf, MacroSheetsOf);
}

std::string HardwareIniFile() { return SettingsFile("Settings/HARDWARE.INI"); }

void SaveHardwareIniFile(const TPlatine& root)
{
    std::error_code ec;
    // The old file is removed first, with errors such as a missing file ignored, so the new file
    // holds only what the circuit writes now.
    std::filesystem::remove(HardwareIniFile(), ec);
    TIniFile ini(HardwareIniFile());
    WriteHardwareSettings(root, ini);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void LoadHardwareIniFile(const TPlatine& root)
{
    TIniFile ini(HardwareIniFile());
    ReadHardwareSettings(root, ini);
}

} // namespace vk
