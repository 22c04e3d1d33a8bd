#pragma once
// The slide tray editor of the projector: a list of the pictures with their
// positions, buttons to add, delete and reorder them, a preview, the hint
// and the run-time flag.
#include "panel/base/FP_Element.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vk {

class TProjektor_Dlg : public QDialog {
public:
    TProjektor_Dlg(const TStringList& pictures, const std::string& hint, bool editable, bool showEditable,
                   QWidget* parent = nullptr);

    // Asks for a picture file; empty when cancelled. Tests replace it.
    std::function<std::string()> PickFile;

    void Refresh();
    void SelectRow(int row);   // 1-based picture row
    void Add();
    void Delete();
    void MoveUp();
    void MoveDown();
    int CurrentRow() const { return current_; }

    TStringList Pictures;
    QTableWidget* Grid = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* UpBtn = nullptr;
    QPushButton* DownBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* Preview = nullptr;
    QLineEdit* HintEdit = nullptr;
    QCheckBox* cb_Editierbar = nullptr;

private:
    void ShowPreview();
    int current_ = 1;
};

} // namespace vk
