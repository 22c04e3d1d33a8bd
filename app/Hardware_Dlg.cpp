/*
 * Lists and edits the connection settings found in the sections of an INI file. LoadConnections
 * turns each section into one row per kKeys entry it holds and keeps the rows in Grid. FillList
 * mirrors Grid one-to-one, in the same order, as the items of NewGrid, so a tree row index is also
 * a Grid index. Selection changes set CurrentRow and the change button; Change edits the selected
 * rows in a TDefault_Dlg, with a choice list or a text field, and refreshes the list.
 * SaveConnections writes the values back into existing keys.
 */
#include "app/Hardware_Dlg.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "comm/IO_MIDI.h"
#include "core/ui/Default_Dlg.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/usb/JoystickDevice.h"
#include "platform/IniFile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <cstdio>

namespace vk {

namespace {

constexpr int kHelpContext = 5600;

// Keys in the order a section is examined, and the kind each one shows.
struct TConnectionKey {
    const char* Key;
    const char* Kind;
};
// A section's rows appear in this order. Several keys can share one kind: Device and DeviceIndex
// both show as ID and are both edited as four hex digits.
constexpr TConnectionKey kKeys[] = {
    {"Basisadresse", "PORT"}, {"COM", "COM"},           {"LPT", "LPT"},
    {"Device", "ID"},         {"SerialNo", "SERIALNO"}, {"DeviceIndex", "ID"},
    {"Joystick#", "JOYST"},   {"MIDIIN", "MIDI IN"},    {"MIDIOUT", "MIDI OUT"},
    {"ADDRESS", "ADDRESS"},
};

// COM numbers reach 100, so the list does too.
constexpr int kComCount = 100;
constexpr int kLptCount = 3;

// Text stoi cannot read (empty, letters, out of int range) gives 0; stoi reads a leading number,
// so "12abc" gives 12.
int NumberOf(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Four upper-case hex digits, zero-padded: 888 gives "0378".
std::string Hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

std::vector<std::string> MidiDevices(bool input)
{
    return input ? MidiInputDevices() : MidiOutputDevices();
}

// A list editor's items and the value each one writes.
struct TChoices {
    TStringList Items;
    std::vector<int> Values;
    int Width = 120;
};

// COM and LPT lists start with "Kein" at value 0, followed by the numbered ports, so COM7 sits at
// index 7 with value 7. Joystick lists keep "Kein" first as well.
TChoices ChoicesFor(const std::string& kind)
{
    TChoices c;
    c.Items.push_back(Translate("Kein"));
    c.Values.push_back(0);
    if (kind == "COM" || kind == "LPT") {
        const int n = kind == "COM" ? kComCount : kLptCount;
        for (int i = 1; i <= n; ++i) {
            c.Items.push_back(kind + std::to_string(i));
            c.Values.push_back(i);
        }
    } else if (kind == "JOYST") {
        // Only controllers that can be read now are offered; each keeps its
        // own number, so a missing one does not shift the others.
        TJoystickBackend& joy = JoystickBackend();
        const int count = joy.DeviceCount();
        for (int i = 0; i < count; ++i) {
            TJoystickState st;
            if (joy.Read(i, st)) {
                c.Items.push_back("Joystick #" + std::to_string(i + 1));
                c.Values.push_back(i + 1);
            }
        }
        c.Width = 200;
    } else {
        RefreshMidiDeviceLists();
        // MIDI lists drop "Kein". Device numbers start at 0, so an item's value equals its index
        // in the same device list FillList uses to name devices.
        c.Items.clear();
        c.Values.clear();
        int i = 0;
        for (const std::string& name : MidiDevices(kind == "MIDI IN")) {
            c.Items.push_back(name);
            c.Values.push_back(i++);
        }
        c.Width = 200;
    }
    return c;
}

// Kinds edited from a choice list. PORT, ID, SERIALNO and ADDRESS are edited as text.
bool IsList(const std::string& kind)
{
    return kind == "COM" || kind == "LPT" || kind == "JOYST" || kind == "MIDI IN" || kind == "MIDI OUT";
}

} // namespace

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("Hardware_Dlg");
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* lay = new QVBoxLayout(this);
    NewGrid = new QTreeWidget(this);
    NewGrid->setObjectName("NewGrid");
    NewGrid->setColumnCount(4);
    NewGrid->setRootIsDecorated(false);
    NewGrid->setAlternatingRowColors(true);
    NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // There is no in-place editing: values change only through Change, which checks the kinds and
    // formats the text.
    NewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {90, 230, 70, 200};
    for (int i = 0; i < 4; ++i)
        NewGrid->header()->resizeSection(i, widths[i]);
    NewGrid->setMinimumSize(600, 300);
    lay->addWidget(NewGrid, 1);
    auto* buttons = new QHBoxLayout;
    ChangeBtn = new QPushButton(this);
    ChangeBtn->setObjectName("ChangeBtn");
    OK_Btn = new QPushButton("&OK", this);
    OK_Btn->setObjectName("OK_Btn");
    OK_Btn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(ChangeBtn);
    buttons->addStretch(1);
    buttons->addWidget(OK_Btn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    // Change reads 1 from a dialog as OK, and this dialog uses 1 for OK and 2 for Cancel.
    connect(OK_Btn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { Change(); });
    connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateChangeButton(); });
    connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { Change(); });
    TranslateCaptions();
    UpdateChangeButton();
}

void THardware_Dlg::TranslateCaptions()
{
    setWindowTitle("Hardware");
    NewGrid->setHeaderLabels({QString::fromStdString(ByLanguage("Bezeichnung", "Designation", "Désignation")),
                              QString::fromStdString(ByLanguage("Name", "Name", "Nom")),
                              QString::fromStdString(ByLanguage("Verbindung", "Connection", "Connexion")),
                              QString::fromStdString(ByLanguage("Wert", "Value", "Valeur"))});
    ChangeBtn->setText(QString::fromStdString(ByLanguage("&Ändern...", "&Modify...", "&Modifier...")));
    CancelBtn->setText(QString::fromStdString(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")));
}

bool THardware_Dlg::event(QEvent* e)
{
    // The title bar's help button opens the help page for kHelpContext at once instead of entering
    // click-for-help mode.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpContext(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

void THardware_Dlg::LoadConnections(const std::string& file)
{
    Grid.clear();
    TIniFile ini(file);
    const std::vector<std::string> sections = ini.ReadSections();
    // An empty file, or one without sections, gets one placeholder row. Its empty Key keeps it
    // from being changed or saved.
    if (sections.empty()) {
        Grid.push_back({"-",
                        ByLanguage("Projekt verwendet keine Hardware", "No hardware devices in project",
                                   "Aucun module matériel dans le projet"),
                        "-", "-", ""});
    }
    for (const std::string& section : sections) {
        const std::string name = ini.ReadString(section, "Name", "");
        for (const TConnectionKey& k : kKeys) {
            if (ini.ValueExists(section, k.Key))
                Grid.push_back({section, name, k.Kind, ini.ReadString(section, k.Key, ""), k.Key});
        }
    }
    // The old row index may not exist in the new Grid.
    CurrentRow = -1;
    FillList();
    UpdateChangeButton();
}

void THardware_Dlg::FillList()
{
    // Selection is kept by row index across clear(). This works because Grid's rows keep their
    // order; only their values change.
    const std::vector<int> selected = SelectedRows();
    NewGrid->clear();
    std::vector<std::string> midiIn, midiOut;
    const bool anyMidi = std::any_of(Grid.begin(), Grid.end(), [](const TConnectionRow& r) {
        return r.Kind == "MIDI IN" || r.Kind == "MIDI OUT";
    });
    // Device lists are refreshed only when a MIDI row exists.
    if (anyMidi) {
        RefreshMidiDeviceLists();
        midiIn = MidiDevices(true);
        midiOut = MidiDevices(false);
    }
    for (const TConnectionRow& row : Grid) {
        std::string shown = row.Value;
        if (row.Kind == "MIDI IN" || row.Kind == "MIDI OUT") {
            const auto& list = row.Kind == "MIDI IN" ? midiIn : midiOut;
            // A stored number is shown as the device at that index: "1" with devices A and B shows
            // B. A number past the list is shown as stored. Text NumberOf cannot read counts as 0
            // and shows the first device.
            const int n = NumberOf(row.Value);
            if (n >= 0 && size_t(n) < list.size())
                shown = list[size_t(n)];
        }
        auto* item = new QTreeWidgetItem(NewGrid, {QString::fromStdString(row.Designation),
                                                   QString::fromStdString(row.Name),
                                                   QString::fromStdString(row.Kind), QString::fromStdString(shown)});
        (void)item;
    }
    for (int r : selected)
        if (r < NewGrid->topLevelItemCount())
            NewGrid->topLevelItem(r)->setSelected(true);
}

std::vector<int> THardware_Dlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
        if (NewGrid->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void THardware_Dlg::UpdateChangeButton()
{
    ChangeBtn->setEnabled(false);
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // CurrentRow follows the first selected row; Change edits from that row's value and kind.
    CurrentRow = rows.front();
    const TConnectionRow& current = Grid[size_t(CurrentRow)];
    if (current.Key.empty())
        return; // the "no hardware" row
    // Mixed kinds cannot share one value, such as a COM number written into a PORT address.
    for (int r : rows)
        if (Grid[size_t(r)].Kind != current.Kind)
            return;
    ChangeBtn->setEnabled(true);
}

int THardware_Dlg::Change()
{
    // A double-click also calls Change, so the button state is checked again here.
    if (!ChangeBtn->isEnabled() || CurrentRow < 0 || size_t(CurrentRow) >= Grid.size())
        return 0;
    const std::vector<int> rows = SelectedRows();
    const TConnectionRow& current = Grid[size_t(CurrentRow)];
    const std::string kind = current.Kind;
    // A dialog of its own, freed on return: the shared property dialog would
    // stay behind as a hidden window under this caption.
    TDefault_Dlg dlg(this);
    // One row shows its component's name as the caption; several rows show their shared kind.
    dlg.SetCaption(rows.size() == 1 ? current.Name : kind);
    dlg.HelpContext = 0;
    std::string text = current.Value;
    int index = 0;
    TChoices choices;
    if (IsList(kind)) {
        choices = ChoicesFor(kind);
        const int number = NumberOf(current.Value);
        const auto at = std::find(choices.Values.begin(), choices.Values.end(), number);
        // The stored value is looked up among the choices: COM "7" gives index 7 because "Kein"
        // takes index 0, and a value not offered gives -1.
        index = at == choices.Values.end() ? -1 : int(at - choices.Values.begin());
        dlg.PropScrollbox->AddCombo(kind, index, choices.Items, choices.Width);
    } else {
        // Port addresses and ids take at most four characters; other texts take fifteen.
        const int maxLength = kind == "PORT" || kind == "ID" ? 4 : 15;
        dlg.PropScrollbox->AddEdit(kind, text, maxLength, 120);
    }
    if (dlg.ShowModal() != 1)
        return 0;
    std::string value;
    if (IsList(kind)) {
        if (index < 0 || size_t(index) >= choices.Values.size())
            return 0; // nothing chosen: the rows keep their values
        value = std::to_string(choices.Values[size_t(index)]);
    } else if (kind == "PORT" || kind == "ID") {
        // The text goes through HexToWord and then Hex4, so every port or id value is written as
        // four upper-case hex digits.
        value = Hex4(HexToWord(text));
    } else {
        // Only the first line is kept: "5\r\nx" becomes "5".
        value = text.substr(0, text.find_first_of("\r\n"));
    }
    // Every selected row gets the value; UpdateChangeButton has made sure they share one kind.
    for (int r : rows)
        Grid[size_t(r)].Value = value;
    FillList();
    UpdateChangeButton();
    return 1;
}

bool THardware_Dlg::SaveConnections(const std::string& file)
{
    TIniFile ini(file);
    // Each row writes only the key it was read from: a section with two
    // connection keys keeps both values.
    for (const TConnectionRow& row : Grid) {
        // The check is made against the file opened here, so a key that has left the file since
        // loading is not written back.
        if (!row.Key.empty() && ini.ValueExists(row.Designation, row.Key))
            ini.WriteString(row.Designation, row.Key, row.Value);
    }
    // Changes reach the disk only in UpdateFile. An exception from it is returned as false, and
    // the caller decides what to show.
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace vk
