/*
 * Lets the user pick a host, list the OPC DA2 servers installed there, connect to one, browse its
 * item IDs and build an ordered list of chosen items. Showing the dialog enumerates the servers
 * for the host text and connects to the server whose name is typed. Choosing another server in the
 * combo box reconnects, refills the available items and empties the chosen list. Add copies an
 * available item into the chosen list, and Delete, Clear, Up and Down edit that list. Each action
 * ends in UpdateButtons, which enables the buttons from the current selections and counts.
 * shownServer_ holds the index last loaded, and server_ holds the connection, which is replaced on
 * each load.
 */
#include "comm/DLG_OPC_DA2_Client.h"

#include "comm/OPCenum.h"
#include "comm/OpcDaBackend.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWhatsThis>

namespace vk {

namespace {

constexpr int kHelpContext = 36006;

// Row of the first selected item, or -1 when nothing is selected; the lists built by list() allow
// at most one selection.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->row(sel.first());
}

// Places a button at a fixed position, always 25 pixels high; the dialog uses absolute geometry
// throughout, not layouts.
QPushButton* button(const char* name, const char* text, QWidget* parent, int x, int y, int w)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, 25);
    return b;
}

QGroupBox* group(const char* name, const char* caption, QWidget* parent, int x, int y, int w, int h)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    return g;
}

// Single selection is set here, and selectedRow depends on it.
QListWidget* list(const char* name, QWidget* parent, int x, int y, int w, int h)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setGeometry(x, y, w, h);
    return l;
}

// The French word of the translation table; the form's language may be
// another than the program's.
std::string frenchOf(std::string_view german)
{
    for (const TTranslation& t : TranslationTable())
        if (german == t.German)
            return t.French;
    // No matching row gives back the German text itself, so the button still shows a caption.
    return std::string(german);
}

} // namespace

// The widgets start with English captions, except Cancel; FormCreate then replaces them with the
// captions for the dialog's language.
TOPCclientDlg::TOPCclientDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("OPCclientDlg");
    setWindowTitle("OPC Data Access 2.0 Client");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint);
    setFixedSize(640, 480);

    GroupBox1 = group("GroupBox1", "Connect to host (Name or IP, empty for local host)", this, 8, 8, 624, 56);
    HostEdit = new QLineEdit("<Computer name or IP address>", GroupBox1);
    HostEdit->setObjectName("HostEdit");
    HostEdit->setGeometry(12, 22, 470, 24);
    BrowseBtn = button("BrowseBtn", "&Browse", GroupBox1, 492, 21, 120);

    GroupBox2 = group("GroupBox2", "Connect to OPC DA2 server (installed on host)", this, 8, 70, 460, 56);
    cbServers = new QComboBox(GroupBox2);
    cbServers->setObjectName("cbServers");
    cbServers->setEditable(true);
    cbServers->setInsertPolicy(QComboBox::NoInsert);
    cbServers->setGeometry(12, 22, 436, 24);

    GroupBox3 = group("GroupBox3", "Update rate", this, 476, 70, 156, 56);
    seUpdateRate = new QSpinBox(GroupBox3);
    seUpdateRate->setObjectName("seUpdateRate");
    // Milliseconds between 10 and 100000, in steps of 50, starting at 500.
    seUpdateRate->setRange(10, 100000);
    seUpdateRate->setSingleStep(50);
    seUpdateRate->setValue(500);
    seUpdateRate->setGeometry(12, 22, 100, 24);
    MsLabel = new QLabel("ms", GroupBox3);
    MsLabel->setObjectName("MsLabel");
    MsLabel->setGeometry(118, 25, 30, 18);

    GroupBox4 = group("GroupBox4", "Items available at OPC server", this, 8, 132, 300, 304);
    lbItems = list("lbItems", GroupBox4, 12, 22, 276, 270);

    GroupBox5 = group("GroupBox5", "Items selected for Velmarok", this, 316, 132, 316, 304);
    lbUsedItems = list("lbUsedItems", GroupBox5, 12, 22, 196, 270);
    AddBtn = button("AddBtn", "&Add", GroupBox5, 216, 22, 88);
    DelBtn = button("DelBtn", "&Delete", GroupBox5, 216, 54, 88);
    ClearBtn = button("ClearBtn", "&Clear", GroupBox5, 216, 86, 88);
    UpBtn = button("UpBtn", "&Up", GroupBox5, 216, 134, 88);
    DownBtn = button("DownBtn", "D&own", GroupBox5, 216, 166, 88);

    OKBtn = button("OKBtn", "&OK", this, 464, 446, 80);
    OKBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Abb&rechen", this, 552, 446, 80);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(cbServers, &QComboBox::activated, this, [this](int i) {
        // Picking the server already chosen changes nothing.
        if (i != shownServer_)
            cbServersChange(cbServers);
    });
    // Typing a server name only refreshes the buttons; nothing connects until an entry is picked
    // or the dialog is shown.
    connect(cbServers, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(lbItems, &QListWidget::itemSelectionChanged, this, [this] { lbItemsClick(); });
    connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { lbItemsDblClick(); });
    connect(lbUsedItems, &QListWidget::itemSelectionChanged, this, [this] { lbUsedItemsClick(); });

    // The lists are still empty here, so UpdateButtons leaves every button except OK, Cancel and
    // Browse disabled.
    FormCreate();
    UpdateButtons();
}

TOPCclientDlg::~TOPCclientDlg() = default;

void TOPCclientDlg::FormCreate()
{
    SetLanguageTexts();
}

void TOPCclientDlg::SetLanguageTexts()
{
    const int lang = DlgLanguage();
    // Only group boxes and push buttons get a caption; any other widget passed in is left
    // unchanged.
    auto set = [lang](QWidget* w, const char* german, const char* english, const char* french) {
        const char* t = ByLanguageIndex(lang, german, english, french);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(QString::fromUtf8(t));
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(QString::fromUtf8(t));
    };
    const std::string add = "&" + frenchOf("Hinzufügen");
    const std::string del = "&" + frenchOf("Löschen");
    // The French Clear caption is the French delete word followed by " liste", with the same "&"
    // accelerator.
    const std::string clear = del + " liste";
    set(GroupBox1, "Verbinden mit Host (Name oder IP, leer für lokalen PC)",
        "Connect to host (Name or IP, empty for local host)", "Connexion hôte (Nom ou IP, vide pour hôte local)");
    set(GroupBox2, "Verbinden OPC DA2 Server-Anwendung", "Connect to OPC DA2 server (installed on host)",
        "Connexion serveur OPC DA2 (installé sur hôte)");
    set(GroupBox3, "Update rate", "Update rate", "Freq. MAJ");
    set(GroupBox4, "Verfügbare Werte vom Server", "Items available at OPC server",
        "Dispositifs disponibles sur serveur OPC");
    set(GroupBox5, "Ausgewählte Werte für Velmarok", "Items selected for Velmarok",
        "Dispositifs sélectionnés pour Velmarok");
    set(AddBtn, "&Hinzufügen", "&Add", add.c_str());
    set(DelBtn, "&Entfernen", "&Delete", del.c_str());
    set(ClearBtn, "Liste &löschen", "&Clear", clear.c_str());
    set(BrowseBtn, "&Computer suchen...", "&Browse", "&Chercher ordinateur...");
    set(UpBtn, "A&uf", "&Up", "&Haut");
    set(DownBtn, "&Ab", "D&own", "&Bas");
    set(CancelBtn, "Abb&rechen", "&Cancel", "&Annuler");
}

int TOPCclientDlg::SelectedServer() const
{
    const int i = cbServers->currentIndex();
    // Returns the index only when the edit text equals that entry's text exactly; typed text that
    // matches no entry, or an index of -1, gives -1.
    return i >= 0 && cbServers->itemText(i) == cbServers->currentText() ? i : -1;
}

void TOPCclientDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events, which come from the window system, do not enumerate the servers
    // again; only a show made by the program does.
    if (!e->spontaneous())
        FormShow();
}

// Both the title bar's help button and F1 are consumed here and never reach QDialog.
bool TOPCclientDlg::event(QEvent* e)
{
    // The title bar's help button and F1 open this form's help page.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        DlgShowHelp(kHelpContext);
        return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        DlgShowHelp(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

void TOPCclientDlg::FormShow()
{
    ListServers();
    // The case-insensitive search brings back the entry for a remembered server name, since
    // ListServers leaves the index at -1.
    const int i = cbServers->findText(cbServers->currentText(), Qt::MatchFixedString);
    if (i >= 0)
        cbServers->setCurrentIndex(i);
    // Passing the dialog rather than the combo box loads the items but keeps any chosen items that
    // are already listed.
    cbServersChange(this);
}

void TOPCclientDlg::ListServers()
{
    // A new enumerator for the trimmed host text replaces the previous one each time the servers
    // are listed.
    serverList_ = std::make_unique<TOPCServerList>(HostEdit->text().trimmed().toStdString(),
                                                   std::vector<std::string>{}, true);
    serverList_->Enumerate();
    const QString text = cbServers->currentText();
    // Blocking the combo box's signals keeps the clear and the refill from running the activated
    // and editTextChanged handlers.
    const QSignalBlocker block(cbServers);
    cbServers->clear();
    for (const std::string& id : serverList_->ProgIDs())
        cbServers->addItem(QString::fromStdString(id));
    cbServers->setCurrentIndex(-1);
    // The typed server name is put back with no entry selected, so the user's choice survives the
    // refill.
    cbServers->setEditText(text);
}

void TOPCclientDlg::cbServersChange(QObject* sender)
{
    // Runs before the early return so that the buttons match the edit text even when it names no
    // server.
    UpdateButtons();
    const int i = SelectedServer();
    if (i < 0)
        return;
    shownServer_ = i;
    if (sender == cbServers)
        lbUsedItems->clear();
    ListItems();
    UpdateButtons();
}

void TOPCclientDlg::ShowError(const std::string& text)
{
    MessageBox(text, ByLanguage("Fehler", "Error", "Erreur"), MB_OK, MB_ICONERROR);
}

void TOPCclientDlg::ListItems()
{
    lbItems->clear();
    const std::string progId = cbServers->currentText().trimmed().toStdString();
    // The old connection is released before the new one is made, so a failed connect leaves
    // server_ empty.
    server_.reset();
    std::string error;
    server_ = OpcDaBackend().Connect(HostEdit->text().trimmed().toStdString(), progId, error);
    if (!server_) {
        ShowError(error);
        return;
    }
    TOpcStringEnum ids;
    // Browses the flat address space with the "*" filter and no type filter, which lists every
    // item ID in one pass.
    const HRESULT hr = BrowseOpcItemIds(server_.get(), OPC_FLAT, "*", VT_EMPTY, 0, ids);
    if (Failed(hr)) {
        ShowError("The OPC server \"" + progId + "\" cannot list its items.");
        return;
    }
    std::string id;
    // Reading stops at the first result other than S_OK, whether that is the end of the list or an
    // error.
    while (ids.Next(id) == S_OK)
        lbItems->addItem(QString::fromStdString(id));
}

// The dialog has only an OK button; closing it any other way returns false and leaves name as it
// was.
bool TOPCclientDlg::RunComputerDialog(QString& name)
{
    QDialog dlg(this);
    dlg.setObjectName("PCDlg");
    dlg.setWindowTitle(QString::fromUtf8(ByLanguage("Computer suchen", "Browse for computer", "Chercher ordinateur")));
    auto* lay = new QHBoxLayout(&dlg);
    auto* edit = new QLineEdit(name, &dlg);
    edit->setObjectName("ComputerEdit");
    lay->addWidget(edit);
    auto* ok = new QPushButton("&OK", &dlg);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    lay->addWidget(ok);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    if (DlgRunModal(dlg) != 1)
        return false;
    name = edit->text().trimmed();
    return true;
}

void TOPCclientDlg::BrowseBtnClick()
{
    QString name = HostEdit->text();
    if (!RunComputerDialog(name))
        return;
    HostEdit->setText(name);
    // The server list is rebuilt for the new host, but the available items still come from the old
    // connection until a server is picked.
    cbServers->clear();
    ListServers();
    UpdateButtons();
}

void TOPCclientDlg::AddBtnClick()
{
    const int i = selectedRow(lbItems);
    // There is no duplicate check, so adding the same item twice gives two rows.
    if (i >= 0)
        lbUsedItems->addItem(lbItems->item(i)->text());
    UpdateButtons();
}

void TOPCclientDlg::lbItemsDblClick()
{
    AddBtnClick();
}

void TOPCclientDlg::DelBtnClick()
{
    const int i = selectedRow(lbUsedItems);
    if (i >= 0)
        delete lbUsedItems->takeItem(i);
    // Clearing the selection leaves Delete, Up and Down disabled until a row is picked again.
    lbUsedItems->clearSelection();
    UpdateButtons();
}

void TOPCclientDlg::ClearBtnClick()
{
    lbUsedItems->clear();
    UpdateButtons();
}

void TOPCclientDlg::UpBtnClick()
{
    const int i = selectedRow(lbUsedItems);
    // Row 0 cannot move up; for example, row 2 becomes row 1, and setCurrentRow keeps it selected.
    if (i > 0) {
        lbUsedItems->insertItem(i - 1, lbUsedItems->takeItem(i));
        lbUsedItems->setCurrentRow(i - 1);
    }
    UpdateButtons();
}

void TOPCclientDlg::DownBtnClick()
{
    const int i = selectedRow(lbUsedItems);
    // The last row cannot move down; with 3 rows, row 1 moves to row 2, while row 2 stays where it
    // is.
    if (i >= 0 && i + 1 < lbUsedItems->count()) {
        lbUsedItems->insertItem(i + 1, lbUsedItems->takeItem(i));
        lbUsedItems->setCurrentRow(i + 1);
    }
    UpdateButtons();
}

void TOPCclientDlg::lbItemsClick()
{
    UpdateButtons();
}

void TOPCclientDlg::lbUsedItemsClick()
{
    UpdateButtons();
}

void TOPCclientDlg::UpdateButtons()
{
    const int used = selectedRow(lbUsedItems);
    const int count = lbUsedItems->count();
    AddBtn->setEnabled(selectedRow(lbItems) >= 0);
    DelBtn->setEnabled(used >= 0);
    ClearBtn->setEnabled(count > 0);
    UpBtn->setEnabled(used > 0);
    // With 3 chosen items, Down is enabled for rows 0 and 1 and disabled for row 2, and Up is
    // enabled for rows 1 and 2.
    DownBtn->setEnabled(used >= 0 && used < count - 1);
}

} // namespace vk
