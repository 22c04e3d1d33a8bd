#pragma once
// The shared colour dialog. Its custom colours live in "Settings/Colors.dat"
// in the program folder, as the lines "ColorA=BBGGRR" .. "ColorP=BBGGRR"
// (six hexadecimal digits of the colour value).
#include "platform/Types.h"

#include <array>
#include <string>

class QWidget;

namespace vk {

constexpr int CustomColorCount = 16;
using TCustomColors = std::array<TColor, CustomColorCount>;

// The folder that holds "Settings" (with a trailing "/" or without).
std::string ColorsDatPath();

// Reads the custom colours; missing or unreadable entries stay white.
// False when the file does not exist or cannot be read.
bool LoadCustomColors(const std::string& path, TCustomColors& colors);
// Writes all sixteen lines through a temporary file beside the target.
bool SaveCustomColors(const std::string& path, const TCustomColors& colors);

// Shows the colour dialog preset to c. On OK returns the chosen colour and
// saves the custom colours; otherwise returns c and saves nothing.
TColor ChooseColor(TColor c, QWidget* parent = nullptr);

} // namespace vk
