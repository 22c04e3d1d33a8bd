#pragma once
// Small pieces the instrument windows (oscilloscope, logic analyser) build
// their control bars from, so both bars look and behave alike.
#include "platform/Types.h"

class QComboBox;
class QToolButton;
class QWidget;

namespace vk {

// A 25x25 tool button with its object name, caption and optional hint.
QToolButton* MakeInstrumentButton(QWidget* parent, const char* name, const char* text, const char* hint);
// A combo box with its object name and hint.
QComboBox* MakeInstrumentCombo(QWidget* parent, const char* name, const char* hint);
// Fills a frame's background with a colour.
void SetFrameColour(QWidget* f, TColor c);

} // namespace vk
