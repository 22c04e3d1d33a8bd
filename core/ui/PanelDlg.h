#pragma once
// The frame and background dialog of front-panel elements. The element loads
// its settings into the controls, shows the dialog and reads them back on OK.
#include "core/ui/Props.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vk {

// The preview of a frame: bevels, border and frame colour, with a dotted
// shape in the background colour inside.
class TFramePreview : public QWidget {
public:
    explicit TFramePreview(QWidget* parent = nullptr);
    TColor Color = 0;
    TColor ShapeColor = 0;
    int BevelInner = 0;   // 0 none, 1 lowered, 2 raised
    int BevelOuter = 0;
    int BevelWidth = 1;
    int BorderWidth = 0;
protected:
    void paintEvent(QPaintEvent* e) override;
};

class TPanelDlg : public QDialog {
public:
    explicit TPanelDlg(QWidget* parent = nullptr);

    QGroupBox* gb_Rand;
    QSpinBox* se_Border;
    QComboBox* cb_Outer;
    QComboBox* cb_Inner;
    QSpinBox* se_Bevel;
    QGroupBox* gb_Randfarbe;
    TColorSwatch* ColorShape;
    QRadioButton* rb_Individuell;
    QRadioButton* rb_Anpassen;
    QGroupBox* gb_Hintergrund;
    TColorSwatch* BK_Shape;
    QRadioButton* rb_BK_Individuell;
    QRadioButton* rb_BK_Anpassen;
    QGroupBox* gb_Vorschau;
    TFramePreview* VorschauPanel;
    QCheckBox* cb_Transparent;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Recomputes the preview from the controls.
    void UpdatePreview();
    // The help context of the system's help command.
    static constexpr int HelpContext = 5200;
    void SetLanguageCaptions();

    // The colour swatches' mouse-up: pick an individual colour.
    void ColorShapeMouseUp();
    void BK_ShapeMouseUp();

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void RadioChanged(QRadioButton* individual, TColorSwatch* swatch);
    void TransparentChanged();
    QLabel* lBorder;
    QLabel* lOuter;
    QLabel* lInner;
    QLabel* lBevel;
};

// The one shared instance, created on first use and freed with the application.
TPanelDlg& PanelDlg();

} // namespace vk
