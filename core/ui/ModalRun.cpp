/*
 * Sends every modal run through one replaceable runner and counts the runs that are open, nested
 * runs included.
 */
#include "core/ui/ModalRun.h"

#include <QDialog>

namespace vk {

namespace {
ModalRunner g_runner;
int g_depth = 0;
}

TModalScope::TModalScope() { ++g_depth; }
TModalScope::~TModalScope() { --g_depth; }
int ModalDepth() { return g_depth; }

int RunModal(QDialog& dialog)
{
    // The run is counted under a test runner too, and the count is undone even if the run throws.
    const TModalScope scope;
    if (g_runner)
        return g_runner(dialog);
    return dialog.exec();
}

void SetModalRunner(ModalRunner runner)
{
    g_runner = std::move(runner);
}

} // namespace vk
