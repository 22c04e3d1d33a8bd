#pragma once
// Program-wide state that the main window owns and many units read.
#include <cstdint>
#include <string>

namespace vk {

// The program folder itself is ProgramFolder() of platform/Paths.h.
struct ProgramState {
    bool Running = false;          // a run is on
    bool StopRequested = false;    // the run is to stop when the outermost step returns
    bool CloseRequested = false;   // and then the stand-alone program is to close
    bool RunOnly = false;          // stand-alone program
    bool FastMode = true;
    bool LibraryLoadMode = false;  // the palette reads a part: labels are not read
    bool ComponentHints = true;
    bool Gradients = true;         // component boxes get a gradient; black-and-white printing clears it
    int32_t MeasuredStepRate = 0;  // steps of the root sheet in the last second
    int ExitCode = 0;              // what the program returns once its main window has closed
    std::string ProjectsFolder;
};

ProgramState& Program();

// The current file-format version of streams that are not files.
constexpr int kCurrentVersion = 46;
// Settings copied between objects in memory are read as "current".
constexpr int kMemoryCopyVersion = 255;

} // namespace vk
