/*
 * Edits three lists held by the caller's TModbusLists in a Qt dialog: device presets, request
 * presets and the request sequence. A tree shows one root per list, and each child item carries
 * its node kind and a raw pointer to its object. A change of selection runs ShowObject, which
 * fills the fields while filling_ is set. A user edit goes through ChangeDevice or ChangeRequest
 * to every selected object, which is how multi-edit works. Adding, deleting, moving, dropping and
 * loading change the lists first, then rebuild the tree with ListTree and reselect. SetLists must
 * come before any of this, and a second window runs the sequence as a test.
 */
#include "comm/DLG_ModbusRequestList.h"

#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "hardware/framework/HwServices.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vk {

namespace {

// The combo index, not the Modbus code in brackets, is what FunctionIndex, SetModbusFunction and
// RegisterFunction use. For example, index 2 is code 03 and index 7 is code 16.
const char* const kFunctionItems[] = {
    "READ COILS (01)",        "READ DISCRETE INPUTS (02)", "READ HOLDING REGISTERS (03)",
    "READ INPUT REGISTERS (04)", "WRITE SINGLE COIL (05)",   "WRITE SINGLE REGISTER (06)",
    "WRITE MULTIPLE COILS (15)", "WRITE MULTIPLE REGISTERS (16)"};
// DataType holds an index into this list. 0 (WORD) is the value forced for functions that carry no
// register data.
const char* const kVarTypes[] = {"WORD (UINT16)", "INTEGER (INT16)", "DWORD (UINT32)", "INTEGER (INT32)",
                                 "FLOAT (IEEE-754)"};
const char* const kFormats[] = {"$DEC", "$HEX", "$BIN", "$BOOL", "$FLOAT"};

bool German()
{
    return UiLanguage() == LangGerman;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Number fields take integers only; anything else, and negatives, give 0.
int32_t FieldNumber(const QLineEdit* e)
{
    // The text is trimmed first, so " 42 " gives 42. Text that toInt rejects, such as "4.2", an
    // empty field or a number beyond int range, gives 0.
    bool ok = false;
    int v = e->text().trimmed().toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// Index 2, 3, 5 or 7: only these functions keep a DataType other than 0.
bool RegisterFunction(int index)
{
    // 3, 4, 6 and 16
    return index == 2 || index == 3 || index == 5 || index == 7;
}

// Items are added in order, so a combo index equals the index in the vector; the dialog stores
// these indices, not texts.
QComboBox* Combo(QWidget* parent, const std::vector<std::string>& items)
{
    auto* c = new QComboBox(parent);
    for (const auto& s : items)
        c->addItem(Q(s));
    return c;
}

// The tree hands drags and drops to the form; Qt itself moves no item.
class TModbusTree : public QTreeWidget {
public:
    explicit TModbusTree(QWidget* parent) : QTreeWidget(parent)
    {
        // InternalMove only supplies the drag visuals; the overridden events below decide and
        // carry out every drop.
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::InternalMove);
    }
    // Both must be set by the owner: while Allowed is empty every drag is refused, and while
    // Dropped is empty nothing happens on drop.
    std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)> Allowed;
    std::function<void(QTreeWidgetItem*, QTreeWidgetItem*)> Dropped;

protected:
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        // itemAt gives nullptr over empty space; that null target reaches Allowed, and CanDrop
        // refuses it.
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        if (selectedItems().size() == 1 && Allowed && Allowed(selectedItems().front(), target))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        if (selectedItems().size() == 1 && Allowed && Allowed(selectedItems().front(), target) && Dropped)
            Dropped(selectedItems().front(), target);
        // The drop is accepted with IgnoreAction so QTreeWidget moves no item itself. The tree is
        // then rebuilt from the lists by the form's Drop.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }
};

} // namespace

// "Pump" becomes "Pump (Copy)". A name that already contains "Copy" anywhere, such as "Pump
// (Copy)", is kept as it is, so repeated duplicates share one name.
std::string DuplicateModbusName(const std::string& name)
{
    return name.find("Copy") == std::string::npos ? name + " (Copy)" : name;
}

// Resets what depends on the function. NumValues goes back to 1, indices 0, 1, 4 and 6 (the coil
// and input functions) get Format 1, and non-register functions get DataType 0. Example: index 4
// gives Format 1 and DataType 0, while index 7 keeps both.
void SetModbusFunction(TModbusRequest& q, int index)
{
    q.FunctionIndex = uint8_t(std::clamp(index, 0, 7));
    q.NumValues = 1;
    if (index == 0 || index == 1 || index == 4 || index == 6)
        q.Format = 1;
    if (!RegisterFunction(index))
        q.DataType = 0;
}

// ---- form ----

TModbusRequestListDlg::TModbusRequestListDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("ModbusRequestListDlg");
    setWindowTitle("Modbus Client");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* tree = new TModbusTree(this);
    tree->Allowed = [this](QTreeWidgetItem* d, QTreeWidgetItem* t) { return CanDrop(d, t); };
    tree->Dropped = [this](QTreeWidgetItem* d, QTreeWidgetItem* t) { Drop(d, t); };
    Tree = tree;
    Tree->setHeaderHidden(true);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming in place starts with the edit key or a click on a selected item; the new text
    // arrives through itemChanged at Renamed.
    Tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    left->addWidget(Tree, 1);
    auto* row1 = new QHBoxLayout;
    auto button = [this](QBoxLayout* l, const char* text) {
        auto* b = new QPushButton(text, this);
        l->addWidget(b);
        return b;
    };
    btnNew = button(row1, "+");
    btnDuplicate = button(row1, "++");
    btnDelete = button(row1, "-");
    btnUp = button(row1, "^");
    btnDown = button(row1, "v");
    left->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    btnExport = button(row2, "Save");
    btnOpen = button(row2, "Load");
    btnImport = button(row2, "Import");
    btnTest = button(row2, "Test");
    btnHelp = button(row2, "?");
    left->addLayout(row2);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // Shown by ShowObject only when several objects of one kind are selected; the fields then show
    // the first of them.
    LabelMultiEdit = new QLabel("  MULTI-EDIT!  ", this);
    LabelMultiEdit->setStyleSheet("color: rgb(128,0,0); font-weight: bold");
    right->addWidget(LabelMultiEdit);

    DevicePanel = new QWidget(this);
    auto* dev = new QFormLayout(DevicePanel);
    cbConnectType = Combo(DevicePanel, {"TCP", "RTU", "ASCII"});
    dev->addRow("Modbus:", cbConnectType);
    auto* nameRow = new QHBoxLayout;
    edDeviceName = new QLineEdit(DevicePanel);
    btnConnectPreset = new QPushButton("Presets...", DevicePanel);
    nameRow->addWidget(edDeviceName);
    nameRow->addWidget(btnConnectPreset);
    lbDeviceName = new QLabel("Device Name:", DevicePanel);
    dev->addRow(lbDeviceName, nameRow);
    TcpPanel = new QWidget(DevicePanel);
    auto* tcp = new QFormLayout(TcpPanel);
    edHost = new QLineEdit(TcpPanel);
    edPort = new QLineEdit(TcpPanel);
    edConnectTimeout = new QLineEdit(TcpPanel);
    tcp->addRow("Host:", edHost);
    tcp->addRow("Port:", edPort);
    lbConnectTimeout = new QLabel("Connect Timeout:", TcpPanel);
    tcp->addRow(lbConnectTimeout, edConnectTimeout);
    dev->addRow(TcpPanel);
    SerialPanel = new QWidget(DevicePanel);
    auto* ser = new QFormLayout(SerialPanel);
    // Index 0 is the translated "none" entry and index n is COMn, so the combo index is stored
    // directly as ComNumber.
    std::vector<std::string> coms{HwTranslate("Kein")};
    for (int i = 1; i <= 99; ++i)
        coms.push_back("COM" + std::to_string(i));
    cbCOM = Combo(SerialPanel, coms);
    cbBaud = Combo(SerialPanel, ModbusBaudList());
    cbDataBits = Combo(SerialPanel, ModbusDataBitsList());
    cbParity = Combo(SerialPanel, ModbusParityList());
    cbStopBits = Combo(SerialPanel, ModbusStopBitsList());
    cbFlowControl = Combo(SerialPanel, ModbusFlowList());
    cbChecksum = new QCheckBox("Checksum", SerialPanel);
    ser->addRow("COM:", cbCOM);
    ser->addRow("Baud", cbBaud);
    ser->addRow("Data", cbDataBits);
    ser->addRow("Parity", cbParity);
    ser->addRow("Stop", cbStopBits);
    ser->addRow("Flow", cbFlowControl);
    ser->addRow(cbChecksum);
    dev->addRow(SerialPanel);
    right->addWidget(DevicePanel);

    RequestPanel = new QWidget(this);
    auto* req = new QFormLayout(RequestPanel);
    IDLabel = new QLabel(RequestPanel);
    req->addRow(IDLabel);
    auto* reqName = new QHBoxLayout;
    edRequestName = new QLineEdit(RequestPanel);
    btnPatchPreset = new QPushButton("Presets...", RequestPanel);
    reqName->addWidget(edRequestName);
    reqName->addWidget(btnPatchPreset);
    lbRequestName = new QLabel("Request Name:", RequestPanel);
    req->addRow(lbRequestName, reqName);
    cbRequestFunction = Combo(RequestPanel, std::vector<std::string>(std::begin(kFunctionItems), std::end(kFunctionItems)));
    lbFunction = new QLabel("Modbus Function:", RequestPanel);
    req->addRow(lbFunction, cbRequestFunction);
    cbVarType = Combo(RequestPanel, std::vector<std::string>(std::begin(kVarTypes), std::end(kVarTypes)));
    lbVarType = new QLabel("Var Type", RequestPanel);
    req->addRow(lbVarType, cbVarType);
    auto* addrRow = new QHBoxLayout;
    edStartRegister = new QLineEdit(RequestPanel);
    cbAddrOffset = new QCheckBox("1-based", RequestPanel);
    addrRow->addWidget(edStartRegister);
    addrRow->addWidget(cbAddrOffset);
    lbStartRegister = new QLabel("Register Address:", RequestPanel);
    req->addRow(lbStartRegister, addrRow);
    spinNumVars = new QSpinBox(RequestPanel);
    // Requests carry 1 to 32 values; setValue clamps anything outside into this range.
    spinNumVars->setRange(1, 32);
    lbNumVars = new QLabel("Num. Vars:", RequestPanel);
    req->addRow(lbNumVars, spinNumVars);
    edTimeout = new QLineEdit(RequestPanel);
    lbTimeout = new QLabel("Response Timeout:", RequestPanel);
    req->addRow(lbTimeout, edTimeout);
    cbFormat = Combo(RequestPanel, std::vector<std::string>(std::begin(kFormats), std::end(kFormats)));
    lbFormat = new QLabel("Response Format:", RequestPanel);
    req->addRow(lbFormat, cbFormat);
    edUnitID = new QLineEdit(RequestPanel);
    req->addRow("Unit ID:", edUnitID);
    edPause = new QLineEdit(RequestPanel);
    lbPause = new QLabel("Pause after Request:", RequestPanel);
    req->addRow(lbPause, edPause);
    edWriteValue = new QLineEdit(RequestPanel);
    lbWriteValue = new QLabel("Default Write Value:", RequestPanel);
    req->addRow(lbWriteValue, edWriteValue);
    cbWordSwap = new QCheckBox("Swap Words", RequestPanel);
    cbByteSwap = new QCheckBox("Swap Bytes", RequestPanel);
    req->addRow(cbWordSwap);
    req->addRow(cbByteSwap);
    right->addWidget(RequestPanel);
    right->addStretch(1);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    OKBtn = button(okRow, "&OK");
    CancelBtn = button(okRow, "&Cancel");
    right->addLayout(okRow);
    top->addLayout(right, 1);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] { ShowObject(); });
    // itemChanged also fires when code calls setText on an item. The handlers that rename items
    // block the tree's signals first so Renamed is not re-entered.
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* i, int c) { Renamed(i, c); });
    connect(btnNew, &QPushButton::clicked, this, [this] { NewObject(); });
    connect(btnDuplicate, &QPushButton::clicked, this, [this] { DuplicateObject(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteObject(true); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveObject(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveObject(1); });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getSaveFileName(this, QString(), Q(PresetsFolder()), "Modbus Definition (*.mbdef)");
        if (f.isEmpty())
            return;
        // The extension is appended when the user left it out, so saved files always match the
        // filter used by Load and Import.
        if (!f.endsWith(".mbdef", Qt::CaseInsensitive))
            f += ".mbdef";
        SaveLists(f.toStdString());
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getOpenFileName(this, QString(), Q(PresetsFolder()), "Modbus Definition (*.mbdef)");
        // Load replaces the lists, while Import (append true) adds the file's entries to them.
        if (!f.isEmpty())
            LoadLists(f.toStdString(), false);
    });
    connect(btnImport, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getOpenFileName(this, QString(), Q(PresetsFolder()), "Modbus Definition (*.mbdef)");
        if (!f.isEmpty())
            LoadLists(f.toStdString(), true);
    });
    connect(btnTest, &QPushButton::clicked, this, [this] { TestSequence(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(btnConnectPreset, &QPushButton::clicked, this, [this] { PickDevice(); });
    connect(btnPatchPreset, &QPushButton::clicked, this, [this] { PickPreset(); });
    // Must run after every field widget above exists, since it connects their signals.
    Connect();
    SetzeSprache();
}

void TModbusRequestListDlg::Connect()
{
    auto text = [this](QLineEdit* e, auto store) {
        // textEdited fires only on user typing, not on setText, so ShowObject filling the fields
        // writes nothing back.
        connect(e, &QLineEdit::textEdited, this, [this, e, store] { store(e); });
    };
    auto combo = [this](QComboBox* c, auto store) {
        // Combo, check box and spin box signals also fire on programmatic changes, so ChangeDevice
        // and ChangeRequest do nothing while filling_ is set. An index of -1 (empty combo) is
        // skipped.
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, c, store] {
            if (c->currentIndex() >= 0)
                store(c->currentIndex());
        });
    };
    auto check = [this](QCheckBox* c, auto store) {
        connect(c, &QCheckBox::toggled, this, [store](bool on) { store(on); });
    };
    // Device fields.
    combo(cbConnectType, [this](int i) {
        ChangeDevice([i](TModbusConnectData& d) { d.Kind = uint8_t(i); });
        // A new connection type switches between the TCP and serial panels, so the form is
        // refilled; this is skipped during filling, when ShowObject is already running.
        if (!filling_)
            ShowObject();
    });
    text(edDeviceName, [this](QLineEdit* e) {
        ChangeDevice([e](TModbusConnectData& d) { d.Name = e->text().toStdString(); });
        if (!filling_)
            for (const TNode& n : Selection())
                if (n.Kind == nkDevice)
                    for (auto* item : Tree->selectedItems()) {
                        QSignalBlocker b(Tree);
                        if (NodeOf(item).Obj == n.Obj)
                            item->setText(0, e->text());
                    }
    });
    text(edHost, [this](QLineEdit* e) { ChangeDevice([e](TModbusConnectData& d) { d.Host = e->text().toStdString(); }); });
    text(edPort, [this](QLineEdit* e) { ChangeDevice([e](TModbusConnectData& d) { d.TcpPort = FieldNumber(e); }); });
    text(edConnectTimeout,
         [this](QLineEdit* e) { ChangeDevice([e](TModbusConnectData& d) { d.ConnectTimeout = FieldNumber(e); }); });
    combo(cbCOM, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.ComNumber = i; }); });
    combo(cbBaud, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.BaudIndex = uint8_t(i); }); });
    combo(cbDataBits, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.DataBitsIndex = uint8_t(i); }); });
    combo(cbParity, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.ParityIndex = uint8_t(i); }); });
    combo(cbStopBits, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.StopBitsIndex = uint8_t(i); }); });
    combo(cbFlowControl, [this](int i) { ChangeDevice([i](TModbusConnectData& d) { d.FlowIndex = uint8_t(i); }); });
    check(cbChecksum, [this](bool on) { ChangeDevice([on](TModbusConnectData& d) { d.CheckSum = on; }); });
    // Request fields.
    text(edRequestName, [this](QLineEdit* e) {
        ChangeRequest([e](TModbusRequest& q) { q.Name = e->text().toStdString(); });
        if (filling_)
            return;
        QSignalBlocker b(Tree);
        for (auto* item : Tree->selectedItems())
            if (NodeOf(item).Kind == nkRequest || NodeOf(item).Kind == nkPreset)
                item->setText(0, e->text());
    });
    combo(cbRequestFunction, [this](int i) {
        // SetModbusFunction resets NumValues, Format and DataType, and row visibility depends on
        // the function. ShowObject therefore refills the form after this.
        ChangeRequest([i](TModbusRequest& q) { SetModbusFunction(q, i); });
        if (!filling_)
            ShowObject();
    });
    combo(cbVarType, [this](int i) {
        // Non-register functions always keep DataType 0, whatever the user picks.
        ChangeRequest([i](TModbusRequest& q) { q.DataType = uint8_t(RegisterFunction(q.FunctionIndex) ? i : 0); });
        if (!filling_)
            ShowObject();
    });
    text(edStartRegister, [this](QLineEdit* e) {
        ChangeRequest([e](TModbusRequest& q) {
            q.StartAddress = FieldNumber(e);
            // With 1-based addressing, 0 is stored as 1. Typing "0" stores 1 while the field still
            // shows 0 until the form is refilled.
            if (q.OneBased && q.StartAddress == 0)
                q.StartAddress = 1;
        });
    });
    check(cbAddrOffset, [this](bool on) {
        ChangeRequest([on](TModbusRequest& q) {
            q.OneBased = on;
            if (on && q.StartAddress == 0)
                q.StartAddress = 1;
        });
    });
    connect(spinNumVars, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int v) { ChangeRequest([v](TModbusRequest& q) { q.NumValues = v; }); });
    text(edTimeout, [this](QLineEdit* e) { ChangeRequest([e](TModbusRequest& q) { q.ResponseTimeout = FieldNumber(e); }); });
    combo(cbFormat, [this](int i) { ChangeRequest([i](TModbusRequest& q) { q.Format = uint8_t(i); }); });
    text(edUnitID, [this](QLineEdit* e) {
        // Unit IDs above 255 are stored as 255, so "300" gives 255.
        ChangeRequest([e](TModbusRequest& q) { q.UnitId = uint8_t(std::min(FieldNumber(e), 255)); });
    });
    text(edPause, [this](QLineEdit* e) { ChangeRequest([e](TModbusRequest& q) { q.Pause = FieldNumber(e); }); });
    text(edWriteValue,
         [this](QLineEdit* e) { ChangeRequest([e](TModbusRequest& q) { q.DefaultWriteValue = e->text().toStdString(); }); });
    check(cbWordSwap, [this](bool on) { ChangeRequest([on](TModbusRequest& q) { q.SwapWords = on; }); });
    check(cbByteSwap, [this](bool on) { ChangeRequest([on](TModbusRequest& q) { q.SwapBytes = on; }); });
}

void TModbusRequestListDlg::SetLists(TModbusLists* lists)
{
    // The lists are not owned and must outlive the dialog; every later edit changes them directly.
    lists_ = lists;
    ListTree();
}

std::string TModbusRequestListDlg::PresetsFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The program folder is used when the system reports no writable data location.
    std::string folder = base.isEmpty() ? ProgramFolder() : base.toStdString();
    folder = IncludeTrailingPathDelimiter(folder) + "SORVEK/ModbusClient/";
    // The folder is created on every call, so the file dialogs always open in an existing folder.
    QDir().mkpath(Q(folder));
    return folder;
}

void TModbusRequestListDlg::SetzeSprache()
{
    const bool de = German();
    const char* hintsDe[] = {"Neuer Listeneintrag", "Duplizieren", "Löschen", "Aufwärts", "Abwärts",
                             "Speichern in Datei", "Aus Datei laden", "Datei importieren", "Ablaufsequenz testen",
                             "Hilfe"};
    const char* hintsEn[] = {"NEW List Entry", "Dublicate", "Delete", "Up", "Down",
                             "Save to File", "Load from File", "Import File", "Test Sequence", "Help"};
    QPushButton* buttons[] = {btnNew, btnDuplicate, btnDelete, btnUp, btnDown,
                              btnExport, btnOpen, btnImport, btnTest, btnHelp};
    // Only German and English get texts here. With any other language the buttons and labels keep
    // their current texts, which start out English from the constructor.
    const int lang = UiLanguage();
    for (int i = 0; i < 10; ++i)
        if (lang == LangGerman || lang == LangEnglish)
            buttons[i]->setToolTip(QString::fromUtf8(de ? hintsDe[i] : hintsEn[i]));
    if (lang == LangGerman || lang == LangEnglish) {
        CancelBtn->setText(de ? "&Abbrechen" : "&Cancel");
        const char* preset = de ? "Auswahl..." : "Presets...";
        btnConnectPreset->setText(QString::fromUtf8(preset));
        btnPatchPreset->setText(QString::fromUtf8(preset));
        btnConnectPreset->setToolTip(QString::fromUtf8(de ? "Gerät wählen..." : "Pick device..."));
        btnPatchPreset->setToolTip(QString::fromUtf8(de ? "Abfrage wählen..." : "Pick request..."));
        cbAddrOffset->setText(de ? "1-basiert" : "1-based");
        cbByteSwap->setText(de ? "BYTES tauschen" : "Swap BYTES");
        cbWordSwap->setText(de ? "WORDS tauschen" : "Swap WORDS");
        cbChecksum->setText(QString::fromUtf8(de ? "Prüfsumme" : "Checksum"));
        const struct {
            QLabel* label;
            const char *german, *english;
        } captions[] = {
            {lbDeviceName, "Gerätename:", "Device Name:"},
            {lbConnectTimeout, "Auf Verbindung warten:", "Connect Timeout:"},
            {lbRequestName, "Name der Abfrage:", "Request Name:"},
            {lbFunction, "Funktion:", "Function:"},
            {lbVarType, "Variablentyp:", "Var.Type:"},
            {lbStartRegister, "Registeradresse:", "Register Address:"},
            {lbNumVars, "Anzahl der Variablen:", "Number of Vars:"},
            {lbWriteValue, "Vorgabe (Schreiben):", "Default Write Value:"},
            {lbFormat, "Ausgabeformat:", "Output Format:"},
            {lbTimeout, "Auf Antwort warten:", "Response Timeout:"},
            {lbPause, "Nach Abfrage pausieren:", "Pause after Request:"},
        };
        for (const auto& c : captions)
            c.label->setText(QString::fromUtf8(de ? c.german : c.english));
    }
}

void TModbusRequestListDlg::showEvent(QShowEvent* e)
{
    // Language and tree are refreshed on every show, so a dialog shown again reflects changes made
    // meanwhile.
    SetzeSprache();
    ListTree();
    QDialog::showEvent(e);
}

TModbusRequestList* TModbusRequestListDlg::ListOf(TNodeKind kind) const
{
    if (!lists_)
        return nullptr;
    // Devices live in a list of another type, so device kinds give nullptr and callers handle
    // devices separately.
    if (kind == nkPreset || kind == nkPresetRoot)
        return &lists_->Presets;
    if (kind == nkRequest || kind == nkSequenceRoot)
        return &lists_->Sequence;
    return nullptr;
}

TModbusRequestListDlg::TNode TModbusRequestListDlg::NodeOf(QTreeWidgetItem* item) const
{
    TNode n;
    if (!item)
        return n;
    // Role UserRole holds the kind and UserRole+1 the object pointer. Root items set no pointer,
    // so their Obj is null, and a null item gives a default TNode.
    n.Kind = TNodeKind(item->data(0, Qt::UserRole).toInt());
    n.Obj = reinterpret_cast<void*>(item->data(0, Qt::UserRole + 1).value<quintptr>());
    return n;
}

std::vector<TModbusRequestListDlg::TNode> TModbusRequestListDlg::Selection() const
{
    std::vector<TNode> v;
    for (auto* item : Tree->selectedItems())
        v.push_back(NodeOf(item));
    return v;
}

QTreeWidgetItem* TModbusRequestListDlg::Root(TNodeKind kind) const
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (NodeOf(Tree->topLevelItem(i)).Kind == kind)
            return Tree->topLevelItem(i);
    return nullptr;
}

void TModbusRequestListDlg::ListTree()
{
    if (!lists_)
        return;
    // The selection is kept as (kind, pointer) pairs and restored after the rebuild. Objects held
    // by unique_ptr keep their address when moved within a vector, so swapped entries are found
    // again while deleted ones are not.
    const std::vector<TNode> selected = Selection();
    // Signals stay blocked during the rebuild so ShowObject runs once at the end rather than on
    // every change.
    QSignalBlocker block(Tree);
    Tree->clear();
    const bool de = German();
    auto root = [this](const char* text, TNodeKind kind) {
        auto* item = new QTreeWidgetItem(Tree, QStringList(QString::fromUtf8(text)));
        item->setData(0, Qt::UserRole, int(kind));
        return item;
    };
    auto child = [](QTreeWidgetItem* parent, const std::string& text, TNodeKind kind, void* obj) {
        auto* item = new QTreeWidgetItem(parent, QStringList(Q(text)));
        item->setData(0, Qt::UserRole, int(kind));
        item->setData(0, Qt::UserRole + 1, QVariant::fromValue(quintptr(obj)));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        return item;
    };
    QTreeWidgetItem* devices = root(de ? "Vordefinierte GERÄTE" : "DEVICE PRESETS", nkDeviceRoot);
    QTreeWidgetItem* presets = root(de ? "Vordefinierte ABFRAGEN" : "REQUEST PRESETS", nkPresetRoot);
    QTreeWidgetItem* sequence = root(de ? "ABLAUFSEQUENZ" : "REQUEST SEQUENCE", nkSequenceRoot);
    for (auto& d : lists_->Devices.Items)
        child(devices, d->Name, nkDevice, d.get());
    for (auto& p : lists_->Presets.Items)
        child(presets, p->Name, nkPreset, p.get());
    // NumberModbusPins runs on every rebuild, before ShowObject shows q->PinId.
    NumberModbusPins(lists_->Sequence);
    for (auto& q : lists_->Sequence.Items)
        child(sequence, q->Name, nkRequest, q.get());
    Tree->expandAll();
    bool any = false;
    for (const TNode& n : selected) {
        QTreeWidgetItemIterator it(Tree);
        for (; *it; ++it)
            if (NodeOf(*it).Kind == n.Kind && NodeOf(*it).Obj == n.Obj) {
                (*it)->setSelected(true);
                // NoUpdate moves the current item without touching the selection just set.
                Tree->setCurrentItem(*it, 0, QItemSelectionModel::NoUpdate);
                any = true;
            }
    }
    // When nothing of the old selection survives, for example after a delete, the sequence root is
    // selected instead.
    if (!any) {
        sequence->setSelected(true);
        Tree->setCurrentItem(sequence, 0, QItemSelectionModel::NoUpdate);
    }
    block.unblock();
    ShowObject();
}

void TModbusRequestListDlg::Select(const void* obj)
{
    QSignalBlocker block(Tree);
    Tree->clearSelection();
    // Every item whose pointer equals obj is selected. Signals are blocked so the form is filled
    // once, after the loop.
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if (NodeOf(*it).Obj == obj) {
            (*it)->setSelected(true);
            Tree->setCurrentItem(*it, 0, QItemSelectionModel::NoUpdate);
        }
    block.unblock();
    ShowObject();
}

std::vector<TModbusConnectData*> TModbusRequestListDlg::SelectedDevices() const
{
    std::vector<TModbusConnectData*> v;
    for (const TNode& n : Selection()) {
        if (n.Kind == nkDevice)
            v.push_back(static_cast<TModbusConnectData*>(n.Obj));
        else if (n.Kind == nkRequest)
            v.push_back(&static_cast<TModbusRequest*>(n.Obj)->Device);
    }
    return v;
}

std::vector<TModbusRequest*> TModbusRequestListDlg::SelectedRequests() const
{
    std::vector<TModbusRequest*> v;
    for (const TNode& n : Selection())
        if (n.Kind == nkRequest || n.Kind == nkPreset)
            v.push_back(static_cast<TModbusRequest*>(n.Obj));
    return v;
}

void TModbusRequestListDlg::ChangeDevice(const std::function<void(TModbusConnectData&)>& set)
{
    if (filling_)
        return;
    for (TModbusConnectData* d : SelectedDevices())
        set(*d);
}

void TModbusRequestListDlg::ChangeRequest(const std::function<void(TModbusRequest&)>& set)
{
    if (filling_)
        return;
    for (TModbusRequest* q : SelectedRequests())
        set(*q);
}

void TModbusRequestListDlg::ShowObject()
{
    const std::vector<TNode> sel = Selection();
    TNode first = sel.empty() ? TNode{} : sel.front();
    // Multi-edit needs more than one selected node, all of one kind, holding objects. Two requests
    // are shown in red; a request together with a preset is not, and shows only the first one's
    // fields.
    bool oneClass = sel.size() > 1;
    for (const TNode& n : sel)
        if (n.Kind != first.Kind)
            oneClass = false;
    const bool multi = oneClass && first.Obj;
    LabelMultiEdit->setVisible(multi);
    const QString colour = multi ? "color: rgb(128,0,0)" : "";
    DevicePanel->setStyleSheet(colour);
    RequestPanel->setStyleSheet(colour);

    // Setting filling_ stops the signals raised by setText and setCurrentIndex below from writing
    // the shown values back into the selection.
    filling_ = true;
    TModbusRequest* q = nullptr;
    TModbusConnectData* d = nullptr;
    // A request shows both panels, a preset only the request panel, a device only the device
    // panel, and a root shows neither.
    if (first.Kind == nkRequest) {
        q = static_cast<TModbusRequest*>(first.Obj);
        d = &q->Device;
    } else if (first.Kind == nkPreset) {
        q = static_cast<TModbusRequest*>(first.Obj);
    } else if (first.Kind == nkDevice) {
        d = static_cast<TModbusConnectData*>(first.Obj);
    }
    RequestPanel->setVisible(q != nullptr);
    DevicePanel->setVisible(d != nullptr);
    if (d) {
        cbConnectType->setCurrentIndex(d->Kind);
        edDeviceName->setText(Q(d->Name));
        edHost->setText(Q(d->Host));
        edPort->setText(QString::number(d->TcpPort));
        edConnectTimeout->setText(QString::number(d->ConnectTimeout));
        // A ComNumber outside 0..99 shows as index 0, the "none" entry.
        cbCOM->setCurrentIndex(d->ComNumber >= 0 && d->ComNumber <= 99 ? d->ComNumber : 0);
        cbBaud->setCurrentIndex(d->BaudIndex);
        cbDataBits->setCurrentIndex(d->DataBitsIndex);
        cbParity->setCurrentIndex(d->ParityIndex);
        cbStopBits->setCurrentIndex(d->StopBitsIndex);
        cbFlowControl->setCurrentIndex(d->FlowIndex);
        cbChecksum->setChecked(d->CheckSum);
        TcpPanel->setVisible(d->Kind == kModbusTcp);
        // Every kind other than TCP, that is RTU and ASCII, uses the serial panel.
        SerialPanel->setVisible(d->Kind != kModbusTcp);
    }
    if (q) {
        IDLabel->setText(Q(q->PinId));
        edRequestName->setText(Q(q->Name));
        cbRequestFunction->setCurrentIndex(q->FunctionIndex);
        cbVarType->setCurrentIndex(q->DataType);
        edStartRegister->setText(QString::number(q->StartAddress));
        cbAddrOffset->setChecked(q->OneBased);
        spinNumVars->setValue(q->NumValues);
        edTimeout->setText(QString::number(q->ResponseTimeout));
        cbFormat->setCurrentIndex(q->Format);
        edUnitID->setText(QString::number(q->UnitId));
        edPause->setText(QString::number(q->Pause));
        edWriteValue->setText(Q(q->DefaultWriteValue));
        cbWordSwap->setChecked(q->SwapWords);
        cbByteSwap->setChecked(q->SwapBytes);
        const uint8_t fn = q->FunctionCode();
        auto show = [](QWidget* w, bool on) {
            // Inside a QFormLayout the whole row, label included, is hidden. Elsewhere only the
            // widget is hidden, as with the check boxes.
            if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout()))
                form->setRowVisible(w, on);
            else
                w->setVisible(on);
        };
        show(cbFormat, fn != 15 && fn != 16);
        // Rows follow the Modbus code. Code 16 shows the var type and the value count and hides
        // the format; code 5 hides the var type and the value count.
        show(cbVarType, fn == 3 || fn == 4 || fn == 6 || fn == 16);
        show(spinNumVars, fn != 5 && fn != 6);
        cbWordSwap->setVisible(q->Is32Bit());
        show(edWriteValue, !q->IsRead());
    }
    filling_ = false;
    const bool object = first.Obj != nullptr;
    btnDuplicate->setEnabled(object);
    btnDelete->setEnabled(object);
    bool up = false, down = false;
    // Up and Down need exactly one selected object, and depend on its position under its root.
    if (sel.size() == 1 && object) {
        QTreeWidgetItem* item = Tree->selectedItems().front();
        QTreeWidgetItem* parent = item->parent();
        up = parent && parent->indexOfChild(item) > 0;
        down = parent && parent->indexOfChild(item) < parent->childCount() - 1;
    }
    btnUp->setEnabled(up);
    btnDown->setEnabled(down);
    btnConnectPreset->setEnabled(lists_ && lists_->Devices.Count() > 0);
    btnPatchPreset->setEnabled(lists_ && lists_->Presets.Count() > 0);
    // The preset pickers appear only for sequence requests, the only nodes that have both a
    // request and a device.
    btnConnectPreset->setVisible(q && d);
    btnPatchPreset->setVisible(q && d);
}

void TModbusRequestListDlg::NewObject()
{
    if (!lists_)
        return;
    const std::vector<TNode> sel = Selection();
    // The kind of the last selected node picks the list. With nothing selected, or a sequence node
    // selected, a new request is added.
    const TNodeKind kind = sel.empty() ? nkSequenceRoot : sel.back().Kind;
    void* made = nullptr;
    switch (kind) {
    case nkPresetRoot: case nkPreset:
        made = lists_->Presets.AddPreset();
        break;
    case nkDeviceRoot: case nkDevice:
        made = lists_->Devices.AddDevice();
        break;
    default:
        made = lists_->Sequence.AddRequest();
        break;
    }
    ListTree();
    Select(made);
}

void TModbusRequestListDlg::DuplicateObject()
{
    if (!lists_)
        return;
    void* made = nullptr;
    const std::vector<TNode> sel = Selection();
    // The selection is walked from the back and each copy is appended to its own list. made ends
    // as the copy of the first selected node, and only that copy is selected afterwards.
    for (auto n = sel.rbegin(); n != sel.rend(); ++n) {
        if (n->Kind == nkDevice) {
            auto* src = static_cast<TModbusConnectData*>(n->Obj);
            TModbusConnectData* d = lists_->Devices.AddDevice();
            d->CopyFrom(*src);
            d->Name = DuplicateModbusName(src->Name);
            made = d;
        } else if (n->Kind == nkPreset || n->Kind == nkRequest) {
            auto* src = static_cast<TModbusRequest*>(n->Obj);
            TModbusRequest* q = n->Kind == nkPreset ? lists_->Presets.AddPreset() : lists_->Sequence.AddRequest();
            q->CopyFrom(*src);
            q->Name = DuplicateModbusName(src->Name);
            made = q;
        }
    }
    ListTree();
    if (made)
        Select(made);
}

void TModbusRequestListDlg::DeleteObject(bool ask)
{
    if (!lists_)
        return;
    const std::vector<TNode> sel = Selection();
    // Each object is confirmed on its own, and "No" skips only that one. Roots are skipped without
    // asking.
    for (auto n = sel.rbegin(); n != sel.rend(); ++n) {
        std::string name;
        if (n->Kind == nkDevice)
            name = static_cast<TModbusConnectData*>(n->Obj)->Name;
        else if (n->Kind == nkPreset || n->Kind == nkRequest)
            name = static_cast<TModbusRequest*>(n->Obj)->Name;
        else
            continue;
        if (ask) {
            const bool de = German();
            const std::string text = de ? "\"" + name + "\" löschen?" : "DELETE \"" + name + "\"?";
            if (MessageBox(text, de ? "Löschen besatätigen" : "Confirm DELETE", MB_YESNO, MB_ICONQUESTION) != IDYES)
                continue;
        }
        if (n->Kind == nkDevice) {
            auto& items = lists_->Devices.Items;
            items.erase(std::remove_if(items.begin(), items.end(), [&](auto& x) { return x.get() == n->Obj; }),
                        items.end());
        } else {
            auto& items = ListOf(n->Kind)->Items;
            items.erase(std::remove_if(items.begin(), items.end(), [&](auto& x) { return x.get() == n->Obj; }),
                        items.end());
        }
    }
    // With the selection cleared, ListTree selects the sequence root.
    Tree->clearSelection();
    ListTree();
}

void TModbusRequestListDlg::MoveObject(int by)
{
    const std::vector<TNode> sel = Selection();
    if (!lists_ || sel.size() != 1)
        return;
    const TNode n = sel.front();
    auto move = [&](auto& items) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == n.Obj) {
                // by is -1 for up and +1 for down. At either end the index leaves the range and
                // nothing is swapped, so index 0 with -1 stays put.
                const long j = long(i) + by;
                if (j >= 0 && j < long(items.size()))
                    std::swap(items[i], items[size_t(j)]);
                return;
            }
    };
    if (n.Kind == nkDevice)
        move(lists_->Devices.Items);
    else if (TModbusRequestList* l = ListOf(n.Kind); l && (n.Kind == nkPreset || n.Kind == nkRequest))
        move(l->Items);
    ListTree();
}

bool TModbusRequestListDlg::CanDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const
{
    const TNode d = NodeOf(dragged), t = NodeOf(target);
    // Drops onto empty space or onto the dragged node itself are refused. Below, a drop onto a
    // device root refuses everything.
    if (!d.Obj || !target || d.Obj == t.Obj)
        return false;
    switch (t.Kind) {
    case nkSequenceRoot:
        return d.Kind == nkDevice || d.Kind == nkPreset;
    case nkPresetRoot:
        return d.Kind == nkRequest || d.Kind == nkPreset;
    case nkPreset:
        return d.Kind != nkDevice;
    case nkDevice:
        return d.Kind == nkDevice;
    case nkRequest:
        return true;
    default:
        return false;
    }
}

void TModbusRequestListDlg::Drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!lists_ || !CanDrop(dragged, target))
        return;
    const TNode d = NodeOf(dragged), t = NodeOf(target);
    auto index = [](auto& items, const void* obj) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == obj)
                return i;
        return items.size();
    };
    const void* select = d.Obj;
    // A request or preset dropped on the preset root is appended as a new preset.
    if (t.Kind == nkPresetRoot) {
        TPreset* p = lists_->Presets.AddPreset();
        p->CopyFrom(*static_cast<TModbusRequest*>(d.Obj));
        select = p;
    } else if (t.Kind == nkSequenceRoot && d.Kind == nkDevice) {
        // A device dropped on the sequence root is copied into every request of the sequence.
        for (auto& q : lists_->Sequence.Items)
            q->Device.CopyFrom(*static_cast<TModbusConnectData*>(d.Obj));
    } else if (t.Kind == nkSequenceRoot) {
        TModbusRequest* q = lists_->Sequence.AddRequest();
        q->CopyFrom(*static_cast<TModbusRequest*>(d.Obj));
        select = q;
    } else if (d.Kind == t.Kind) {
        auto swap = [&](auto& items) {
            const size_t a = index(items, d.Obj), b = index(items, t.Obj);
            if (a < items.size() && b < items.size())
                std::swap(items[a], items[b]);
        };
        if (d.Kind == nkDevice)
            swap(lists_->Devices.Items);
        else
            swap(ListOf(d.Kind)->Items);
    } else if (d.Kind == nkPreset && t.Kind == nkRequest) {
        auto q = std::make_unique<TModbusRequest>();
        auto* target = static_cast<TModbusRequest*>(t.Obj);
        // The new request first takes the target's device and then the preset's settings. It is
        // inserted before the target, or at the end if the target is not found.
        q->Device.CopyFrom(target->Device);
        q->CopyFrom(*static_cast<TModbusRequest*>(d.Obj));
        select = q.get();
        auto& items = lists_->Sequence.Items;
        items.insert(items.begin() + std::ptrdiff_t(index(items, t.Obj)), std::move(q));
    } else if (d.Kind == nkRequest && t.Kind == nkPreset) {
        auto p = std::make_unique<TPreset>();
        p->CopyFrom(*static_cast<TModbusRequest*>(d.Obj));
        select = p.get();
        auto& items = lists_->Presets.Items;
        // A request dropped on a preset becomes a new preset, inserted before that preset.
        items.insert(items.begin() + std::ptrdiff_t(index(items, t.Obj)), std::move(p));
    } else if (d.Kind == nkDevice && t.Kind == nkRequest) {
        static_cast<TModbusRequest*>(t.Obj)->Device.CopyFrom(*static_cast<TModbusConnectData*>(d.Obj));
        select = t.Obj;
    }
    ListTree();
    Select(select);
}

void TModbusRequestListDlg::Renamed(QTreeWidgetItem* item, int)
{
    const TNode n = NodeOf(item);
    if (!n.Obj)
        return;
    const std::string text = item->text(0).toStdString();
    if (n.Kind == nkDevice)
        static_cast<TModbusConnectData*>(n.Obj)->Name = text;
    else
        static_cast<TModbusRequest*>(n.Obj)->Name = text;
    ShowObject();
}

void TModbusRequestListDlg::PickDevice()
{
    if (!lists_)
        return;
    QMenu menu(this);
    for (auto& d : lists_->Devices.Items) {
        TModbusConnectData* src = d.get();
        menu.addAction(Q(d->Name), this, [this, src] {
            // The chosen device is copied into every selected sequence request; selected presets
            // are skipped.
            for (TModbusRequest* q : SelectedRequests())
                if (!q->IsPreset())
                    q->Device.CopyFrom(*src);
            ShowObject();
        });
    }
    menu.exec(btnConnectPreset->mapToGlobal(QPoint(0, btnConnectPreset->height())));
}

void TModbusRequestListDlg::PickPreset()
{
    if (!lists_)
        return;
    QMenu menu(this);
    for (auto& p : lists_->Presets.Items) {
        TModbusRequest* src = p.get();
        menu.addAction(Q(p->Name), this, [this, src] {
            // The chosen preset is copied over every selected request or preset. The tree is
            // rebuilt because names may have changed.
            for (TModbusRequest* q : SelectedRequests())
                q->CopyFrom(*src);
            ListTree();
        });
    }
    menu.exec(btnPatchPreset->mapToGlobal(QPoint(0, btnPatchPreset->height())));
}

bool TModbusRequestListDlg::SaveLists(const std::string& path)
{
    if (!lists_)
        return false;
    try {
        SaveModbusFile(path, *lists_);
        return true;
    } catch (const std::exception& e) {
        HwWarning(windowTitle().toStdString(), path + ": " + e.what());
        return false;
    }
}

bool TModbusRequestListDlg::LoadLists(const std::string& path, bool append)
{
    if (!lists_)
        return false;
    bool ok = true;
    try {
        LoadModbusFile(path, *lists_, append);
    } catch (const std::exception& e) {
        HwWarning(windowTitle().toStdString(), path + ": " + e.what());
        ok = false;
    }
    // The tree is rebuilt whether or not loading threw.
    ListTree();
    return ok;
}

void TModbusRequestListDlg::TestSequence()
{
    if (!lists_)
        return;
    TDlgModbusTest test(lists_->Sequence, this);
    DlgRunModal(test);
}

void TModbusRequestListDlg::ShowHelp()
{
    const std::string pdf = IncludeTrailingPathDelimiter(ProgramFolder()) + "ModbusClient.pdf";
    HwOpenUrl(QUrl::fromLocalFile(Q(pdf)).toString().toStdString());
}

// ---- test window ----

TDlgModbusTest::TDlgModbusTest(TModbusRequestList& sequence, QWidget* parent) : QDialog(parent), sequence_(sequence)
{
    setObjectName("DlgModbusTest");
    setWindowTitle("Modbus Test");
    auto* l = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setStyleSheet("color: yellow; background-color: olive");
    l->addWidget(Memo, 1);
    auto* row = new QHBoxLayout;
    const bool de = German();
    AgainBtn = new QPushButton(de ? "&Nochmal" : "&TRY AGAIN", this);
    CloseBtn = new QPushButton(de ? "&Schliessen" : "&Close", this);
    row->addStretch(1);
    row->addWidget(AgainBtn);
    row->addWidget(CloseBtn);
    l->addLayout(row);
    resize(520, 360);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AgainBtn, &QPushButton::clicked, this, [this] { ModbusTestRun(); });
}

void TDlgModbusTest::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // One second after the window appears, the test starts on its own through the Again button.
    QTimer::singleShot(1000, this, [this] { AgainBtn->click(); });
}

void TDlgModbusTest::ModbusTestRun()
{
    const bool de = German();
    auto line = [this](const std::string& s) {
        Memo->appendPlainText(Q(s));
        // processEvents after each line shows the output while requests are still running.
        QApplication::processEvents();
    };
    // Again stays disabled during a run, so processEvents cannot start a second run inside the
    // first.
    AgainBtn->setEnabled(false);
    Memo->clear();
    line("");
    line(std::to_string(sequence_.Count()) + (de ? " Abfrage(n) in Ablaufsequenz..." : " request(s) in sequence..."));
    line("");
    for (size_t i = 0; i < sequence_.Count(); ++i) {
        TModbusRequest& q = *sequence_[i];
        // The current write value is cleared before each request runs.
        q.CurrentWriteValue.clear();
        const std::string result = q.Execute();
        line(std::to_string(i + 1) + ". " + q.Name + ": \"" + result + "\"");
        // Each request's device is disconnected after its run, so each request connects for
        // itself.
        q.Device.Disconnect();
    }
    line("");
    line(de ? "Fertig." : "Done.");
    AgainBtn->setEnabled(true);
}

// An empty caption gives "Modbus Client". Edits go straight into lists, so the result only tells
// OK from Cancel; Cancel does not undo them.
bool EditModbusLists(TModbusLists& lists, QWidget* parent, const std::string& caption)
{
    TModbusRequestListDlg dlg(parent);
    dlg.setWindowTitle(Q(caption.empty() ? std::string("Modbus Client") : caption));
    dlg.SetLists(&lists);
    return DlgRunModal(dlg) == QDialog::Accepted;
}

} // namespace vk
