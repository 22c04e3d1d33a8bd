#include "platform/UserSocket.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

std::string UserSocketFolder()
{
    // The user's runtime folder is private to the user by definition.
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/')
        return rt;
    // Without one: a folder of our own in the temporary folder, made 0700.
    // A folder of that name that belongs to someone else, or is no folder,
    // is not used: another user could otherwise take the socket's name.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dir = base + "/velmarok-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st = {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return {};
    return dir;
}

} // namespace vk
