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

// How many dialogs run modally now: the window must not free what an open
// dialog still writes to when it ends.
int ModalDepth();
// Counts one modal run for its lifetime.
class TModalScope {
public:
    TModalScope();
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

} // namespace vk
