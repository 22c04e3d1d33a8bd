#pragma once
// The selection form of the network modules: one line per module found,
// OK only while a line is selected. One instance serves the whole program.
#include <QDialog>

class QFrame;
class QListWidget;
class QPushButton;

namespace vk {

class TSelectDorvanDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDorvanDlg(QWidget* parent = nullptr);

    QListWidget* SelectList;
    QFrame* Panel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The captions of the current UI language.
    void SetzeSprache();
    void SelectListClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The program's form, created on first use.
TSelectDorvanDlg* SelectDorvanDlg();

} // namespace vk
