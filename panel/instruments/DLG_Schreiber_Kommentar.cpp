/*
 * Edits one inscription: the constructor builds a fixed-layout dialog and wires its buttons, and
 * the caller sets PointX, PointY, Text and EditFont before showing it. FormShow copies those
 * fields into the editors. On OK, done parses both numbers through TakePoint and ParseUserNumber
 * and copies the text back. A parse failure keeps the dialog open. The font button edits the
 * caller's font in place through the replaceable ChooseFontHook, and the delete button closes with
 * mrDelete without reading any field.
 */
#include "panel/instruments/DLG_Schreiber_Kommentar.h"

#include "core/ui/DialogHooks.h"
#include "panel/instruments/PlotScale.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"

#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vk {

// The default hook opens the Qt font dialog at the current font and writes the choice back only
// when the user confirms. It returns whether the user confirmed. Because it is a std::function,
// FontBtnClick calls whatever is assigned here.
std::function<bool(QFont& font, QWidget* parent)> ChooseFontHook = [](QFont& font, QWidget* parent) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = f;
    return ok;
};

// Every comma becomes a dot before ParseNumber runs, so "3,5" and "3.5" both give 3.5.
bool ParseUserNumber(const std::string& text, double& out)
{
    std::string t = text;
    for (char& c : t)
        if (c == ',')
            c = '.';
    return ParseNumber(t, out);
}

TKommentarDlg::TKommentarDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Beschriftung bearbeiten");
    // The size is fixed because every control below is placed at absolute coordinates.
    setFixedSize(315, 191);
    GroupBox1 = new QGroupBox("kommentierter Punkt", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 4, 299, 64);
    Label2 = new QLabel("x-Wert:", GroupBox1);
    Label2->setGeometry(8, 18, 60, 16);
    xEdit = new QLineEdit(GroupBox1);
    xEdit->setObjectName("xEdit");
    xEdit->setGeometry(8, 34, 130, 22);
    Label3 = new QLabel("y-Wert:", GroupBox1);
    Label3->setGeometry(150, 18, 60, 16);
    yEdit = new QLineEdit(GroupBox1);
    yEdit->setObjectName("yEdit");
    yEdit->setGeometry(150, 34, 140, 22);
    Label4 = new QLabel("Text:", this);
    Label4->setGeometry(8, 74, 60, 16);
    KommentarEdit = new QLineEdit(this);
    KommentarEdit->setObjectName("KommentarEdit");
    KommentarEdit->setGeometry(8, 90, 299, 22);
    defaultBtn = new QPushButton("&Standardtext", this);
    defaultBtn->setObjectName("defaultBtn");
    defaultBtn->setGeometry(8, 118, 145, 24);
    FontBtn = new QPushButton("Schri&ftart...", this);
    FontBtn->setObjectName("FontBtn");
    FontBtn->setGeometry(162, 118, 145, 24);
    BitBtn1 = new QPushButton("   Beschriftung &löschen", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(8, 156, 130, 28);
    Button2 = new QPushButton("&Abbrechen", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(146, 156, 78, 28);
    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button1->setGeometry(229, 156, 78, 28);
    connect(defaultBtn, &QPushButton::clicked, this, [this] { defaultBtnClick(); });
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });
    // Deletion closes with 5, and done reads fields only for result 1, so a half-typed number
    // cannot block deletion.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrDelete); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    // Runs last because it overwrites the German captions set above.
    TranslateCaptions();
}

void TKommentarDlg::TranslateCaptions()
{
    const int lang = DlgLanguage();
    // Any language other than 1 or 2 keeps the German captions; 1 selects English and 2 French.
    if (lang != 1 && lang != 2)
        return;
    const bool en = lang == 1;
    setWindowTitle(en ? "Edit inscription" : "Editer inscription");
    GroupBox1->setTitle("Point");
    BitBtn1->setText(en ? "      Delete inscription" : "      Effacer inscription");
    defaultBtn->setText(en ? "Default inscription" : QString::fromUtf8("Inscription par défaut"));
    Label2->setText(en ? "x-value:" : "Valeur x:");
    Label3->setText(en ? "y-value:" : "Valeur y:");
    Label4->setText(en ? "Text:" : "Texte:");
    FontBtn->setText(en ? "&Font..." : "&Fonte...");
    Button2->setText(en ? "&Cancel" : "&Annuler");
}

void TKommentarDlg::FormShow()
{
    // Shows the numbers in the same format that defaultBtnClick uses for its text.
    xEdit->setText(QString::fromStdString(FormatGeneral(PointX, 4, 4)));
    yEdit->setText(QString::fromStdString(FormatGeneral(PointY, 4, 4)));
    KommentarEdit->setText(QString::fromStdString(Text));
}

bool TKommentarDlg::TakePoint()
{
    double x = 0, y = 0;
    if (!ParseUserNumber(xEdit->text().toStdString(), x)) {
        xEdit->setFocus();
        return false;
    }
    // Both fields are parsed before either is stored, so a bad y leaves PointX as it was. Focus
    // goes to the field that failed.
    if (!ParseUserNumber(yEdit->text().toStdString(), y)) {
        yEdit->setFocus();
        return false;
    }
    PointX = x;
    PointY = y;
    return true;
}

void TKommentarDlg::defaultBtnClick()
{
    if (!TakePoint())
        return;
    // The text is built from the values just parsed, so it matches what is typed and also commits
    // them to PointX and PointY. If either field fails to parse, nothing changes.
    Text = "x=" + FormatGeneral(PointX, 4, 4) + " ; y=" + FormatGeneral(PointY, 4, 4);
    KommentarEdit->setText(QString::fromStdString(Text));
}

void TKommentarDlg::FontBtnClick()
{
    // Does nothing when the caller gave no font. The chosen font goes straight into the caller's
    // QFont, even if the dialog is later cancelled.
    if (EditFont && ChooseFontHook)
        ChooseFontHook(*EditFont, this);
}

void TKommentarDlg::done(int r)
{
    // The point is taken on OK only: a cancel never fails on a half-typed
    // number, and OK with a field that holds no number keeps the dialog open.
    if (r == 1) {
        if (!TakePoint()) {
            MessageBox(DlgText("Keine gültige Zahl", "No valid number", "Nombre non valide"),
                       windowTitle().toStdString(), MB_OK, MB_ICONERROR);
            return;
        }
        // On OK the edit field wins, including over any text set by defaultBtnClick.
        Text = KommentarEdit->text().toStdString();
    }
    QDialog::done(r);
}

} // namespace vk
