#pragma once
// The user library component's dialog: the library file, the entry points
// it offers and the library's own settings button.
#include "components/BT_DLL.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vk {

class TDLLDlg : public QDialog {
public:
    explicit TDLLDlg(QWidget* parent = nullptr);
    ~TDLLDlg() override;

    void FormShow() { ListExports(); }
    void FormClose();
    // The file button: asks for a library and lists it.
    void Button1Click();
    // What choosing a file in the file dialog does.
    void PickFile(const std::string& file);
    void DlgBtnClick();
    void ListExports();

    std::string Path;
    TExt80* ExtUser = nullptr;
    double* DblUser = nullptr;
    // Whether the listed library may be loaded (the user agreed or picked it).
    bool Allowed = false;
    // CConfigure ran on the double user values.
    bool ConfiguredC = false;

    QGroupBox* GroupBox2;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* DlgBtn;
    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TUserLibrary library_;
};

} // namespace vk
