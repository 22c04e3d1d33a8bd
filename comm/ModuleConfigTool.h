#pragma once
// The module configuration forms as programs of their own: the program runs
// as the KALO12 (serial or network) or DURIX18 configuration tool when its
// file is named after the tool (Kalo12_Config and Dorvan_Kalo12_Config in
// exactly this case, DURIX18_CONFIG_TOOL in any case; each with or without
// ".exe", in any case) or is started with --kalo12-config,
// --dorvan-kalo12-config or --durix18-config.
#include <string>
#include <vector>

namespace vk {

enum class TModuleTool { None, Kalo12, DorvanKalo12, Durix18 };

TModuleTool ModuleToolOf(const std::string& programFile, const std::vector<std::string>& params);
// Shows the tool's form until it closes; the program's exit code.
int RunModuleConfigTool(TModuleTool tool);

} // namespace vk
