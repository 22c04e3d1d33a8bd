#pragma once
// Where this user's local sockets lie: the user's runtime folder
// (XDG_RUNTIME_DIR), or without one a folder of the user's own in the
// temporary folder, mode 0700; empty when no such folder can be had.
#include <string>

namespace vk {

std::string UserSocketFolder();

} // namespace vk
