#pragma once
// The dialog of the correction table: the points in a grid, an input and an
// output edit, add, change, delete and delete-all, and the import of points
// from a text file. It edits its own copy of the points; the component
// takes them back on OK.
#include "components/BT_Korrekturtabelle.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vk {

class TKorrekturtabelleDlg : public QDialog {
public:
    static constexpr int kHelpContext = 18410;

    explicit TKorrekturtabelleDlg(QWidget* parent = nullptr);

    // Fills the grid from the points; the dialog shows what it holds.
    void FormShow() { RefreshGrid(); }
    // The point of the selected grid row, -1 when none.
    int SelectedPoint() const;
    // The grid refresh: one row per point, the row of the first point whose
    // input is the edit's value or more selected and copied into the edits.
    void RefreshGrid();
    void UpdateButtons();

    void AddBtnClick();
    void ChangeBtnClick();
    void DeleteBtnClick();
    void DeleteAllBtnClick();
    // Asks for a file and imports it; a file that cannot be used is reported
    // and leaves the points as they were.
    void ImportBtnClick();
    void ImportFile(const std::string& fileName);

    TKorrekturwerte Points;

    QTableWidget* Grid;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* E_Edit;
    QLabel* Label2;
    QLineEdit* A_Edit;
    QPushButton* ChangeBtn;
    QPushButton* AddBtn;
    QPushButton* DeleteBtn;
    QPushButton* DeleteAllBtn;
    QPushButton* ImportBtn;
    QLabel* Label3;
    QCheckBox* cb_RuntimeEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SelectRow(int row);
    void CopyRowToEdits(int row);
    void E_EditChange();
    Extended EValue() const;
    Extended AValue() const;
};

} // namespace vk
