#pragma once
// The widget side of MessageBox, apart so that the box can be checked
// without showing it.
#include "platform/MessageBox.h"

#include <memory>

class QMessageBox;

namespace vk {

// The box MessageBox shows for the request: title, text, icon, buttons,
// default and escape button.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageRequest& request);
// The ID* answer of a box that was closed: the button clicked, else Cancel
// where there is one, else the default.
int MessageBoxAnswer(const QMessageBox& box, const MessageRequest& request);

} // namespace vk
