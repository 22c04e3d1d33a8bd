#pragma once
// Starting a program or opening a document for a circuit. A program is
// started directly with its arguments as a list, never through a shell, so
// nothing in the names or parameters is interpreted; a document, folder or
// web address goes to the desktop's opener. Nothing waits for what started.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

struct TStartRequest {
    std::string File;         // program, document, folder or address, as stored
    std::string Parameters;   // one command line: blanks separate, double quotes group
    std::string Folder;       // working folder; empty: the program's own
    std::string Verb;         // empty or "OPEN": open; "EXPLORE", "PRINT"
    int Show = 1;             // the window's show command (no meaning for the desktop here)

    bool operator==(const TStartRequest&) const = default;
};

// The arguments of a parameter line: split at blanks; double quotes group
// blanks and are removed; three double quotes in a row give one. Shell
// characters ($, ;, ', *, ...) are ordinary characters.
std::vector<std::string> SplitParameters(std::string_view line);

// Starts or opens the request's target. False when there is nothing to
// start (missing file, unknown verb) or the start failed; the reason goes to
// the log only: a circuit goes on without a report.
// openUrl opens a document or address; empty: the desktop's opener.
bool StartProgram(const TStartRequest& request,
                  const std::function<bool(const std::string& url)>& openUrl = {});

// What the program-start components call; StartProgram unless a test
// records the requests instead.
using TProgramStarter = std::function<bool(const TStartRequest&)>;
TProgramStarter& ProgramStarter();

} // namespace vk
