#pragma once
// Shared set-up of the fuzz programs: a headless Qt application, a private
// program folder, message boxes answered without a window, every class
// registered as the program does at start.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vk {
class TProgram;
}

namespace vk::fuzz {

// Once per process; later calls do nothing.
void Init();
// A folder of this process for files the targets write.
const std::string& WorkDir();
// Writes the bytes to a file in WorkDir and returns its path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);
// The program as its entry builds it, shown, in WorkDir; made once.
TProgram& Program();

} // namespace vk::fuzz
