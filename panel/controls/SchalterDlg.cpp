/*
 * Edits the look of a TSchalter element in a modal dialog whose four look pages (stock switch
 * bitmap, gradient button, user bitmaps, plastic lamp) are stacked in one rectangle, only the page
 * chosen in TypCombo being visible. FillFrom copies the element into the widgets and into the
 * preview models GradBtn1 and Lampe; widget signals update those models, then RefreshPreviews
 * pushes them into the preview widgets. ApplyTo writes back only the settings of the chosen look,
 * plus hint, default state and run-time flag. VorschauTimer flips PreviewOn each second, so the
 * switch, user-bitmap and lamp previews alternate between off and on.
 */
#include "panel/controls/SchalterDlg.h"

#include "core/ui/ChooseColor.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Hotkey.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace vk {

namespace {

// Creates a child widget with an object name and geometry; TranslateForm finds widgets again by
// these names.
template <class W>
W* make(QWidget* parent, const char* name, QRect geometry)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, QRect geometry)
{
    auto* g = make<QGroupBox>(parent, name, geometry);
    g->setTitle(title);
    return g;
}

// Clears first, so a re-fill replaces the entries and, since the first addItem on an empty box
// selects it, leaves index 0 selected.
void fill(QComboBox* c, const std::initializer_list<const char*>& items)
{
    c->clear();
    for (const char* s : items)
        c->addItem(QString::fromUtf8(s));
}

// Makes the colour of the top-left pixel fully transparent wherever it occurs; alpha is ignored in
// the comparison by forcing it to 255 on both sides. A null image is returned unchanged.
QImage transparentCopy(const QImage& img)
{
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const QRgb key = out.pixel(0, 0) | 0xFF000000;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if ((out.pixel(x, y) | 0xFF000000) == key)
                out.setPixel(x, y, 0);
    return out;
}

} // namespace

TSchalterDlg::TSchalterDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("SchalterDlg");
    setWindowTitle(QString::fromUtf8("Schalter / Taster"));
    setFixedSize(375, 394);
    setFont(QFont(QString::fromStdString(TCanvas::MapFontName("MS Sans Serif")), 8));

    auto* g1 = group(this, "GroupBox1", "Darstellung", {14, 5, 289, 60});
    TypCombo = make<QComboBox>(g1, "TypCombo", {12, 24, 265, 22});
    DefaultBox = group(this, "DefaultBox", "Default", {310, 5, 55, 60});
    RB_DefOn = make<QRadioButton>(DefaultBox, "RB_DefOn", {6, 18, 46, 18});
    RB_DefOn->setText("O&N");
    RB_DefOff = make<QRadioButton>(DefaultBox, "RB_DefOff", {6, 38, 46, 18});
    RB_DefOff->setText("O&FF");
    RB_DefOff->setChecked(true);

    // All four look pages share this rectangle; ShowLookGroup makes one visible at a time.
    const QRect look(14, 68, 351, 217);
    GB_Bitmap = group(this, "GB_Bitmap", "Eigenschaften", look);
    Typ = make<QComboBox>(GB_Bitmap, "Typ", {12, 24, 180, 22});
    Farbe = make<QComboBox>(GB_Bitmap, "Farbe", {12, 60, 180, 22});
    auto* preview = make<QLabel>(GB_Bitmap, "VorschauPanel", {204, 20, 137, 129});
    preview->setFrameShape(QFrame::StyledPanel);
    Image1 = make<QLabel>(preview, "Image1", {0, 0, 137, 129});
    Image1->setScaledContents(true);
    BitBtn1 = make<QToolButton>(GB_Bitmap, "BitBtn1", {230, 160, 36, 28});
    BitBtn1->setText(QString::fromUtf8("↺"));
    BitBtn2 = make<QToolButton>(GB_Bitmap, "BitBtn2", {280, 160, 36, 28});
    BitBtn2->setText(QString::fromUtf8("↻"));

    GB_Button = group(this, "GB_Button", "", look);
    auto* g3 = group(GB_Button, "GroupBox3", "Beschriftung", {8, 8, 335, 100});
    Text = make<QLineEdit>(g3, "Text", {8, 20, 150, 21});
    cbFontName = make<QFontComboBox>(g3, "cbFontName", {8, 46, 150, 22});
    cbFontSize = make<QSpinBox>(g3, "cbFontSize", {164, 46, 50, 22});
    cbFontSize->setRange(1, 200);
    BoldBtn = make<QToolButton>(g3, "BoldBtn", {220, 46, 22, 22});
    ItalicBtn = make<QToolButton>(g3, "ItalicBtn", {244, 46, 22, 22});
    UnderlineBtn = make<QToolButton>(g3, "UnderlineBtn", {268, 46, 22, 22});
    StrikeoutBtn = make<QToolButton>(g3, "StrikeoutBtn", {292, 46, 22, 22});
    // Texts in the same order as the four style buttons in the loop below.
    const char* styleText[] = {"B", "I", "U", "S"};
    int tag = 0;
    for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn}) {
        b->setCheckable(true);
        b->setText(styleText[tag++]);
    }
    cbFontFX = make<QComboBox>(g3, "cbFontFX", {8, 72, 150, 22});
    FontColShape = make<QToolButton>(g3, "FontColShape", {164, 72, 30, 22});
    auto* g2 = group(GB_Button, "GroupBox2", "Farbverlauf", {8, 112, 200, 96});
    VonColShape = make<QToolButton>(g2, "VonColShape", {8, 22, 40, 22});
    cbVerlauf = make<QComboBox>(g2, "cbVerlauf", {54, 22, 90, 22});
    bisColShape = make<QToolButton>(g2, "bisColShape", {150, 22, 40, 22});
    auto* g5 = group(GB_Button, "GroupBox5", "Vorschau", {214, 112, 129, 96});
    GradBtnPreview = make<TGradBtn>(g5, "GradBtn1", {10, 30, 109, 41});

    GB_Btmap3 = group(this, "GB_Btmap3", "", look);
    BitBtn3 = make<QPushButton>(GB_Btmap3, "BitBtn3", {8, 12, 200, 26});
    BitBtn3->setText(QString::fromUtf8("Bitmap für &ausgeschalteten Zustand laden..."));
    BitBtn4 = make<QPushButton>(GB_Btmap3, "BitBtn4", {8, 44, 200, 26});
    BitBtn4->setText(QString::fromUtf8("Bitmap für &eingeschalteten Zustand laden..."));
    auto* panel1 = make<QLabel>(GB_Btmap3, "Panel1", {214, 12, 129, 129});
    panel1->setFrameShape(QFrame::StyledPanel);
    Image2 = make<QLabel>(panel1, "Image2", {0, 0, 129, 129});
    BitBtn5 = make<QToolButton>(GB_Btmap3, "BitBtn5", {230, 150, 36, 28});
    BitBtn5->setText(QString::fromUtf8("↺"));
    BitBtn6 = make<QToolButton>(GB_Btmap3, "BitBtn6", {280, 150, 36, 28});
    BitBtn6->setText(QString::fromUtf8("↻"));
    cb_Transparent = make<QCheckBox>(GB_Btmap3, "cb_Transparent", {8, 80, 150, 20});
    cb_Transparent->setText("&transparent");

    GB_Plastik = group(this, "GB_Plastik", "", look);
    auto* g6 = group(GB_Plastik, "GroupBox6", "Design", {8, 8, 180, 150});
    auto* l1 = make<QLabel>(g6, "Label1", {8, 22, 70, 20});
    l1->setText("Farbe:");
    PlastikColShape = make<QToolButton>(g6, "PlastikColShape", {90, 22, 40, 22});
    auto* l6 = make<QLabel>(g6, "Label6", {8, 52, 70, 20});
    l6->setText("Form:");
    CB_Form = make<QComboBox>(g6, "CB_Form", {90, 52, 84, 22});
    auto* l7 = make<QLabel>(g6, "Label7", {8, 82, 70, 20});
    l7->setText("Winkel:");
    cbWinkel = make<QComboBox>(g6, "cbWinkel", {90, 82, 84, 22});
    // Entry i is i * 900 tenths of a degree, see AngleOfIndex.
    fill(cbWinkel, {"0°", "90°", "180°", "270°"});
    auto* l2 = make<QLabel>(g6, "Label2", {8, 112, 80, 20});
    l2->setText("Randstärke:");
    SE_Rand = make<QSpinBox>(g6, "SE_Rand", {90, 112, 60, 22});
    SE_Rand->setRange(0, 8);
    SE_Rand->setValue(2);
    auto* g8 = group(GB_Plastik, "GroupBox8", "Vorschau", {196, 8, 147, 150});
    // The 89 x 55 lamp leaves 3 px on each side of the 95 x 61 preview widget.
    LampePreview = make<TIAgaloLED>(g8, "Lampe", {26, 44, 95, 61});
    LampePreview->SetGap(1);
    LampePreview->SetGapColor(0);
    LampePreview->SetOuterBorderStyle(iablsUp);
    LampePreview->SetLedOn(true);
    LampePreview->SetLedWidth(89);
    LampePreview->SetLedHeight(55);

    GB_Hint = group(this, "GB_Hint", "Hinweistext", {15, 288, 350, 47});
    HintEdit = make<QLineEdit>(GB_Hint, "HintEdit", {8, 18, 334, 21});
    cb_Editierbar = make<QCheckBox>(this, "cb_Editierbar", {16, 338, 250, 20});
    cb_Editierbar->setText("Eigenschaften zur Laufzeit einstellbar");
    HotBtn = make<QPushButton>(this, "HotBtn", {16, 360, 80, 25});
    HotBtn->setText("&Hotkeys...");
    Button1 = make<QPushButton>(this, "Button1", {201, 360, 75, 25});
    Button1->setText("&OK");
    Button1->setDefault(true);
    Button2 = make<QPushButton>(this, "Button2", {285, 360, 75, 25});
    Button2->setText("A&bbrechen");
    VorschauTimer = new QTimer(this);
    VorschauTimer->setObjectName("VorschauTimer");
    // One tick per second; ShowLookGroup starts and stops it, and ShowModal stops it at the end.
    VorschauTimer->setInterval(1000);

    // Entry indices 0..3 are the look numbers used by ShowLookGroup, VorschauTimerTimer and
    // ApplyTo.
    fill(TypCombo, {"Schalter / Taster", "Schaltfläche", "Benutzerdefinierte Bitmap", "Plastiklampenschalter"});
    fill(Typ, {"Kippschalter I", "Druckschalter", "Wippschalter", "Drehschalter I", "Kippschalter II",
               "Wippschalter ein/aus", "Wippschalter einfach", "Wippschalter mit Beleuchtung I",
               "Wippschalter mit Beleuchtung II", "Drehschalter II", "Drucktaster"});
    fill(Farbe, {"schwarz/weiß", "grün", "gelb", "rot", "blau"});
    // This order differs from TIALedClass; ShapeOfIndex and IndexOfShape translate between them.
    fill(CB_Form, {"Rechteck", "Kreis", "Halbkreis", "Dreieck", "Trapez", "Raute"});
    // Runs after the default lists are filled and replaces them only for languages 1 and 2.
    TranslateForm();

    connect(TypCombo, &QComboBox::currentIndexChanged, this, [this] { ShowLookGroup(); });
    connect(Typ, &QComboBox::currentIndexChanged, this, [this] { UpdateSwitchPreview(); });
    connect(Farbe, &QComboBox::currentIndexChanged, this, [this] { UpdateSwitchPreview(); });
    // These handlers write straight into the models GradBtn1 and Lampe; the preview widgets only
    // follow through RefreshPreviews.
    connect(Text, &QLineEdit::textChanged, this, [this](const QString& s) { GradBtn1.Caption = s.toStdString(); });
    connect(VorschauTimer, &QTimer::timeout, this, [this] { VorschauTimerTimer(); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(0); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn3Click(1); });
    connect(BitBtn5, &QToolButton::clicked, this, [this] { BitBtn5Click(0); });
    connect(BitBtn6, &QToolButton::clicked, this, [this] { BitBtn5Click(1); });
    connect(cb_Transparent, &QCheckBox::clicked, this, [this] { cb_TransparentClick(); });
    connect(SE_Rand, &QSpinBox::valueChanged, this, [this](int v) { Lampe.OuterBorderDepth = v; });
    connect(CB_Form, &QComboBox::currentIndexChanged, this,
            [this](int i) { Lampe.LedClass = ShapeOfIndex(i); });
    connect(cbWinkel, &QComboBox::currentIndexChanged, this,
            [this](int i) { Lampe.Angle = TSwitchLampLook::NormaliseAngle(AngleOfIndex(i)); });
    connect(cbVerlauf, &QComboBox::currentIndexChanged, this,
            [this](int i) { GradBtn1.GradientStyle = i != 0 ? gsVertical : gsHorizontal; });
    connect(cbFontName, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { GradBtn1.FontName = f.family().toStdString(); });
    connect(cbFontSize, &QSpinBox::valueChanged, this,
            [this](int pt) { GradBtn1.FontHeight = int16_t(-((pt * 96 + 36) / 72)); });
    const uint8_t bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    int i = 0;
    for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn}) {
        const uint8_t bit = bits[i++];
        // Each style button sets or clears its own bit, so the styles combine freely.
        connect(b, &QToolButton::toggled, this, [this, bit](bool down) {
            GradBtn1.FontStyle = down ? uint8_t(GradBtn1.FontStyle | bit) : uint8_t(GradBtn1.FontStyle & ~bit);
        });
    }
    connect(cbFontFX, &QComboBox::currentIndexChanged, this,
            [this](int i) { GradBtn1.TextStyle = uint8_t(std::clamp(i, 0, 2)); });
    connect(VonColShape, &QToolButton::clicked, this, [this] {
        pickColour(VonColShape);
        GradBtn1.BeginColor = swatch(VonColShape);
    });
    connect(bisColShape, &QToolButton::clicked, this, [this] {
        pickColour(bisColShape);
        GradBtn1.EndColor = swatch(bisColShape);
    });
    connect(FontColShape, &QToolButton::clicked, this, [this] {
        pickColour(FontColShape);
        GradBtn1.FontColor = swatch(FontColShape);
    });
    connect(PlastikColShape, &QToolButton::clicked, this, [this] {
        pickColour(PlastikColShape);
        Lampe.PlasticColor = swatch(PlastikColShape);
    });
    connect(HotBtn, &QPushButton::clicked, this, [this] { HotBtnClick(); });
    // After the handlers above have updated the preview models.
    auto refresh = [this] { RefreshPreviews(); };
    // Typ and Farbe are not in this list; they redraw the switch preview directly.
    for (QComboBox* c : {cbVerlauf, cbFontFX, CB_Form, cbWinkel})
        connect(c, &QComboBox::currentIndexChanged, this, refresh);
    connect(Text, &QLineEdit::textChanged, this, refresh);
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, refresh);
    connect(cbFontSize, &QSpinBox::valueChanged, this, refresh);
    connect(SE_Rand, &QSpinBox::valueChanged, this, refresh);
    for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn})
        connect(b, &QToolButton::toggled, this, refresh);
    for (QToolButton* b : {VonColShape, bisColShape, FontColShape, PlastikColShape})
        connect(b, &QToolButton::clicked, this, refresh);
    // Button1 ends the dialog with 1, Button2 with 2.
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

TSchalterDlg::~TSchalterDlg() = default;

int TSchalterDlg::ShowModal()
{
    // Shows the page for the current look and starts the preview timer before the modal run; the
    // timer is stopped once the run returns.
    ShowLookGroup();
    const int r = DlgRunModal(*this);
    VorschauTimer->stop();
    return r;
}

void TSchalterDlg::TranslateForm()
{
    // These two lists go through Translate for every language; cbVerlauf index 1 must stay the
    // vertical entry.
    cbFontFX->clear();
    for (const char* s : {"Kein", "Erhöhung", "Vertiefung"})
        cbFontFX->addItem(QString::fromStdString(Translate(s)));
    cbVerlauf->clear();
    for (const char* s : {"Horizontal", "Vertikal"})
        cbVerlauf->addItem(QString::fromStdString(Translate(s)));
    const int lang = UiLanguage();
    // Other languages keep the texts set in the constructor.
    if (lang != 1 && lang != 2)
        return;
    const bool en = lang == 1;
    // Looks a name up as group box, then button, then label; a name matching none changes nothing.
    // Language 1 takes the first text, any other the second.
    auto set = [&](const char* name, const char* english, const char* french) {
        const QString t = QString::fromUtf8(en ? english : french);
        if (auto* g = findChild<QGroupBox*>(name))
            g->setTitle(t);
        else if (auto* b = findChild<QAbstractButton*>(name))
            b->setText(t);
        else if (auto* l = findChild<QLabel*>(name))
            l->setText(t);
    };
    set("GB_Hint", "Hint", "Commentaire");
    setWindowTitle(QString::fromUtf8(en ? "Switch / Push button" : "Interrupteur / Bouton-poussoir"));
    set("GroupBox1", "Representation", "Représentation");
    set("GroupBox3", "Inscription", "Inscription");
    set("GroupBox2", "Colour", "Couleur");
    set("GroupBox5", "Preview", "Vue préliminaire");
    set("GroupBox8", "Preview", "Vue préliminaire");
    set("GB_Bitmap", "Properties", "Propriétés");
    set("Label1", "Colour:", "Couleur:");
    set("Label6", "Shape:", "Forme:");
    set("Label7", "Angle:", "Angle:");
    set("Label2", "Borderwidth:", "Bordure:");
    set("Button2", "&Cancel", "&Annuler");
    set("BitBtn3", "Load bitmap for OFF status", "Charger image pour état OFF");
    set("BitBtn4", "Load bitmap for ON status", "Charger image pour état ON");
    set("cb_Editierbar", "&Editable at run-time", "&Modifiable en mode-RUN");
    // Only language 2 changes the hotkey button.
    if (!en)
        set("HotBtn", "&Raccourcis...", "&Raccourcis...");
    // Re-filling selects entry 0 again; the indices that must survive are set later by FillFrom.
    if (en) {
        fill(TypCombo, {"Switch / Push button", "Active area", "User-defined bitmap", "Plastic lamp switch"});
        fill(Typ, {"Flip switch I", "Button switch", "Bob switch", "Rotary switch I", "Flip switch II",
                   "Bob switch on/off", "Bob switch simple", "Bob switch with illumination I",
                   "Bob switch with illumination II", "Rotary switch II", "Push button"});
        fill(Farbe, {"Black / White", "Green", "Yellow", "Red", "Blue"});
        fill(CB_Form, {"Rectangle", "Circle", "Semicircle", "Triangle", "Trapezium", "Rhomb"});
    } else {
        fill(TypCombo, {"Interrupteur / Bouton-poussoir", "Zone active", "Avec image personnalisée",
                        "Interrupteur avec lampe plastique"});
        fill(Typ, {"Modèle à levier - 1", "Modèle à poussoir carré", "Modèle à bascule", "Modèle rotatif - 1",
                   "Modèle à levier - 2", "Modèle à bascule on/off", "Modèle à bascule simple",
                   "Modèle à bascule avec éclairage - 1", "Modèle à bascule avec éclairage - 2",
                   "Modèle rotatif - 2", "Modèle à poussoir rond"});
        fill(Farbe, {"Noir / Blanc", "Vert", "Jaune", "Rouge", "Bleu"});
        fill(CB_Form, {"Rectangle", "Cercle", "Demi-cercle", "Triangle", "Trapèze", "Losange"});
    }
}

// ---- mappings ----

uint8_t TSchalterDlg::ShapeOfIndex(int index)
{
    // Index 5 gives ialcRomb, and anything outside 0..5 gives ialcRect.
    static const uint8_t shapes[] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};
    return index >= 0 && index < 6 ? shapes[index] : uint8_t(ialcRect);
}

int TSchalterDlg::IndexOfShape(uint8_t shape)
{
    // Searches the same table, so ialcRomb gives 5; a shape not in it gives 0.
    for (int i = 0; i < 6; ++i)
        if (ShapeOfIndex(i) == shape)
            return i;
    return 0;
}

int32_t TSchalterDlg::AngleOfIndex(int index)
{
    // Index 3 gives 2700.
    return index * 900;
}

int TSchalterDlg::IndexOfAngle(int32_t angle)
{
    // Knows only 0, 900, 1800 and -900, so 2700 gives -1; -1 leaves cbWinkel unchanged in
    // LoadLampControls.
    switch (angle) {
    case 0: return 0;
    case 900: return 1;
    case 1800: return 2;
    case -900: return 3;
    default: return -1;
    }
}

// ---- fill and apply ----

void TSchalterDlg::FillFrom(TSchalter& e)
{
    // When the index changes, the matching page is shown at once through ShowLookGroup.
    TypCombo->setCurrentIndex(e.GetDisplayMode());
    setWindowTitle(QString::fromStdString(e.Hint));
    GradBtn1 = e.Button;
    // The element's current look: a switch that is on shows the exchanged colours.
    if (e.IsOn())
        std::swap(GradBtn1.BeginColor, GradBtn1.EndColor);
    Text->setText(QString::fromStdString(GradBtn1.Caption));
    setSwatch(VonColShape, GradBtn1.BeginColor);
    setSwatch(bisColShape, GradBtn1.EndColor);
    cbVerlauf->setCurrentIndex(GradBtn1.GradientStyle != gsHorizontal ? 1 : 0);
    // Reads back the widgets just set, so GradBtn1 and the widgets agree.
    UpdateButtonPreview();
    Typ->setCurrentIndex(e.GetTyp());
    Farbe->setCurrentIndex(e.GetFarbe());
    // Rotation, OnBitmap and OffBitmap are dialog copies; the element keeps its own until ApplyTo.
    Rotation = e.GetRotation();
    OnBitmap = e.OnBitmap;
    OffBitmap = e.OffBitmap;
    cb_Transparent->setChecked(e.GetBisteTransparent());
    Lampe = e.Lamp;
    LoadLampControls();
    HintEdit->setText(QString::fromStdString(e.Hint));
    // When GetTaster is true the default is fixed at off: the box is disabled and OFF is chosen.
    if (e.GetTaster()) {
        DefaultBox->setEnabled(false);
        RB_DefOn->setEnabled(false);
        RB_DefOff->setEnabled(false);
        RB_DefOff->setChecked(true);
    } else {
        (e.DefaultOn ? RB_DefOn : RB_DefOff)->setChecked(true);
    }
    QFont f(QString::fromStdString(TCanvas::MapFontName(GradBtn1.FontName)));
    cbFontName->setCurrentFont(f);
    // Back from negative pixel height to points: -11 gives (792 + 48) / 96 = 8; positive or zero
    // heights show 8.
    cbFontSize->setValue(GradBtn1.FontHeight < 0 ? std::max(1, (-GradBtn1.FontHeight * 72 + 48) / 96) : 8);
    BoldBtn->setChecked(GradBtn1.FontStyle & fsBold);
    ItalicBtn->setChecked(GradBtn1.FontStyle & fsItalic);
    UnderlineBtn->setChecked(GradBtn1.FontStyle & fsUnderline);
    StrikeoutBtn->setChecked(GradBtn1.FontStyle & fsStrikeOut);
    setSwatch(FontColShape, GradBtn1.FontColor);
    cbFontFX->setCurrentIndex(GradBtn1.TextStyle);
    // The widgets' change signals rewrote the preview: take the element's values again.
    GradBtn1.FontName = e.Button.FontName;
    GradBtn1.FontHeight = e.Button.FontHeight;
    Lampe = e.Lamp;
    cb_Editierbar->setChecked(e.RuntimeAdjustable);
    // Hidden, but its state is still written back by ApplyTo.
    cb_Editierbar->hide();
    // Both point into the element, which must outlive any hotkey dialog opened from here.
    Hotkeys = &e.HotkeyList;
    ActionNames = e.HotkeyActions.get();
    RefreshPreviews();
}

void TSchalterDlg::RefreshPreviews()
{
    // Copies the models into the preview widgets; text highlight and shadow reuse the begin and
    // end colours.
    GradBtnPreview->SetCaption(GradBtn1.Caption);
    GradBtnPreview->SetBeginColor(GradBtn1.BeginColor);
    GradBtnPreview->SetEndColor(GradBtn1.EndColor);
    GradBtnPreview->SetTxtHiliteClr(GradBtn1.BeginColor);
    GradBtnPreview->SetTxtShadowClr(GradBtn1.EndColor);
    // Stored values above the last known style are limited to gsHorizCenter, tsInset and
    // ialcTrapezium.
    GradBtnPreview->SetGradientStyle(TGradientStyle(std::min<int>(GradBtn1.GradientStyle, gsHorizCenter)));
    GradBtnPreview->SetTextStyle(TTextStyle(std::min<int>(GradBtn1.TextStyle, tsInset)));
    TFont f;
    f.Name = GradBtn1.FontName;
    f.Height = GradBtn1.FontHeight;
    f.Style = GradBtn1.FontStyle;
    f.Color = GradBtn1.FontColor;
    GradBtnPreview->SetFont(f);
    LampePreview->SetLedPlasticColor(Lampe.PlasticColor);
    LampePreview->SetLedClass(TIALedClass(std::min<int>(Lampe.LedClass, ialcTrapezium)));
    LampePreview->SetAngle(Lampe.Angle);
    LampePreview->SetOuterBorderDepth(Lampe.OuterBorderDepth);
    LampePreview->SetLedOn(LampeOn);
    // A lit lamp shows a sunken border and a dark one a raised border, as the timer alternates
    // LampeOn.
    LampePreview->SetOuterBorderStyle(LampeOn ? iablsDown : iablsUp);
}

void TSchalterDlg::ApplyTo(TSchalter& e)
{
    e.RuntimeAdjustable = cb_Editierbar->isChecked();
    e.SetHint(HintEdit->text().toStdString());
    // A missing selection (-1) counts as look 0.
    const int look = std::clamp(TypCombo->currentIndex(), 0, 3);
    e.SetDisplayMode(int16_t(look));
    // Only the chosen look's settings are written; those of the other looks stay on the element as
    // they were.
    switch (look) {
    case 0:
        e.SetFarbe(uint8_t(std::max(0, Farbe->currentIndex())));
        e.SetTyp(uint8_t(std::max(0, Typ->currentIndex())));
        e.SetRotation(Rotation);
        // Reloaded after colour, type and rotation are all set.
        e.ReloadBitmaps();
        break;
    case 1: {
        // Starts from GradBtn1 for the font settings and reads caption, colours and gradient from
        // the widgets.
        TSwitchButtonLook b = GradBtn1;
        b.Caption = Text->text().toStdString();
        b.BeginColor = swatch(VonColShape);
        b.EndColor = swatch(bisColShape);
        b.GradientStyle = cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal;
        // The element keeps the released look; these are the colours it shows now.
        if (e.IsOn())
            std::swap(b.BeginColor, b.EndColor);
        // FillFrom swapped the colours of a switched-on element for display; the swap above undoes
        // it, so the element keeps its released colours.
        e.Button = b;
        break;
    }
    case 2:
        e.OffBitmap = OffBitmap;
        e.OnBitmap = OnBitmap;
        e.SetBisteTransparent(cb_Transparent->isChecked());
        break;
    case 3: e.Lamp = Lampe; break;
    default: break;
    }
    e.SyncChildren();
    // When GetTaster is true the default is never on; the element is then switched to its default
    // state.
    e.DefaultOn = RB_DefOn->isChecked() && !e.GetTaster();
    e.SetEingeschaltet(e.DefaultOn);
    e.update();
}

// ---- looks and previews ----

void TSchalterDlg::ShowLookGroup()
{
    const int look = TypCombo->currentIndex();
    // Exactly one page is visible for indices 0..3; other indices hide all four.
    GB_Bitmap->setVisible(look == 0);
    GB_Button->setVisible(look == 1);
    GB_Btmap3->setVisible(look == 2);
    GB_Plastik->setVisible(look == 3);
    // VorschauTimerTimer has nothing to redraw for look 1, so the timer runs only for the other
    // looks.
    if (look == 1)
        VorschauTimer->stop();
    else
        VorschauTimer->start();
    // Look 0 is drawn at once instead of after the first tick.
    if (look == 0)
        UpdateSwitchPreview();
}

void TSchalterDlg::VorschauTimerTimer()
{
    // Each tick flips between off and on; look 1 and unknown indices ignore it.
    PreviewOn = !PreviewOn;
    switch (TypCombo->currentIndex()) {
    case 0: UpdateSwitchPreview(); break;
    case 2: UpdateUserBitmapPreview(); break;
    case 3:
        LampeOn = PreviewOn;
        RefreshPreviews();
        break;
    default: break;
    }
}

void TSchalterDlg::UpdateSwitchPreview()
{
    const int colour = Farbe->currentIndex();
    const int type = std::max(0, Typ->currentIndex());
    // Colour index c adds 12100 + 100 c, type t adds 2 t and on adds 1: colour 2, type 3, on gives
    // 12100 + 200 + 6 + 1 = 12307. A colour index outside 0..4 adds no base.
    const int resource = (colour >= 0 && colour <= 4 ? 12100 + 100 * colour : 0) + 2 * type + (PreviewOn ? 1 : 0);
    PreviewBitmap = SwitchResourceBitmap(resource);
    // Rotation 1 turns right, 2 half way, 3 left; 0 leaves the bitmap as loaded.
    switch (Rotation) {
    case 1: RotateBitmapRight(PreviewBitmap); break;
    case 2: RotateBitmap180(PreviewBitmap); break;
    case 3: RotateBitmapLeft(PreviewBitmap); break;
    default: break;
    }
    if (PreviewBitmap.isNull()) {
        Image1->clear();
        return;
    }
    // For transparent types the top-left colour is cut out only in the shown copy; PreviewBitmap
    // keeps it.
    const QImage shown = SwitchTypeIsTransparent(type) ? transparentCopy(PreviewBitmap) : PreviewBitmap;
    Image1->setPixmap(QPixmap::fromImage(shown));
    int w = PreviewBitmap.width(), h = PreviewBitmap.height();
    // Types 5 to 8 are shown at half their pixel size; Image1 scales its contents to fit.
    if (type >= 5 && type <= 8) {
        w /= 2;
        h /= 2;
    }
    // Centred in the 137 x 129 preview: a 64 x 64 picture goes to (36, 32).
    Image1->setGeometry((137 - w) / 2, (129 - h) / 2, w, h);
}

void TSchalterDlg::BitBtn1Click()
{
    // Steps 0, 3, 2, 1, 0, and BitBtn2Click the other way, so Rotation stays in 0..3.
    Rotation = Rotation == 0 ? 3 : uint8_t(Rotation - 1);
    UpdateSwitchPreview();
}

void TSchalterDlg::BitBtn2Click()
{
    Rotation = Rotation == 3 ? 0 : uint8_t(Rotation + 1);
    UpdateSwitchPreview();
}

void TSchalterDlg::UpdateUserBitmapPreview()
{
    const QImage& img = PreviewOn ? OnBitmap : OffBitmap;
    if (img.isNull()) {
        Image2->clear();
        return;
    }
    const QImage shown = cb_Transparent->isChecked() ? transparentCopy(img) : img;
    Image2->setPixmap(QPixmap::fromImage(shown));
    // Image2 does not scale, so the picture is centred in the 129 x 129 panel at its own size;
    // larger pictures get negative offsets and are cut by the panel.
    Image2->setGeometry((129 - img.width()) / 2, (129 - img.height()) / 2, img.width(), img.height());
}

bool TSchalterDlg::LoadUserBitmap(int tag, const std::string& file)
{
    QImage img;
    // A file that does not load leaves both bitmaps as they were and returns false.
    if (!img.load(QString::fromStdString(file)))
        return false;
    (tag == 1 ? OnBitmap : OffBitmap) = img;
    UpdateUserBitmapPreview();
    return true;
}

void TSchalterDlg::BitBtn3Click(int tag)
{
    const QString file = QFileDialog::getOpenFileName(this, {}, {}, "Bitmaps (*.bmp)");
    // An aborted file dialog gives an empty name and loads nothing.
    if (!file.isEmpty())
        LoadUserBitmap(tag, file.toStdString());
}

void TSchalterDlg::BitBtn5Click(int tag)
{
    // Both bitmaps turn together, left for tag 0 and right otherwise, so they keep the same
    // orientation; empty ones are skipped.
    for (QImage* img : {&OnBitmap, &OffBitmap}) {
        if (img->isNull())
            continue;
        if (tag == 0)
            RotateBitmapLeft(*img);
        else
            RotateBitmapRight(*img);
    }
    UpdateUserBitmapPreview();
}

void TSchalterDlg::cb_TransparentClick()
{
    UpdateUserBitmapPreview();
}

void TSchalterDlg::UpdateButtonPreview()
{
    // Takes caption, gradient and both colours from the widgets into GradBtn1.
    GradBtn1.Caption = Text->text().toStdString();
    GradBtn1.GradientStyle = cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal;
    GradBtn1.EndColor = swatch(bisColShape);
    GradBtn1.BeginColor = swatch(VonColShape);
}

void TSchalterDlg::LoadLampControls()
{
    setSwatch(PlastikColShape, Lampe.PlasticColor);
    // Setting CB_Form, cbWinkel and SE_Rand fires the handlers connected in the constructor, which
    // write into Lampe; keep holds the element's values.
    const TSwitchLampLook keep = Lampe;
    CB_Form->setCurrentIndex(IndexOfShape(Lampe.LedClass));
    const int angle = IndexOfAngle(Lampe.Angle);
    if (angle >= 0)
        cbWinkel->setCurrentIndex(angle);
    SE_Rand->setValue(Lampe.OuterBorderDepth);
    // Setting the lists must not change a value they cannot show.
    Lampe = keep;
}

void TSchalterDlg::HotBtnClick()
{
    // Nothing to show before FillFrom has set Hotkeys.
    if (!Hotkeys)
        return;
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(Translate("Hotkeys"));
    int n = 1;
    for (auto& h : *Hotkeys)
        dlg.PropScrollbox->AddHotkey(Translate("Hotkey") + " " + std::to_string(n++), *h, ActionNames);
    dlg.ShowModal();
}

// ---- colour swatches ----

void TSchalterDlg::setSwatch(QToolButton* b, TColor c)
{
    // The colour lives in the dynamic property vkColour, which swatch reads back; the style sheet
    // only shows it.
    b->setProperty("vkColour", uint(c));
    b->setStyleSheet(QString("background-color: %1").arg(TColorToQColor(c).name()));
}

TColor TSchalterDlg::swatch(QToolButton* b) const
{
    return TColor(b->property("vkColour").toUInt());
}

void TSchalterDlg::pickColour(QToolButton* b)
{
    // Offers the button's current colour and stores whatever ChooseColor returns.
    setSwatch(b, ChooseColor(swatch(b), this));
}

} // namespace vk
