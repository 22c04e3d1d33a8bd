// Settings files in the profile format: read, every key looked up, one
// change written back and the written file read again.
#include "FuzzSupport.h"
#include "platform/IniFile.h"

#include <array>
#include <cstdlib>

using namespace vk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzz::WriteInput("in.ini", data, size);
    std::vector<std::string> sections;
    std::vector<std::array<std::string, 3>> values; // section, key, value
    {
        TIniFile ini(file);
        sections = ini.ReadSections();
        for (const std::string& s : sections) {
            for (const std::string& k : ini.ReadSection(s)) {
                values.push_back({s, k, ini.ReadString(s, k, "\x01")});
                (void)ini.ReadInteger(s, k, 0);
                (void)ini.ReadFloat(s, k, 0);
                (void)ini.ReadBool(s, k, false);
            }
            (void)ini.ReadSectionValues(s);
        }
        ini.WriteString("Fuzz", "Key", "Value");
        if (!sections.empty())
            ini.WriteString(sections.front(), "Added", "1");
        if (ini.LoadError().empty())
            ini.UpdateFile();
    }
    TIniFile again(file);
    if (!again.LoadError().empty())
        return 0;
    if (again.ReadString("Fuzz", "Key", "") != "Value")
        std::abort();
    // Everything else reads back as it was. (A name with one of the five
    // bytes Windows-1252 leaves unassigned is listed but cannot be asked for:
    // "\x01" both times.)
    for (const auto& [s, k, v] : values)
        if (!(k == "Added" || k == "Key") && again.ReadString(s, k, "\x01") != v)
            std::abort();
    return 0;
}
