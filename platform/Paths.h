#pragma once
// Paths as the program stores them (Windows style, "\" and any letter case)
// and the few file-system helpers every area needs.
//
// The Extract* and Change* helpers work on stored paths and accept both "\"
// and "/"; they return parts unchanged. The file-system helpers take local
// paths ("/"): convert a stored path with ToLocalPath, or look it up with
// FindFileNoCase, when a file is opened.
#include <string>
#include <string_view>

namespace vk {

// Every "\" becomes "/".
std::string ToLocalPath(std::string_view path);

// The part after the last "\" or "/".
std::string ExtractFileName(std::string_view path);
// The extension with its dot ("a\b.txt" -> ".txt"), empty when the file name has none.
std::string ExtractFileExt(std::string_view path);
// Everything up to and including the last "\" or "/"; empty when there is none.
std::string ExtractFilePath(std::string_view path);
// Replaces the extension of the file name (ext carries its dot), or appends it.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Appends "/" unless the path already ends with "/" or "\"; an empty path stays
// empty (it must not turn into the root folder).
std::string IncludeTrailingPathDelimiter(std::string_view path);

// Finds an existing file or folder below folder whatever the case of its name:
// name may hold several components separated by "\" or "/", and each is matched
// on its own (an exact match wins, then the first in name order without regard
// to case). Returns the real path, or empty when some component is missing.
// An absolute name is looked up from the root and ignores folder.
std::string FindFileNoCase(const std::string& folder, std::string_view name);

// True for an existing entry that is not a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// Writes bytes to a new file beside path and renames it over path, so that an
// interrupted write never leaves a half-written file. An existing file keeps
// its permissions; a symbolic link is followed and its target replaced.
// Throws std::runtime_error naming the path and the reason.
void AtomicWriteFile(const std::string& path, std::string_view bytes);

// Creates a new folder only the current user can enter (mode 0700, unpredictable
// name, in $TMPDIR or /tmp) and returns its path with a trailing "/".
// Throws std::runtime_error when it cannot be created.
std::string MakePrivateTempDir();

// The program's own temporary folder (with a trailing "/"): made with
// MakePrivateTempDir on first use and removed with its contents at exit.
std::string ProgramTempFolder();

// The folder of the executable with a trailing "/". Tests point it elsewhere
// with SetProgramFolder; an empty folder restores the executable's folder.
std::string ProgramFolder();
void SetProgramFolder(std::string folder);

// The folder the program writes its own files to (the run backup, the
// settings files, the states of an unnamed project), with a trailing "/":
// the program folder while a file can be created there, else the per-user
// data folder (created on demand). An installed, read-only program folder
// then never makes a write fail.
std::string DataFolder();
// A settings file below DataFolder(); when that is not the program folder
// and the file is missing there, the program folder's copy (if any) is
// taken over first, so shipped defaults still count.
std::string SettingsFile(const std::string& relative);

} // namespace vk
