#pragma once
// The hardware settings of a circuit as an INI file: one section per
// hardware component ("<sheet>.HW<n>"), the top sheet first, then every
// macro's sheet. A stand-alone program reads "Settings/HARDWARE.INI" at every
// run start and writes it at the close; the hardware connections command lets
// the user edit them through a temporary copy.
#include <string>

namespace vk {

class TIniFile;
class TPlatine;

void WriteHardwareSettings(const TPlatine& root, TIniFile& ini);
void ReadHardwareSettings(const TPlatine& root, TIniFile& ini);

// The stand-alone program's file in the program folder.
std::string HardwareIniFile();
// Writes the file anew (errors go to stderr: the close goes on).
void SaveHardwareIniFile(const TPlatine& root);
void LoadHardwareIniFile(const TPlatine& root);

} // namespace vk
