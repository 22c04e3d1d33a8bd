#pragma once
// Edits one inscription of a recorder plot: its text, the commented point
// and its font, or asks for its deletion (result 5).
#include "platform/Types.h"

#include <QDialog>
#include <QFont>

#include <functional>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vk {

class TKommentarDlg : public QDialog {
public:
    enum { mrDelete = 5 };
    explicit TKommentarDlg(QWidget* parent = nullptr);
    void TranslateCaptions();

    // Fills the fields from PointX, PointY and the text (the show handler).
    void FormShow();
    // Reads the two numbers into PointX and PointY; false (nothing changed)
    // when either field holds no number.
    bool TakePoint();
    void defaultBtnClick();
    void FontBtnClick();
    void done(int r) override;

    double PointX = 0, PointY = 0;
    std::string Text;
    QFont* EditFont = nullptr;

    QGroupBox* GroupBox1;
    QLabel *Label2, *Label3, *Label4;
    QLineEdit *xEdit, *yEdit, *KommentarEdit;
    QPushButton *defaultBtn, *FontBtn, *BitBtn1, *Button2, *Button1;
};

// Runs the inscription dialog; the chosen font replaces *font when the font
// dialog was confirmed. Tests replace it.
extern std::function<bool(QFont& font, QWidget* parent)> ChooseFontHook;

// A number as the user typed it: "." or "," as decimal point; false when
// the text is no number.
bool ParseUserNumber(const std::string& text, double& out);

} // namespace vk
