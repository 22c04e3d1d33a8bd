#pragma once
// The program's composition root: the one function main calls to build the
// windows. It registers the classes of every area, creates the main window
// (which owns the serial ports, the net links, the project files and the run
// driver and fills their callbacks) and then the front-panel window with its
// message socket, and ends the event loop once the main window has closed.
#include "app/ClassRegistration.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

class TForm1;
class TNetLinks;
class TSerialPortTable;

class TProgram {
public:
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Creates the main window (its start-up steps) and then the front-panel
    // window. programFile decides run-only mode.
    void Create(const std::string& programFile);
    // Shows the main window: settings, the command-line project, the run.
    void Show(const std::vector<std::string>& params);
    // The program's start as its entry does it: Create, the end of the event
    // loop once the window has closed, and Show from inside the event loop
    // (a run started by " /RUN" then pumps a running loop).
    void Launch(const std::string& programFile, const std::vector<std::string>& params);
    // A terminate or interrupt signal: closes as a close request from
    // outside; the run stops first, nothing is asked.
    void Terminate();

    TForm1& Main() const { return *form_; }
    TSerialPortTable* SerialPorts() const;
    TNetLinks* NetLinks() const;

private:
    std::unique_ptr<TForm1> form_;
};

} // namespace vk
