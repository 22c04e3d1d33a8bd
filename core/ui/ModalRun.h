#pragma once
// Modal dialogs of this area run through RunModal, so that tests can answer a
// dialog (fill it, then call its accept or reject slot) without a user.
#include <functional>

class QDialog;

namespace vk {

using ModalRunner = std::function<int(QDialog&)>;

// The dialog's result: QDialog::exec(), or the installed runner's answer.
int RunModal(QDialog& dialog);
// An empty runner returns to exec().
void SetModalRunner(ModalRunner runner);

} // namespace vk
