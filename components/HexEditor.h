#pragma once
// The memory editor of the RAM and ROM: a grid over THexEditorModel with the
// view buttons, fill, load, save, the size list, the load-at-start file and
// the run-time check. Created for each edit and freed afterwards.
#include "components/HexEditorModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace vk {

class TMemoryBase;

class THexEditor : public QDialog {
public:
    explicit THexEditor(QWidget* parent = nullptr);

    THexEditorModel Model;
    int HelpContext = 0;

    // Fills the grid from the model in its view, scrolled to its first byte.
    void FillGrid();
    // Sizes the columns and the grid so that all eight columns show.
    void FitColumns();
    // Checks and stores the current cell; an invalid one is reported and
    // stays selected. False when it was invalid.
    bool ValidateCurrentCell();
    void SetView(int view);
    void SetSizeIndex(int index);
    // Reads or writes a memory text file; Load reports the bytes read.
    int LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);
    // Asks, then fills with the fill byte.
    void FillAsked();

    QTableWidget* HexGrid;
    QRadioButton* RB_Hex;
    QRadioButton* RB_Bin;
    QRadioButton* RB_Dez;
    QComboBox* cb_Groesse;
    QSpinBox* SE_Fill;
    QCheckBox* CB_AutoLoad;
    QLineEdit* E_Datei;
    QLabel* L_Bin;
    QCheckBox* cb_RuntimeEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void done(int r) override;
    bool filling_ = false;
    int row_ = 0, column_ = 0;   // the cell being edited, grid coordinates
};

// The property dialog of a memory: the editor filled from the component, on
// OK written back. Returns the modal result.
int EditMemory(TMemoryBase& memory);

} // namespace vk
