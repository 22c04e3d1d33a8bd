/*
 * Resolves stored names to local paths and wraps whole-file, append and read operations in calls
 * that return false on failure. Both resolvers refuse an empty name or one with a ".." component
 * before anything else. ResolveForWrite tries the name's own folder and then the program's Data
 * folder, taking an existing file in any letter case through FileInFolder. An empty path from a
 * resolver makes each file operation return false.
 */
#include "components/DataFiles.h"

#include "core/Publics.h"
#include "platform/Paths.h"

#include <cstdio>
#include <stdexcept>

namespace vk {

bool NameClimbsOut(std::string_view name)
{
    size_t pos = 0;
    // Components are split at either separator. The loop runs up to pos == size, so the part after
    // the last separator is checked too: "a\..\b" is refused, while "a..b" is not.
    while (pos <= name.size()) {
        size_t end = name.find_first_of("\\/", pos);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(pos, end - pos) == "..")
            return true;
        pos = end + 1;
    }
    return false;
}

std::string ProgramDataFolder(bool create)
{
    const std::string prog = ProgramFolder();
    const std::string found = FindFileNoCase(prog, "Data");
    if (!found.empty())
        return found;
    const std::string folder = prog + "Data";
    if (create)
        ForceDirectories(folder);
    return folder;
}

std::string FileInFolder(const std::string& folder, const std::string& name)
{
    const std::string found = FindFileNoCase(folder, name);
    return found.empty() ? folder + "/" + name : found;
}

std::string ResolveForWrite(std::string_view name)
{
    if (name.empty() || NameClimbsOut(name))
        return {};
    const std::string file = ExtractFileName(name);
    const std::string folderPart = ExtractFilePath(name);
    if (!folderPart.empty() && !file.empty()) {
        // An absolute folder part is searched from the root and a relative one from the current
        // folder. A folder part that is not found, or is not a folder, falls through to the Data
        // folder with the file name alone.
        const bool absolute = folderPart[0] == '/' || folderPart[0] == '\\';
        const std::string folder = FindFileNoCase(absolute ? std::string() : std::string("."), folderPart);
        if (!folder.empty() && DirectoryExists(folder))
            return FileInFolder(folder, file);
    }
    // A name ending in a separator has no file part and resolves to nothing.
    if (file.empty())
        return {};
    return FileInFolder(ProgramDataFolder(), file);
}

std::string ResolveForRead(std::string_view name)
{
    if (name.empty() || NameClimbsOut(name))
        return {};
    return FindDataFile(name);
}

bool AppendToFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write. A failed close also counts as a failure, since
    // buffered bytes may not have reached the file.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    try {
        AtomicWriteFile(path, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    if (path.empty() || DirectoryExists(path))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    // fread returning 0 ends the loop both at the end and on an error; ferror tells them apart,
    // and after an error bytes keeps what was read before it.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace vk
