/*
 * Provides the Qt dialog that edits a correction table, the list of input/output point pairs held
 * in Points. The grid mirrors Points and is read-only: changes go through the two edits and the
 * Add, Change, Delete, Clear and Import buttons, each of which changes Points and then calls
 * RefreshGrid. RefreshGrid rebuilds every row, selects the row whose input matches the input edit
 * and updates which buttons are enabled. Signal blockers separate rows the user picks, which are
 * copied into the edits, from rows the dialog selects itself. Without them, selecting a row would
 * overwrite what the user typed, and typing would reselect in a loop.
 */
#include "components/DLG_Korrekturtabelle.h"

#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>


namespace vk {

namespace {

// Returns the widget it names, so a widget can be created and named in one expression.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Chooses the text for the current language and reads it as UTF-8.
QString Text(const char* german, const char* english, const char* french)
{
    return QString::fromUtf8(ByLanguage(german, english, french));
}

// The general format with 15 significant digits and the user's separator:
// a row copied into the edits gives the point's value back.
QString PointText(Extended v)
{
    return QString::fromStdString(LocalizeDecimalPoint(ToGeneral(v, 15)));
}

} // namespace

TKorrekturtabelleDlg::TKorrekturtabelleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KorrekturtabelleDlg"));
    setWindowTitle(Text("Korrekturtabelle", "Table of correction", "Table de correction"));

    // Two columns, input and output. Rows are selected whole, one at a time, and cannot be edited
    // in place.
    Grid = Named(new QTableWidget(0, 2, this), "Grid");
    Grid->setGeometry(15, 12, 193, 269);
    Grid->setHorizontalHeaderLabels({Text("Eingang", "Input", "Entrée"), Text("Ausgang", "Output", "Sortie")});
    Grid->setColumnWidth(0, 79);
    Grid->setColumnWidth(1, 83);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(16);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    GroupBox1 = Named(new QGroupBox(Text("Korrekturwert", "Correction value", "Valeur de correction"), this),
                      "GroupBox1");
    GroupBox1->setGeometry(224, 7, 137, 274);
    Label1 = Named(new QLabel(Text("Eingang", "Input", "Entrée"), GroupBox1), "Label1");
    Label1->move(16, 18);
    E_Edit = Named(new QLineEdit(QStringLiteral("0"), GroupBox1), "E_Edit");
    E_Edit->setGeometry(16, 34, 105, 21);
    Label2 = Named(new QLabel(Text("Ausgang", "Output", "Sortie"), GroupBox1), "Label2");
    Label2->move(16, 59);
    A_Edit = Named(new QLineEdit(QStringLiteral("0"), GroupBox1), "A_Edit");
    A_Edit->setGeometry(16, 74, 105, 21);
    ChangeBtn = Named(new QPushButton(Text("<<< Ä&ndern", "<<< Cha&nge", "<<< Cha&nger"), GroupBox1), "ChangeBtn");
    ChangeBtn->setGeometry(15, 104, 106, 22);
    AddBtn = Named(new QPushButton(Text("<<< &Hinzufügen", "<<< &Add", "<<< &Ajouter"), GroupBox1), "AddBtn");
    AddBtn->setGeometry(15, 128, 106, 22);
    DeleteBtn = Named(new QPushButton(Text("&Löschen", "&Delete", "&Effacer"), GroupBox1), "DeleteBtn");
    DeleteBtn->setGeometry(15, 152, 106, 22);
    DeleteAllBtn = Named(new QPushButton(Text("All&es löschen", "C&lear", "En&lever"), GroupBox1), "DeleteAllBtn");
    DeleteAllBtn->setGeometry(15, 176, 106, 22);
    ImportBtn = Named(new QPushButton(QStringLiteral("&Import..."), GroupBox1), "ImportBtn");
    ImportBtn->setGeometry(15, 240, 106, 22);
    // With auto-default off, Enter does not trigger whichever side button has focus and goes to
    // the OK button, the default.
    for (QPushButton* b : {ChangeBtn, AddBtn, DeleteBtn, DeleteAllBtn, ImportBtn})
        b->setAutoDefault(false);

    Label3 = Named(new QLabel(Text("Ausgangswerte zwischen, unter und über den Eingangswerte werden linear "
                                   "interpoliert. Dazu sind mindestens zwei Wertepaare erforderlich.",
                                   "Output values between, below and above the input values are linear "
                                   "interpolated. Therefore at least two points are required.",
                                   "Les valeurs de sortie en dessous et au dessus des valeurs saisies seront "
                                   "linéairement interpolées. Aussi deux points sont au minimum requis."),
                              this),
                   "Label3");
    Label3->setWordWrap(true);
    QFont small = Label3->font();
    small.setPointSize(8);
    Label3->setFont(small);
    Label3->setStyleSheet(QStringLiteral("color: grey"));
    // The note takes as many lines as its text needs in this font; what
    // lies below it moves down by as much as it grows.
    const int noteHeight = std::max(29, Label3->heightForWidth(345));
    Label3->setGeometry(15, 293, 345, noteHeight);
    const int grown = noteHeight - 29;

    cb_RuntimeEdit = Named(new QCheckBox(QString::fromStdString(Translate("Zur Laufzeit einstellbar")), this),
                           "cb_RuntimeEdit");
    cb_RuntimeEdit->setGeometry(15, 336 + grown, 177, 17);
    OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
    OKBtn->setGeometry(202, 328 + grown, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(Text("&Abbrechen", "&Cancel", "&Annuler"), this), "CancelBtn");
    CancelBtn->setGeometry(286, 328 + grown, 75, 25);
    setFixedSize(376, 368 + grown);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    // Typing an input reselects the matching row, while typing an output only updates the buttons.
    connect(E_Edit, &QLineEdit::textChanged, this, [this] { E_EditChange(); });
    connect(A_Edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // A row the user picks (mouse or keys) is copied into the edits; rows
    // the dialog selects itself are selected with the signals blocked.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        CopyRowToEdits(row);
        UpdateButtons();
    });
}

Extended TKorrekturtabelleDlg::EValue() const { return TextToValue(E_Edit->text().toStdString()); }
Extended TKorrekturtabelleDlg::AValue() const { return TextToValue(A_Edit->text().toStdString()); }

// Returns -1 when there is no current row or the row lies beyond Points.
int TKorrekturtabelleDlg::SelectedPoint() const
{
    const int row = Grid->currentRow();
    return row >= 0 && row < Points.Count() ? row : -1;
}

// Blocking the grid keeps currentCellChanged from firing, so the edits keep the user's text.
void TKorrekturtabelleDlg::SelectRow(int row)
{
    const QSignalBlocker block(Grid);
    Grid->setCurrentCell(row, 0);
    Grid->selectRow(row);
}

// Blocking the edits keeps textChanged from running E_EditChange, which would select a row again.
void TKorrekturtabelleDlg::CopyRowToEdits(int row)
{
    if (row < 0 || row >= Points.Count())
        return;
    const QSignalBlocker blockE(E_Edit), blockA(A_Edit);
    E_Edit->setText(Grid->item(row, 0)->text());
    A_Edit->setText(Grid->item(row, 1)->text());
}

// The rows are rebuilt with grid signals blocked. The block ends before SelectRow, which sets its
// own. Selecting all of the input edit lets the next typed value replace it.
void TKorrekturtabelleDlg::RefreshGrid()
{
    {
        const QSignalBlocker block(Grid);
        Grid->setRowCount(Points.Count());
        for (int i = 0; i < Points.Count(); ++i) {
            const TKorrekturwert& p = Points.Points[size_t(i)];
            Grid->setItem(i, 0, new QTableWidgetItem(PointText(p.Input)));
            Grid->setItem(i, 1, new QTableWidgetItem(PointText(p.Output)));
        }
    }
    const int row = Points.FindRow(EValue());
    SelectRow(row);
    CopyRowToEdits(row);
    E_Edit->selectAll();
    UpdateButtons();
}

// Deleting is allowed only while more than two points remain, the minimum the note asks for. With
// a selected point (1, 2) and edits (1, 3), Add is disabled because the input is already there,
// and Change is enabled because the output differs.
void TKorrekturtabelleDlg::UpdateButtons()
{
    const bool more = Points.Count() > 2;
    DeleteBtn->setEnabled(more);
    DeleteAllBtn->setEnabled(more);
    const int i = SelectedPoint();
    if (i < 0) {
        AddBtn->setEnabled(true);
        ChangeBtn->setEnabled(false);
        return;
    }
    const TKorrekturwert& p = Points.Points[size_t(i)];
    const Extended e = EValue();
    AddBtn->setEnabled(e != p.Input);
    ChangeBtn->setEnabled(e != p.Input || AValue() != p.Output);
}

void TKorrekturtabelleDlg::E_EditChange()
{
    // Only the selection follows the input edit. The edits themselves are not touched here.
    SelectRow(Points.FindRow(EValue()));
    UpdateButtons();
}

// The new point comes from the edits, and the grid is then rebuilt around it.
void TKorrekturtabelleDlg::AddBtnClick()
{
    Points.AddPoint(EValue(), AValue());
    RefreshGrid();
}

void TKorrekturtabelleDlg::ChangeBtnClick()
{
    // Sorted again when the component takes the points back.
    Points.SetPoint(SelectedPoint(), EValue(), AValue());
    RefreshGrid();
}

void TKorrekturtabelleDlg::DeleteBtnClick()
{
    // Repeats the button's rule in case the handler is reached while the button is disabled.
    if (Points.Count() <= 2)
        return;
    Points.DeletePoint(SelectedPoint());
    RefreshGrid();
}

// The table is reset only after the user answers yes.
void TKorrekturtabelleDlg::DeleteAllBtnClick()
{
    const int answer = MessageBox(ByLanguage("Liste mit Korrekturwerten komplett löschen?",
                                             "Clear list of correction values?",
                                             "Effacer la liste des valeurs de correction ?"),
                                  windowTitle().toStdString(), MB_YESNO, MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    Points.ResetToDefault();
    RefreshGrid();
}

void TKorrekturtabelleDlg::ImportBtnClick()
{
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ImportDlg"));
    dlg.setNameFilters({QStringLiteral("Text (*.txt)"), QStringLiteral("CSV (*.csv)")});
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A result other than 1, or no chosen file, leaves the table as it is.
    if (DlgRunModal(dlg) != 1 || dlg.selectedFiles().isEmpty())
        return;
    ImportFile(dlg.selectedFiles().front().toStdString());
}

// On failure, the import's error is shown and Points is left unchanged. On success, the whole
// table is replaced by the imported points.
void TKorrekturtabelleDlg::ImportFile(const std::string& fileName)
{
    TImportResult r = ImportCorrectionFile(fileName);
    if (!r.Ok) {
        MessageBox(r.Error, "Import", MB_OK, MB_ICONWARNING);
        return;
    }
    Points = std::move(r.Points);
    RefreshGrid();
}

void TKorrekturtabelleDlg::keyPressEvent(QKeyEvent* e)
{
    // F1 opens the dialog's help topic. Every other key keeps the dialog's normal handling.
    if (e->key() == Qt::Key_F1) {
        DlgShowHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vk
