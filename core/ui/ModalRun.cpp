#include "core/ui/ModalRun.h"

#include <QDialog>

namespace vk {

namespace {
ModalRunner g_runner;
}

int RunModal(QDialog& dialog)
{
    if (g_runner)
        return g_runner(dialog);
    return dialog.exec();
}

void SetModalRunner(ModalRunner runner)
{
    g_runner = std::move(runner);
}

} // namespace vk
