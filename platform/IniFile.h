#pragma once
// Settings and state files in the Windows profile format, readable and
// writable by both this program and the Windows one:
// - section and key names match without regard to case (Windows-1252 letters);
// - the first of duplicate sections or keys is the one read and written;
// - no escaping: values are stored as given, and read back trimmed of the
//   surrounding blanks and tabs;
// - the file holds Windows-1252 bytes with "\r\n" line ends ("\n" alone is
//   read too); every name and value here is UTF-8;
// - lines that are no key (comments, blank lines, text before the first
//   section) are kept as they are.
// Changes stay in memory until UpdateFile(); the destructor writes them when
// something changed. Not thread-safe: one object per thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

class TIniFile {
public:
    // Loads the file when it exists; a missing file is an empty one. An
    // existing file that cannot be read leaves the object empty and blocks
    // UpdateFile, so that its content is not overwritten (see LoadError).
    explicit TIniFile(std::string path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return path_; }
    // Why an existing file could not be read; empty when it was read or missing.
    const std::string& LoadError() const { return loadError_; }
    bool Modified() const { return modified_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Line breaks inside names and values become blanks: the format has no
    // way to hold them, and a raw one would start a new key or section.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Decimal, or hexadecimal after "$" or "0x", with an optional sign; 32 bits.
    // Anything else (or nothing) gives def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // An integer (as ReadInteger) other than 0; def when missing or no integer.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Writes "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Accepts "." or "," as decimal separator; def when missing or malformed.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // Writes 15 significant digits with "." ("0.1", "1E20", "-2.5E-7").
    void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of the section, in file order, each once.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The section names, in file order, each once.
    std::vector<std::string> ReadSections() const;
    // "key=value" for each key of the section (values as ReadString gives them).
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // Removes the section (every section of that name) with its keys.
    void EraseSection(std::string_view section);
    // Removes the key (every line of that name in the section that is read).
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes the whole file (creating missing folders) through a temporary file
    // beside it. Throws std::runtime_error on failure; the old file stays.
    void UpdateFile();

    // Formatting used by WriteInteger/WriteFloat and parsing used by the
    // readers, shared with code that handles the same texts elsewhere.
    static bool ParseInteger(std::string_view text, int32_t& out);
    static bool ParseFloat(std::string_view text, double& out);
    static std::string FormatFloat(double value);

    struct Data;

private:
    std::string path_;
    std::string loadError_;
    bool modified_ = false;
    std::unique_ptr<Data> d_;
};

} // namespace vk
