// The installed implementations of the seams the sheet reaches upwards
// through: the panel side and the editor's user interface.
#include "core/PanelSeam.h"
#include "core/SheetUi.h"

namespace vk {

namespace {
TPanelSeam* g_panelSeam = nullptr;
TSheetUi* g_sheetUi = nullptr;
} // namespace

TPanelSeam* PanelSeam() { return g_panelSeam; }
void SetPanelSeam(TPanelSeam* seam) { g_panelSeam = seam; }

TSheetUi* SheetUi() { return g_sheetUi; }
void SetSheetUi(TSheetUi* ui) { g_sheetUi = ui; }

} // namespace vk
