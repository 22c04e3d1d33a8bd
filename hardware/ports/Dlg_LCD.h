#pragma once
// The LCD configuration form and the insert format form: thin views over
// TLcdConfigModel (LcdConfigModel.h), which holds the screens and every rule.
// Control names follow the form's names as objectName.
#include "hardware/ports/LcdConfigModel.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vk {

// The preview: the rendered inserts in 8 x 16 cells on the display's green.
class TLcdPreview : public QWidget {
public:
    TLcdPreview(TLcdConfigModel& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TLcdConfigModel& model_;
};

class TLCDFormatDLG : public QDialog {
public:
    explicit TLCDFormatDLG(QWidget* parent = nullptr);
    void Load(const TLcdFormatFields& f);
    TLcdFormatFields Fields() const;

    QLabel *StellenLabel, *NachkommaLabel, *HighLabel, *LowLabel;
    QSpinBox *StellenEdit, *NachkommaEdit;
    QLineEdit *HTextEdit, *LTextEdit;
    QCheckBox *cbVorzeichen, *cbNullen, *cbRechtsbuendig;
    QPushButton *OKBtn, *CancelBtn;

private:
    TLcdFormatFields loaded_;
};

class TLCDDlg : public QDialog {
public:
    // The form shares the model, which may outlive the settings page's edit.
    TLCDDlg(std::shared_ptr<TLcdConfigModel> model, QWidget* parent = nullptr);

    // Before the form shows: remembers what Cancel returns to, fills the
    // controls and selects the first kind and the first program line.
    void Prepare();
    // Fills the controls from the model.
    void RefreshView();
    void AddClicked();
    void DeleteClicked();
    // The format form of the selected insert.
    void FormatClicked();

private:
    std::shared_ptr<TLcdConfigModel> model_;

public:
    TLcdConfigModel& Model;
    QGroupBox *gbLCD, *gb_Screen, *gbDisplay, *gbProgramm;
    QComboBox *TypeCombo, *cbScreen, *cbKanal;
    QFrame* Display;
    TLcdPreview* PaintBox1;
    QListWidget *lbInsertType, *lbProgramm;
    QPushButton *AddBtn, *DelBtn, *FormatBtn, *OKBtn, *Button2;
    QLabel *ZeileLabel, *SpalteLabel, *ParamLabel;
    QSpinBox *seZeile, *seSpalte;
    QLineEdit* TextEdit;
    QCheckBox* cb_clearOnStop;

protected:
    void done(int r) override;

private:
    void LoadEditors();
    bool filling_ = false;
};

} // namespace vk
