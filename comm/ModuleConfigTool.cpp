/*
 * Decides from the command line or the program's file name whether the program runs as one of the
 * module configuration tools, then shows that tool's form modally. ModuleToolOf is called first;
 * its result goes to RunModuleConfigTool, whose return value is the exit code.
 */
#include "comm/ModuleConfigTool.h"

#include "comm/Dlg_DURIX18_Config.h"
#include "comm/Dlg_Kalo12Config.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace vk {

TModuleTool ModuleToolOf(const std::string& programFile, const std::vector<std::string>& params)
{
    // A flag wins over the file name; among several flags, the first in the list decides.
    for (const auto& p : params) {
        if (p == "--kalo12-config")
            return TModuleTool::Kalo12;
        if (p == "--dorvan-kalo12-config")
            return TModuleTool::DorvanKalo12;
        if (p == "--durix18-config")
            return TModuleTool::Durix18;
    }
    // Takes the part after the last slash or backslash, or the whole text when there is none.
    std::string name = programFile.substr(programFile.find_last_of("/\\") + 1);
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // A name of just ".exe" keeps it, since the name must be longer than four characters.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) {
        name.resize(name.size() - 4);
        upper.resize(upper.size() - 4);
    }
    if (name == "Kalo12_Config")
        return TModuleTool::Kalo12;
    if (name == "Dorvan_Kalo12_Config")
        return TModuleTool::DorvanKalo12;
    if (upper == "DURIX18_CONFIG_TOOL")
        return TModuleTool::Durix18;
    return TModuleTool::None;
}

int RunModuleConfigTool(TModuleTool tool)
{
    switch (tool) {
    case TModuleTool::None: return -1;
    case TModuleTool::Kalo12:
    case TModuleTool::DorvanKalo12: {
        TKalo12ConfigDlg dlg(tool == TModuleTool::DorvanKalo12, nullptr, true);
        dlg.exec();
        return 0;
    }
    case TModuleTool::Durix18: {
        TDurix18ConfigDlg dlg(nullptr, true);
        // The defaults are set before the recent file is loaded, and the form connects before it
        // is shown.
        dlg.Model.Language = 1;
        dlg.Model.Address = "192.168.2.221";
        dlg.Model.LoadRecent(TDurix18ConfigDlg::RecentFile());
        dlg.ApplyLanguage();
        dlg.Connect();
        dlg.exec();
        return 0;
    }
    }
    return -1;
}

} // namespace vk
