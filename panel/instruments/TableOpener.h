#pragma once
// How a table hands a written file to another program: the program sets an
// opener that asks the desktop to open the file; unset, nothing is opened.
#include <functional>
#include <string>

namespace vk {

// True when the file was handed over.
using TFileOpener = std::function<bool(const std::string& file)>;
void SetTableFileOpener(TFileOpener opener);
const TFileOpener& TableFileOpener();

} // namespace vk
