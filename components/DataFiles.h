#pragma once
// File helpers shared by the components that read and write the user's data
// files: stored names ("\" separators, any letter case) resolved to local
// paths, the guard against names that climb out of their folder, and
// whole-file and append operations that report failure instead of throwing.
#include <string>
#include <string_view>

namespace vk {

// True when a stored name has a ".." component: such a name, from a project
// or a pin, could reach any file the user may change, so it is refused.
bool NameClimbsOut(std::string_view name);

// The program's "Data" folder (found without regard to case), without a
// trailing "/"; created when it is missing and create is set.
std::string ProgramDataFolder(bool create = false);

// The local path of a stored name whose file is to be written: a name whose
// folder part exists (case-insensitively; relative to the current folder) is
// used there, taking an existing file of the same name in another case; any
// other name goes to the program's "Data" folder. Empty for an empty name or
// a name that climbs out.
std::string ResolveForWrite(std::string_view name);

// The local path of a stored name whose file is to be read (FindDataFile);
// empty for an empty name or a name that climbs out.
std::string ResolveForRead(std::string_view name);

// A file in folder named name, whatever the case of an existing one; the
// name as given when there is none.
std::string FileInFolder(const std::string& folder, const std::string& name);

// Appends bytes and closes the file, so that what was written is on disk
// when the call returns; false when the file cannot be opened or written.
bool AppendToFile(const std::string& path, std::string_view bytes);
// Replaces the file as a whole through a temporary file and a rename (an
// interrupted write leaves the old file); false on failure.
bool ReplaceFile(const std::string& path, std::string_view bytes);
// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace vk
