/*
 * Builds the memory-contents dialog around THexEditorModel, which holds the byte buffer, the size
 * and the view, while the widgets only show it and pass edits back. Each rebuild goes through
 * FillGrid, which reads rows, heads and cell text from the model using 1-based rows and columns
 * against the grid's 0-based ones. A typed cell is checked when the current cell moves, when the
 * view changes and when OK closes the dialog. filling_ keeps the grid's own signals from starting
 * that check while code moves or rewrites cells. EditMemory copies a component's memory into the
 * model, runs the dialog and copies the result back only on OK.
 */
#include "components/HexEditor.h"

#include "components/Memory.h"
#include "core/Globals.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFontMetrics>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

namespace vk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Turns the text that DlgText chooses from the German, English and French forms into a QString.
QString T(const char* de, const char* en, const char* fr) { return QString::fromUtf8(DlgText(de, en, fr)); }

} // namespace

THexEditor::THexEditor(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(T("Speicher RAM/ROM", "Memory RAM/ROM", "Mémoire RAM/ROM"));
    auto* layout = new QHBoxLayout(this);
    HexGrid = new QTableWidget(this);
    HexGrid->setObjectName("HexGrid");
    // Eight columns for eight bytes per row, matching FillGrid's column loop from 1 to 8.
    HexGrid->setColumnCount(8);
    layout->addWidget(HexGrid, 1);

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    auto* views = new QGroupBox(T("Darstellung", "Display", "Affichage"), this);
    auto* vl = new QVBoxLayout(views);
    RB_Hex = new QRadioButton(T("&Hex", "Hex", "Hex"), views);
    RB_Bin = new QRadioButton(T("&Binär", "Binary", "Binaire"), views);
    RB_Dez = new QRadioButton(T("&Dezimal", "Decimal", "Décimal"), views);
    RB_Hex->setChecked(true);
    for (QRadioButton* b : {RB_Hex, RB_Bin, RB_Dez})
        vl->addWidget(b);
    side->addWidget(views);
    side->addWidget(new QLabel(T("Speichergrösse [Byte] :", "Memory size [bytes] :", "Taille mémoire [octets] :")));
    cb_Groesse = new QComboBox(this);
    // Nine sizes, each twice the one before; EditMemory maps them to address bits, so index 0 is 8
    // bits (256 bytes) and index 8 is 16 bits (64k).
    cb_Groesse->addItems({"256", "512", "1k", "2k", "4k", "8k", "16k", "32k", "64k"});
    cb_Groesse->setCurrentIndex(Model.SizeIndex());
    side->addWidget(cb_Groesse);
    side->addWidget(new QLabel(T("Füllbyte (dez):", "Fill byte [Dec]", "Remplir octet")));
    SE_Fill = new QSpinBox(this);
    SE_Fill->setRange(0, 255);
    side->addWidget(SE_Fill);
    auto* fill = new QPushButton(T("&Füllen... ", "&Fill...", "&Remplir..."), this);
    auto* load = new QPushButton(T("&Laden...", "&Load...", "&Charger..."), this);
    auto* save = new QPushButton(T("&Speichern...", "&Save...", "&Sauver..."), this);
    for (QPushButton* b : {fill, load, save})
        side->addWidget(b);
    CB_AutoLoad = new QCheckBox(
        T("Datei bei Si&mulationsbeginn einlesen:", "Load file &on project start", "Charger fichier &au démarrage du projet"),
        this);
    E_Datei = new QLineEdit(this);
    side->addWidget(CB_AutoLoad);
    side->addWidget(E_Datei);
    L_Bin = new QLabel(T("(Doppelklick invertiert die Bits)", "Invert bits with double click!",
                         "Inverser octets avec double click !"), this);
    side->addWidget(L_Bin);
    cb_RuntimeEdit = new QCheckBox(Q(Translate("Zur Laufzeit einstellbar")), this);
    side->addWidget(cb_RuntimeEdit);
    side->addStretch();
    OKBtn = new QPushButton("&OK", this);
    CancelBtn = new QPushButton(T("&Abbrechen", "&Cancel", "&Annuler"), this);
    side->addWidget(OKBtn);
    side->addWidget(CancelBtn);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires for the button being turned off, so only the one turned on changes the
    // view.
    connect(RB_Hex, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(THexEditorModel::kHex); });
    connect(RB_Bin, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(THexEditorModel::kBin); });
    connect(RB_Dez, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(THexEditorModel::kDec); });
    connect(cb_Groesse, &QComboBox::currentIndexChanged, this, [this](int i) { SetSizeIndex(i); });
    connect(fill, &QPushButton::clicked, this, [this] { FillAsked(); });
    connect(load, &QPushButton::clicked, this, [this] {
        const QString filter = T("Alle Dateien (*)", "All files (*)", "Tous fichiers (*)");
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
        if (!f.isEmpty()) {
            // A file of the same name in the program's or the project's Data
            // folder is the one components read at a run's start.
            LoadFile(FindDataFile(f.toStdString()));
        }
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString filter = T("Alle Dateien (*)", "All files (*)", "Tous fichiers (*)");
        const QString f = QFileDialog::getSaveFileName(this, QString(), QString(), filter);
        if (!f.isEmpty())
            SaveFile(f.toStdString());
    });
    // row_ and column_ still name the cell being left, so that is the cell checked; if it fails,
    // ValidateCurrentCell makes it current again and the new position is not recorded.
    connect(HexGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (filling_)
            return;
        if (!ValidateCurrentCell())
            return;
        row_ = row;
        column_ = column;
    });
    connect(HexGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (Model.View != THexEditorModel::kBin)
            return;
        // Grid rows and columns are 0-based and the model's are 1-based, so 1 is added to each;
        // only the clicked cell is rewritten.
        Model.FlipBit(row + 1, column + 1);
        filling_ = true;
        HexGrid->item(row, column)->setText(Q(Model.CellText(row + 1, column + 1)));
        filling_ = false;
    });
    FillGrid();
}

void THexEditor::FillGrid()
{
    // filling_ is held for the whole rebuild, because clear and setCurrentCell fire
    // currentCellChanged, which would otherwise check cells that are being replaced.
    filling_ = true;
    const int rows = Model.RowCount();
    HexGrid->clear();
    HexGrid->setRowCount(rows);
    QStringList heads, labels;
    for (int c = 1; c <= 8; ++c)
        heads << Q(Model.ColumnHead(c));
    for (int r = 1; r <= rows; ++r) {
        labels << Q(Model.RowLabel(r));
        for (int c = 1; c <= 8; ++c)
            HexGrid->setItem(r - 1, c - 1, new QTableWidgetItem(Q(Model.CellText(r, c))));
    }
    HexGrid->setHorizontalHeaderLabels(heads);
    HexGrid->setVerticalHeaderLabels(labels);
    L_Bin->setVisible(Model.View == THexEditorModel::kBin);
    FitColumns();
    // The row of the model's first shown byte is 1-based and capped at the row count; the grid row
    // is one less and never below 0, so a byte in model row 5 puts grid row 4 at the top.
    const int top = std::min(Model.RowOfByte(Model.FirstByte), rows) - 1;
    row_ = std::max(top, 0);
    column_ = 0;
    HexGrid->setCurrentCell(row_, column_);
    if (QTableWidgetItem* it = HexGrid->item(row_, 0))
        HexGrid->scrollToItem(it, QAbstractItemView::PositionAtTop);
    filling_ = false;
}

void THexEditor::FitColumns()
{
    // One width for every view, so the grid keeps its size when the view
    // changes: the widest cell ("255") or head ("bit 7") with some room.
    const QFontMetrics cells(HexGrid->font());
    const QFontMetrics heads(HexGrid->horizontalHeader()->font());
    const int column = std::max({cells.horizontalAdvance(QStringLiteral("255")), cells.horizontalAdvance(QStringLiteral("FF")),
                                 heads.horizontalAdvance(QStringLiteral("bit 7")), heads.horizontalAdvance(QStringLiteral("+7"))}) +
                       16;
    for (int c = 0; c < HexGrid->columnCount(); ++c)
        HexGrid->setColumnWidth(c, column);
    // All eight columns show without scrolling sideways, beside the row
    // labels and the vertical scroll bar.
    const int rowLabels = std::max(HexGrid->verticalHeader()->sizeHint().width(),
                                   QFontMetrics(HexGrid->verticalHeader()->font()).horizontalAdvance(QStringLiteral("$FFFF")) + 12);
    HexGrid->verticalHeader()->setMinimumWidth(rowLabels);
    // The minimum is row labels plus eight columns plus the scroll bar, both frames and 2 more
    // pixels, so the dialog cannot squeeze the grid into sideways scrolling.
    HexGrid->setMinimumWidth(rowLabels + column * HexGrid->columnCount() +
                             HexGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, HexGrid) +
                             2 * HexGrid->frameWidth() + 2);
}

bool THexEditor::ValidateCurrentCell()
{
    QTableWidgetItem* it = HexGrid->item(row_, column_);
    // A grid that was just cleared or is not yet filled has no item here, and then there is
    // nothing to check.
    if (!it)
        return true;
    std::string normal;
    // StoreCell puts the parsed value into the model and gives back the text in the view's normal
    // form; on failure the bad cell becomes current again and the user stays on it.
    if (!Model.StoreCell(row_ + 1, column_ + 1, it->text().toStdString(), normal)) {
        MessageBox(Model.InvalidCellText(DlgLanguage()), THexEditorModel::InvalidCellCaption(DlgLanguage()), MB_OK,
                   MB_ICONWARNING);
        filling_ = true;
        HexGrid->setCurrentCell(row_, column_);
        filling_ = false;
        return false;
    }
    filling_ = true;
    it->setText(Q(normal));
    filling_ = false;
    return true;
}

void THexEditor::SetView(int view)
{
    // An invalid cell blocks the view change, so its text is not lost to the rebuild.
    if (!ValidateCurrentCell())
        return;
    // rowAt(0) is the 0-based row at the top of the view, or -1 when there is none; the model gets
    // it 1-based, falling back to row 1.
    const int top = HexGrid->rowAt(0);
    Model.SetView(view, top < 0 ? 1 : top + 1);
    FillGrid();
}

void THexEditor::SetSizeIndex(int index)
{
    Model.SetSizeIndex(index);
    FillGrid();
}

int THexEditor::LoadFile(const std::string& path)
{
    // Reads the whole file as bytes into one string; a file that cannot be opened gives an empty
    // string, and the count shown is whatever the model took from the string.
    std::ifstream f(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const int n = Model.LoadText(content);
    FillGrid();
    MessageBox(THexEditorModel::BytesReadText(n, DlgLanguage()), "Velmarok", MB_OK,
               MB_ICONINFORMATION);
    return n;
}

bool THexEditor::SaveFile(const std::string& path)
{
    // trunc replaces any old contents; the result is the stream's state after writing, which is
    // false if opening or writing failed.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string text = Model.SaveText();
    f.write(text.data(), std::streamsize(text.size()));
    return bool(f);
}

void THexEditor::FillAsked()
{
    const int answer = MessageBox(
        DlgText("Soll der gesamte Inhalt gefüllt werden?\rDer alte Inhalt geht dabei verloren.",
                "Current contents will be overwritten!.", "Le contenu actuel sera écrasé !."),
        DlgText("Füllen", "Fill", "Fill"), MB_OKCANCEL, MB_ICONQUESTION);
    // Any answer but OK leaves the contents as they are.
    if (answer != IDOK)
        return;
    Model.Fill(uint8_t(SE_Fill->value()));
    FillGrid();
}

void THexEditor::done(int r)
{
    // Closing checks the cell being edited; an invalid one keeps the form open.
    if (r == QDialog::Accepted && !ValidateCurrentCell())
        return;
    QDialog::done(r);
}

int EditMemory(TMemoryBase& memory)
{
    THexEditor dlg;
    dlg.HelpContext = memory.HelpContext;
    dlg.setWindowTitle(QString::fromStdString(memory.GetLabel()));
    // Only Size() bytes are copied into the model buffer, and the model's size is set to match.
    std::copy_n(memory.Contents.begin(), memory.Size(), dlg.Model.Buffer.begin());
    dlg.Model.Size = memory.Size();
    dlg.Model.View = memory.View;
    // Blocking signals keeps setCurrentIndex from reaching SetSizeIndex, which would resize the
    // model and rebuild the grid before the rest is set; 8 address bits map to index 0.
    dlg.cb_Groesse->blockSignals(true);
    dlg.cb_Groesse->setCurrentIndex(memory.AddressBits() - 8);
    dlg.cb_Groesse->blockSignals(false);
    dlg.CB_AutoLoad->setChecked(memory.LoadAtStart);
    dlg.E_Datei->setText(QString::fromStdString(memory.FileName));
    for (QRadioButton* b : {dlg.RB_Hex, dlg.RB_Bin, dlg.RB_Dez})
        b->blockSignals(true);
    (memory.View == 1 ? dlg.RB_Bin : memory.View == 2 ? dlg.RB_Dez : dlg.RB_Hex)->setChecked(true);
    for (QRadioButton* b : {dlg.RB_Hex, dlg.RB_Bin, dlg.RB_Dez})
        b->blockSignals(false);
    dlg.cb_RuntimeEdit->setChecked(memory.RuntimeAdjustable);
    // The size and the run-time option can be changed only when the program is not running and
    // DlgRunOnly is not set.
    const bool design = !Program().Running && !DlgRunOnly();
    dlg.cb_RuntimeEdit->setVisible(design);
    dlg.cb_Groesse->setEnabled(design);
    // One explicit rebuild from the copied model, since the blocked signals started none.
    dlg.FillGrid();
    const int result = DlgRunModal(dlg);
    if (result == 1) {
        memory.RuntimeAdjustable = dlg.cb_RuntimeEdit->isChecked();
        // The size is set before copying back, so Size() already gives the new byte count to take
        // from the model buffer.
        memory.SetAddressBits(dlg.cb_Groesse->currentIndex() + 8);
        memory.LoadAtStart = dlg.CB_AutoLoad->isChecked();
        memory.FileName = dlg.E_Datei->text().toStdString();
        std::copy_n(dlg.Model.Buffer.begin(), memory.Size(), memory.Contents.begin());
        memory.View = dlg.Model.View;
    }
    return result;
}

} // namespace vk
