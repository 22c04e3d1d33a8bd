#pragma once
// The vendor libraries a stand-alone program needs beside it, by interface
// class: "NAME" is the file "NAME.so"; a name with an extension of its own
// ("B32E.drv") is the file's name. Only libraries a driver loads are named.
#include <map>
#include <string>
#include <vector>

namespace vk {

const std::map<std::string, std::vector<const char*>>& StandAloneLibraries();

} // namespace vk
