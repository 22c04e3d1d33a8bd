/*
 * Builds a frame-and-background dialog. It has controls for border width, outer and inner bevel
 * and bevel height, plus two colour groups, each choosing between its own swatch colour and the
 * front panel's colour. A preview widget shows the settings, and a transparent box disables all of
 * them. Every change ends in UpdatePreview, which copies the control values into the preview's
 * fields and repaints it. PanelDlg creates one shared instance on first use and frees it when the
 * application ends. OK ends with 1, and Cancel, Escape and closing end with 2.
 */
#include "core/ui/PanelDlg.h"

#include "core/ui/ChooseColor.h"
#include "core/ui/DialogHooks.h"
#include "core/Gradient_Fill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace vk {

// =============================================================== preview

TFramePreview::TFramePreview(QWidget* parent) : QWidget(parent) { setMinimumSize(90, 70); }

// Fills the face colour, draws the outer bevel, steps in by BorderWidth, draws the inner bevel,
// then outlines the remaining area in ShapeColor. At 90 by 70 with bevel 2 and border 3, the inner
// bevel leaves 76 by 56.
void TFramePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    const QColor face = ToQColor(Color);
    p.fillRect(r, face);
    // Kind 0 draws nothing, 1 is lowered (dark top left) and 2 is raised (light top left),
    // matching the combo items' order. Each ring shrinks r by one pixel on every side and stops
    // once r is too small.
    auto bevel = [&](int kind) {
        if (kind == 0)
            return;
        const QColor light = face.lighter(160), dark = face.darker(180);
        const QColor tl = kind == 2 ? light : dark, br = kind == 2 ? dark : light;
        for (int i = 0; i < BevelWidth && r.width() > 1 && r.height() > 1; ++i) {
            p.setPen(tl);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(br);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(BevelOuter);
    r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    bevel(BevelInner);
    // The inner area is outlined only when more than 4 pixels remain in each direction.
    if (r.width() > 4 && r.height() > 4) {
        p.setBrush(ToQColor(ShapeColor));
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}

// =============================================================== dialog

TPanelDlg::TPanelDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("PanelDlg");
    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    gb_Rand = new QGroupBox(this);
    auto* g = new QGridLayout(gb_Rand);
    se_Border = new QSpinBox(gb_Rand);
    se_Border->setObjectName("se_Border");
    se_Border->setRange(0, 100);
    cb_Outer = new QComboBox(gb_Rand);
    cb_Outer->setObjectName("cb_Outer");
    cb_Inner = new QComboBox(gb_Rand);
    cb_Inner->setObjectName("cb_Inner");
    // Three empty items, one for each bevel kind; SetLanguageCaptions gives them their texts.
    for (QComboBox* cb : {cb_Outer, cb_Inner})
        cb->addItems({"", "", ""});
    se_Bevel = new QSpinBox(gb_Rand);
    se_Bevel->setObjectName("se_Bevel");
    se_Bevel->setRange(1, 100);
    lBorder = new QLabel(gb_Rand);
    lOuter = new QLabel(gb_Rand);
    lInner = new QLabel(gb_Rand);
    lBevel = new QLabel(gb_Rand);
    int row = 0;
    // Each label goes in column 0 and its control in column 1, one row per pair.
    for (auto [label, w] : {std::pair<QLabel*, QWidget*>{lBorder, se_Border}, {lOuter, cb_Outer},
                            {lInner, cb_Inner}, {lBevel, se_Bevel}}) {
        g->addWidget(label, row, 0);
        g->addWidget(w, row++, 1);
    }
    left->addWidget(gb_Rand);

    // Builds one colour group through member references, so both groups share this code; each box
    // goes into the right column.
    auto colorGroup = [&](QGroupBox*& box, TColorSwatch*& swatch, QRadioButton*& individual,
                          QRadioButton*& match, const char* swatchName) {
        box = new QGroupBox(this);
        auto* l = new QGridLayout(box);
        individual = new QRadioButton(box);
        match = new QRadioButton(box);
        swatch = new TColorSwatch(box);
        swatch->setObjectName(swatchName);
        swatch->setFixedSize(34, 17);
        l->addWidget(individual, 0, 0);
        l->addWidget(swatch, 0, 1);
        l->addWidget(match, 1, 0, 1, 2);
        right->addWidget(box);
    };
    colorGroup(gb_Randfarbe, ColorShape, rb_Individuell, rb_Anpassen, "ColorShape");
    colorGroup(gb_Hintergrund, BK_Shape, rb_BK_Individuell, rb_BK_Anpassen, "BK_Shape");
    // The lambda does not name the radio buttons, so they are named here.
    rb_Individuell->setObjectName("rb_Individuell");
    rb_Anpassen->setObjectName("rb_Anpassen");
    rb_BK_Individuell->setObjectName("rb_BK_Individuell");
    rb_BK_Anpassen->setObjectName("rb_BK_Anpassen");

    gb_Vorschau = new QGroupBox(this);
    auto* pv = new QVBoxLayout(gb_Vorschau);
    VorschauPanel = new TFramePreview(gb_Vorschau);
    VorschauPanel->setObjectName("VorschauPanel");
    pv->addWidget(VorschauPanel);
    left->addWidget(gb_Vorschau);

    cb_Transparent = new QCheckBox(this);
    cb_Transparent->setObjectName("cb_Transparent");
    top->addWidget(cb_Transparent);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton("&OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);

    // Cancel's 2 is not QDialog::Rejected, so callers must test for 1 or 2.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    for (QSpinBox* s : {se_Border, se_Bevel})
        connect(s, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    for (QComboBox* c : {cb_Outer, cb_Inner})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    // Either radio of a group that turns on calls RadioChanged with the group's individual button,
    // whose checked state picks the colour.
    for (QRadioButton* rb : {rb_Individuell, rb_Anpassen})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioChanged(rb_Individuell, ColorShape);
        });
    for (QRadioButton* rb : {rb_BK_Individuell, rb_BK_Anpassen})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioChanged(rb_BK_Individuell, BK_Shape);
        });
    connect(cb_Transparent, &QCheckBox::toggled, this, [this] { TransparentChanged(); });
    ColorShape->OnClick = [this] { ColorShapeMouseUp(); };
    BK_Shape->OnClick = [this] { BK_ShapeMouseUp(); };

    // Checking the buttons here already runs RadioChanged, and with it UpdatePreview.
    rb_Individuell->setChecked(true);
    rb_BK_Individuell->setChecked(true);
    cb_Outer->setCurrentIndex(0);
    cb_Inner->setCurrentIndex(0);
    SetLanguageCaptions();
}

void TPanelDlg::SetLanguageCaptions()
{
    // Language 1 selects English and 2 French; any other value selects German.
    const int lang = DlgLanguage();
    auto t = [](const char* de, const char* en, const char* fr) { return QString::fromUtf8(DlgText(de, en, fr)); };
    setWindowTitle(t("Rahmen & Hintergrund", "Frame & Background", "Cadre & Fond"));
    gb_Rand->setTitle(t("Rand", "Frame", "Bordure"));
    gb_Randfarbe->setTitle(t("Randfarbe", "Frame colour", "Couleur bordure"));
    gb_Hintergrund->setTitle(t("Hintergrundfarbe", "Background colour", "Couleur fond"));
    gb_Vorschau->setTitle(t("Vorschau", "Preview", "Prévision"));
    lBorder->setText(t("Randbreite:", "Frame width:", "Largeur bordure:"));
    lOuter->setText(t("Äusserer Rand:", "Outer frame:", "Bordure externe:"));
    lInner->setText(t("Innerer Rand:", "Inner frame:", "Bordure intérieur:"));
    lBevel->setText(t("Höhe/Tiefe:", "Pen width:", "Pen width:"));
    cb_Transparent->setText(t("&transparent (Rahmen unsichtbar)", "transparent (invisible frame)", "&transparent"));
    rb_Individuell->setText(t("&individuelle Farbe:", "&individual colour:", "&couleur individuellement:"));
    rb_Anpassen->setText(t("an &Frontplatte anpassen", "&match with frontpanel", "a&dapter avant panneau de contrôle"));
    rb_BK_Individuell->setText(t("i&ndividuelle Farbe:", "&individual colour:", "c&ouleur individuellement:"));
    rb_BK_Anpassen->setText(t("an F&rontplatte anpassen", "&match with frontpanel", "ada&pter avant panneau de contrôle"));
    CancelBtn->setText(t("&Abbrechen", "&Cancel", "&Annuler"));
    const QStringList items = lang == 1   ? QStringList{"None", "Lowered", "Raised"}
                              : lang == 2 ? QStringList{"Aucun", QString::fromUtf8("Enfoncé"), QString::fromUtf8("Surélevé")}
                                          : QStringList{"Kein", "Vertiefung", QString::fromUtf8("Erhöhung")};
    for (QComboBox* cb : {cb_Outer, cb_Inner})
        for (int i = 0; i < 3; ++i)
            cb->setItemText(i, items[i]);
}

void TPanelDlg::UpdatePreview()
{
    VorschauPanel->setHidden(cb_Transparent->isChecked());
    VorschauPanel->Color = ColorShape->Color();
    // currentIndex is -1 when nothing is selected, which would count as no bevel.
    VorschauPanel->BevelOuter = std::max(0, cb_Outer->currentIndex());
    VorschauPanel->BevelInner = std::max(0, cb_Inner->currentIndex());
    VorschauPanel->BevelWidth = se_Bevel->value();
    VorschauPanel->BorderWidth = se_Border->value();
    VorschauPanel->ShapeColor = BK_Shape->Color();
    VorschauPanel->update();
}

void TPanelDlg::RadioChanged(QRadioButton* individual, TColorSwatch* swatch)
{
    // Matching the panel copies the panel's colour into the swatch; individual keeps the swatch
    // colour it already has.
    if (!individual->isChecked())
        swatch->SetColor(DlgPanelColor());
    UpdatePreview();
}

void TPanelDlg::ColorShapeMouseUp()
{
    // Clicking a swatch first selects its individual button, so RadioChanged leaves the swatch
    // alone, then asks for a new colour.
    rb_Individuell->setFocus();
    rb_Individuell->setChecked(true);
    ColorShape->SetColor(ChooseColor(ColorShape->Color(), this));
    UpdatePreview();
}

void TPanelDlg::BK_ShapeMouseUp()
{
    rb_BK_Individuell->setFocus();
    rb_BK_Individuell->setChecked(true);
    BK_Shape->SetColor(ChooseColor(BK_Shape->Color(), this));
    UpdatePreview();
}

void TPanelDlg::TransparentChanged()
{
    // Every control is enabled only while the frame is not transparent.
    const bool on = !cb_Transparent->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             gb_Rand, gb_Randfarbe, gb_Hintergrund, gb_Vorschau, se_Border, se_Bevel, cb_Outer, cb_Inner,
             rb_Individuell, rb_Anpassen, rb_BK_Individuell, rb_BK_Anpassen, ColorShape, BK_Shape})
        w->setEnabled(on);
    UpdatePreview();
}

void TPanelDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The shared dialog may be reused, so each showing re-applies the enabled state and preview
    // for the current transparent setting.
    TransparentChanged();
}

bool TPanelDlg::event(QEvent* e)
{
    // The "?" button opens this dialog's help topic in place of Qt's what's-this mode, which is
    // left at once.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        DlgShowHelp(HelpContext);
        return true;
    }
    return QDialog::event(e);
}

// Escape and the close button end the dialog with 2, just as Cancel does.
void TPanelDlg::reject() { done(2); }

void TPanelDlg::done(int r) { QDialog::done(r); }

namespace {
// The QPointer becomes null if the dialog is deleted elsewhere, and a new one is then made.
QPointer<TPanelDlg> gPanelDlg;
void FreePanelDlg() { delete gPanelDlg.data(); }
} // namespace

TPanelDlg& PanelDlg()
{
    if (!gPanelDlg) {
        // No parent: the dialog is a top-level window kept until the application ends.
        gPanelDlg = new TPanelDlg;
        gPanelDlg->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
        // Each new instance registers the routine again; deleting through a null QPointer does
        // nothing.
        qAddPostRoutine(FreePanelDlg);
    }
    return *gPanelDlg;
}

} // namespace vk
