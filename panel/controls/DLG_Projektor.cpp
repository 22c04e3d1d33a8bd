/*
 * A fixed-size dialog that edits a copy of the picture list. Grid row 0 holds headings and row r
 * shows picture r-1. current_ is the 1-based selected picture. Every edit ends in SelectRow, which
 * clamps current_, selects the grid row, shows the preview and calls Refresh to rebuild the grid
 * and set the buttons. OK and Cancel end the dialog with 1 and 2, and callers read Pictures,
 * HintEdit and cb_Editierbar afterwards.
 */
#include "panel/controls/DLG_Projektor.h"

#include "core/ui/DialogHooks.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Publics.h"

namespace vk {

namespace {

// Picks the text for the current language and reads it as UTF-8.
QString T(const char* de, const char* en, const char* fr)
{
    return QString::fromUtf8(DlgText(de, en, fr));
}

} // namespace

TProjektor_Dlg::TProjektor_Dlg(const TStringList& pictures, const std::string& hint, bool editable,
                               bool showEditable, QWidget* parent)
    : QDialog(parent), Pictures(pictures)
{
    setWindowTitle(T("Diaprojektor", "Slide projector", "Projecteur images"));
    setFixedSize(445, 296);
    auto* tray = new QGroupBox(T("Bildermagazin", "Slide tray", "Edition projecteur"), this);
    Grid = new QTableWidget(tray);
    Grid->setColumnCount(2);
    Grid->setColumnWidth(0, 32);
    Grid->setColumnWidth(1, 119);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->hide();
    // Rows are 16 pixels high.
    Grid->verticalHeader()->setDefaultSectionSize(16);
    // Clicks select one whole row, and cells cannot be edited in place.
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddBtn = new QPushButton(T("Bild hin&zufügen", "&Add slide", "&Ajouter image"), tray);
    DelBtn = new QPushButton(T("Bild &löschen", "&Delete slide", "&Effacer image"), tray);
    UpBtn = new QPushButton(T("Bild nach oben", "Slide &up", "&Monter image"), tray);
    DownBtn = new QPushButton(T("Bild nach unten", "Slide &down", "&Descendre image"), tray);
    auto* trayLayout = new QGridLayout(tray);
    // The grid spans all four button columns above the buttons.
    trayLayout->addWidget(Grid, 0, 0, 1, 4);
    trayLayout->addWidget(AddBtn, 1, 0);
    trayLayout->addWidget(DelBtn, 1, 1);
    trayLayout->addWidget(UpBtn, 1, 2);
    trayLayout->addWidget(DownBtn, 1, 3);

    auto* previewBox = new QGroupBox(T("Vorschau", "Preview", "Vue préliminaire"), this);
    Preview = new QLabel(previewBox);
    Preview->setScaledContents(true);
    Preview->setMinimumSize(120, 90);
    (new QVBoxLayout(previewBox))->addWidget(Preview);

    auto* hintBox = new QGroupBox(T("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(QString::fromStdString(hint), hintBox);
    (new QVBoxLayout(hintBox))->addWidget(HintEdit);
    cb_Editierbar = new QCheckBox(
        T("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"), this);
    cb_Editierbar->setChecked(editable);
    // A hidden checkbox still holds the editable value passed in.
    cb_Editierbar->setVisible(showEditable);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(T("&Abbrechen", "&Cancel", "&Annuler"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(tray, 3);
    top->addWidget(previewBox, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hintBox, 1);
    bottom->addWidget(cb_Editierbar);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);

    // The default picker filters for common image types and yields an empty string on cancel,
    // which Add ignores.
    PickFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            T("Bilder", "Pictures", "Images") +
                                                " (*.bmp *.ico *.jpg *.jpeg *.gif *.png)")
            .toStdString();
    };
    connect(AddBtn, &QPushButton::clicked, this, [this] { Add(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { Delete(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { MoveDown(); });
    // The dialog's result is 1 for OK and 2 for Cancel.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Row 0 holds the headings, so clicks on it are ignored.
        if (row >= 1)
            SelectRow(row);
    });
    // The grid is filled before the first picture is selected and previewed.
    Refresh();
    SelectRow(1);
}

void TProjektor_Dlg::Refresh()
{
    const int n = int(Pictures.size());
    // Up is disabled on the first picture and Down on the last; with no pictures, Down is disabled
    // as well.
    DelBtn->setEnabled(n > 0);
    UpBtn->setEnabled(current_ > 1);
    DownBtn->setEnabled(current_ < n);
    Preview->setVisible(n > 0);
    // clearContents keeps the row count, so each branch below sets the count itself.
    Grid->clearContents();
    if (n > 0) {
        // One extra row holds the headings, so picture i sits on row i+1.
        Grid->setRowCount(n + 1);
        Grid->setItem(0, 0, new QTableWidgetItem(T("Bild", "Slide", "Image")));
        Grid->setItem(0, 1, new QTableWidgetItem(T("Datei", "File", "Fichier")));
        for (int i = 0; i < n; ++i) {
            Grid->setItem(i + 1, 0, new QTableWidgetItem(QString::number(i + 1)));
            // Only the file name is listed, lowercased, without its folder.
            Grid->setItem(i + 1, 1, new QTableWidgetItem(
                                        QFileInfo(QString::fromStdString(Pictures[size_t(i)])).fileName().toLower()));
        }
    } else {
        // With no pictures, a single row shows the "none loaded" message in the file column.
        Grid->setRowCount(1);
        Grid->setItem(0, 1, new QTableWidgetItem(
                                T("keine Bilder geladen", "No slides loaded", "Aucune image chargée")));
    }
}

void TProjektor_Dlg::ShowPreview()
{
    // current_ is 1-based, so picture current_-1 is shown, found through FindDataFile; out of
    // range clears the preview.
    if (current_ >= 1 && current_ <= int(Pictures.size()))
        Preview->setPixmap(QPixmap(QString::fromStdString(FindDataFile(Pictures[size_t(current_ - 1)]))));
    else
        Preview->clear();
}

void TProjektor_Dlg::SelectRow(int row)
{
    // Rows below 1 fall back to the first picture row.
    current_ = std::max(1, row);
    // The grid row is selected only when a picture exists there.
    if (current_ <= int(Pictures.size()))
        Grid->selectRow(current_);
    ShowPreview();
    // Refresh runs after current_ changes, so Up and Down match the new selection.
    Refresh();
}

void TProjektor_Dlg::Add()
{
    // Without a picker, or when the picker is cancelled, the list stays unchanged.
    const std::string path = PickFile ? PickFile() : std::string();
    if (path.empty())
        return;
    Pictures.push_back(path);
    Refresh();
    // The new picture, now last, becomes the selection.
    SelectRow(int(Pictures.size()));
}

void TProjektor_Dlg::Delete()
{
    if (Pictures.empty() || current_ < 1 || current_ > int(Pictures.size()))
        return;
    Pictures.erase(Pictures.begin() + (current_ - 1));
    // The selection stays on the same row, unless that was the last picture. For example, deleting
    // picture 3 of 3 selects picture 2; an emptied list keeps 1.
    current_ = std::min(current_, std::max(1, int(Pictures.size())));
    Refresh();
    SelectRow(current_);
}

void TProjektor_Dlg::MoveUp()
{
    if (current_ <= 1 || current_ > int(Pictures.size()))
        return;
    // Row r is index r-1, swapped with the picture above it, and the selection follows the moved
    // picture.
    std::swap(Pictures[size_t(current_ - 1)], Pictures[size_t(current_ - 2)]);
    SelectRow(current_ - 1);
}

void TProjektor_Dlg::MoveDown()
{
    // The last picture cannot move down.
    if (current_ < 1 || current_ >= int(Pictures.size()))
        return;
    std::swap(Pictures[size_t(current_ - 1)], Pictures[size_t(current_)]);
    SelectRow(current_ + 1);
}

} // namespace vk
