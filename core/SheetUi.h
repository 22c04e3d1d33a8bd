#pragma once
// What the sheet needs of the editor's user interface: the progress window of
// a run's preparation, the clipboard picture and the redraws of the sheet
// shown. The sheet view implements it once; the program installs it at
// start-up. Without one (headless use) the sheet shows nothing.
#include <string>

namespace vk {

class TPlatine;

class TSheetUi {
public:
    virtual ~TSheetUi() = default;

    // The progress window: begin (caption, shown), step (percent), end.
    virtual void ProgressBegin(const std::string& caption, bool show) = 0;
    virtual void ProgressStep(int percent) = 0;
    virtual void ProgressEnd() = 0;
    // The picture of the selection for the system clipboard.
    virtual void CopyAsMetafile(TPlatine& sheet) = 0;
    // Redraws of the sheet shown in the editor during a run.
    virtual void LineStateRedraw(TPlatine& sheet) = 0;
    virtual void LiveStateRedraw(TPlatine& sheet) = 0;
};

// The installed user interface, null while there is none.
TSheetUi* SheetUi();
void SetSheetUi(TSheetUi* ui);

} // namespace vk
