#pragma once
// The switch element's property dialog: the look and its settings with a
// blinking preview, the hint, the default state and the hotkeys.
#include "panel/controls/FP_Schalter.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace vk {

class TSchalterDlg : public QDialog {
public:
    explicit TSchalterDlg(QWidget* parent = nullptr);
    ~TSchalterDlg() override;

    // What the element's property edit does before and after the modal show.
    void FillFrom(TSchalter& e);
    void ApplyTo(TSchalter& e);
    // Through the dialog hooks; 1 OK, 2 Cancel.
    int ShowModal();

    void TranslateForm();
    void ShowLookGroup();
    void UpdateSwitchPreview();
    void UpdateUserBitmapPreview();
    void UpdateButtonPreview();
    void LoadLampControls();
    void VorschauTimerTimer();
    void BitBtn1Click();   // anticlockwise
    void BitBtn2Click();   // clockwise
    // tag 0: the off picture, 1: the on picture. false when the file is no picture.
    bool LoadUserBitmap(int tag, const std::string& file);
    void BitBtn3Click(int tag);
    // tag 0: a quarter turn anticlockwise, 1: clockwise.
    void BitBtn5Click(int tag);
    void cb_TransparentClick();
    void HotBtnClick();

    // Plastic lamp mappings: list index <-> shape, angle.
    static uint8_t ShapeOfIndex(int index);
    static int IndexOfShape(uint8_t shape);
    static int32_t AngleOfIndex(int index);
    // -1 for an angle the list has no entry for.
    static int IndexOfAngle(int32_t angle);

    QComboBox* TypCombo;
    QGroupBox* DefaultBox;
    QRadioButton *RB_DefOn, *RB_DefOff;
    QGroupBox *GB_Bitmap, *GB_Button, *GB_Btmap3, *GB_Plastik, *GB_Hint;
    QComboBox *Typ, *Farbe;
    QLabel* Image1;
    QToolButton *BitBtn1, *BitBtn2;
    QLineEdit* Text;
    QFontComboBox* cbFontName;
    QSpinBox* cbFontSize;
    QToolButton *BoldBtn, *ItalicBtn, *UnderlineBtn, *StrikeoutBtn;
    QComboBox* cbFontFX;
    QToolButton *FontColShape, *VonColShape, *bisColShape;
    QComboBox* cbVerlauf;
    QPushButton *BitBtn3, *BitBtn4;
    QLabel* Image2;
    QToolButton *BitBtn5, *BitBtn6;
    QCheckBox* cb_Transparent;
    QToolButton* PlastikColShape;
    QComboBox *CB_Form, *cbWinkel;
    QSpinBox* SE_Rand;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QPushButton *HotBtn, *Button1, *Button2;
    QTimer* VorschauTimer;

    bool PreviewOn = false;
    QImage PreviewBitmap, OnBitmap, OffBitmap;
    uint8_t Rotation = 0;
    // The preview button and lamp of the form.
    TSwitchButtonLook GradBtn1;
    TSwitchLampLook Lampe;
    bool LampeOn = true;
    // The preview controls that show GradBtn1 and Lampe.
    TGradBtn* GradBtnPreview = nullptr;
    TIAgaloLED* LampePreview = nullptr;
    void RefreshPreviews();
    std::vector<std::unique_ptr<THotkey>>* Hotkeys = nullptr;
    TStringList* ActionNames = nullptr;

private:
    void setSwatch(QToolButton* b, TColor c);
    TColor swatch(QToolButton* b) const;
    void pickColour(QToolButton* b);
};

} // namespace vk
