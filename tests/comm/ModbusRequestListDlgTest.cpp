// The request-list editor on lists it edits in place.
#include "comm/DLG_ModbusRequestList.h"
#include "core/Translation.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vk;

namespace {

struct Editor {
    Editor()
    {
        SetUiLanguage(LangEnglish);
        // The dialog edits lists in place; lists is declared before dlg, so it outlives the dialog
        // that points to it.
        dlg.SetLists(&lists);
    }
    // German is restored rather than the language in force before, since the other tests here
    // start from German.
    ~Editor() { SetUiLanguage(LangGerman); }
    void SelectRoot(TModbusRequestListDlg::TNodeKind k)
    {
        // NewObject acts on the selection, so only the root of the wanted kind is left selected.
        dlg.Tree->clearSelection();
        dlg.Root(k)->setSelected(true);
    }
    void Rename(const char* name)
    {
        dlg.edRequestName->setText(name);
        // QLineEdit::setText does not emit textEdited, so it is emitted by hand to run the
        // dialog's handler as a user edit would.
        emit dlg.edRequestName->textEdited(name);
    }
    TModbusLists lists;
    TModbusRequestListDlg dlg;
};

} // namespace

// Every caption and hint of the editor in the UI language: German and
// English have their own, French keeps the form's texts.
TEST(ModbusRequestListDlg, CaptionsAndHintsFollowTheLanguage)
{
    struct Texts {
        int language;
        std::vector<std::string> labels;   // device name ... pause, in the order below
        std::vector<std::string> checks;   // 1-based, swap bytes, swap words, checksum
        std::string cancel, presets, pickDevice, duplicateHint, testHint, devicesRoot;
    };
    const Texts cases[] = {
        {LangGerman,
         {"Gerätename:", "Auf Verbindung warten:", "Name der Abfrage:", "Funktion:", "Variablentyp:",
          "Registeradresse:", "Anzahl der Variablen:", "Vorgabe (Schreiben):", "Ausgabeformat:",
          "Auf Antwort warten:", "Nach Abfrage pausieren:"},
         {"1-basiert", "BYTES tauschen", "WORDS tauschen", "Prüfsumme"},
         "&Abbrechen", "Auswahl...", "Gerät wählen...", "Duplizieren", "Ablaufsequenz testen", "Vordefinierte GERÄTE"},
        {LangEnglish,
         {"Device Name:", "Connect Timeout:", "Request Name:", "Function:", "Var.Type:", "Register Address:",
          "Number of Vars:", "Default Write Value:", "Output Format:", "Response Timeout:", "Pause after Request:"},
         {"1-based", "Swap BYTES", "Swap WORDS", "Checksum"},
         "&Cancel", "Presets...", "Pick device...", "Dublicate", "Test Sequence", "DEVICE PRESETS"},
        {LangFrench,
         {"Device Name:", "Connect Timeout:", "Request Name:", "Modbus Function:", "Var Type", "Register Address:",
          "Num. Vars:", "Default Write Value:", "Response Format:", "Response Timeout:", "Pause after Request:"},
         {"1-based", "Swap Bytes", "Swap Words", "Checksum"},
         "&Cancel", "Presets...", "", "", "", "DEVICE PRESETS"},
    };
    // Each language gets a new dialog and new lists, built after SetUiLanguage, so no caption is
    // carried over from the case before.
    for (const Texts& c : cases) {
        SCOPED_TRACE(c.language);
        SetUiLanguage(c.language);
        TModbusLists lists;
        TModbusRequestListDlg dlg;
        dlg.SetLists(&lists);
        // ListTree builds the tree roots that Root looks up below.
        dlg.ListTree();
        const QLabel* labels[] = {dlg.lbDeviceName, dlg.lbConnectTimeout, dlg.lbRequestName, dlg.lbFunction,
                                  dlg.lbVarType,    dlg.lbStartRegister,  dlg.lbNumVars,     dlg.lbWriteValue,
                                  dlg.lbFormat,     dlg.lbTimeout,        dlg.lbPause};
        // The labels array and the expected texts must match one to one, or the loop below would
        // compare the wrong pairs.
        ASSERT_EQ(std::size(labels), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(labels[i]->text().toStdString(), c.labels[i]);
        const QCheckBox* checks[] = {dlg.cbAddrOffset, dlg.cbByteSwap, dlg.cbWordSwap, dlg.cbChecksum};
        for (size_t i = 0; i < c.checks.size(); ++i)
            EXPECT_EQ(checks[i]->text().toStdString(), c.checks[i]);
        EXPECT_EQ(dlg.CancelBtn->text().toStdString(), c.cancel);
        EXPECT_EQ(dlg.btnConnectPreset->text().toStdString(), c.presets);
        EXPECT_EQ(dlg.btnPatchPreset->text().toStdString(), c.presets);
        EXPECT_EQ(dlg.btnConnectPreset->toolTip().toStdString(), c.pickDevice);
        EXPECT_EQ(dlg.btnDuplicate->toolTip().toStdString(), c.duplicateHint);
        EXPECT_EQ(dlg.btnTest->toolTip().toStdString(), c.testHint);
        ASSERT_NE(dlg.Root(TModbusRequestListDlg::nkDeviceRoot), nullptr);
        EXPECT_EQ(dlg.Root(TModbusRequestListDlg::nkDeviceRoot)->text(0).toStdString(), c.devicesRoot);
    }
    // Puts back the language that Editor and the other tests expect.
    SetUiLanguage(LangGerman);
}

TEST(ModbusRequestListDlg, NewDuplicateAndPinIds)
{
    Editor e;
    // With the sequence root selected, NewObject adds a request.
    e.SelectRoot(TModbusRequestListDlg::nkSequenceRoot);
    e.dlg.NewObject();
    ASSERT_EQ(e.lists.Sequence.Count(), 1u);
    e.Rename("Pump");
    EXPECT_EQ(e.lists.Sequence[0]->Name, "Pump");
    EXPECT_EQ(e.dlg.Root(TModbusRequestListDlg::nkSequenceRoot)->child(0)->text(0), "Pump");
    e.dlg.DuplicateObject();
    ASSERT_EQ(e.lists.Sequence.Count(), 2u);
    // A copy is named after its source with " (Copy)" and is placed after it.
    EXPECT_EQ(e.lists.Sequence[1]->Name, "Pump (Copy)");
    e.dlg.DuplicateObject(); // the copy is selected now
    ASSERT_EQ(e.lists.Sequence.Count(), 3u);
    // Copying the copy gives "Pump (Copy)" again, so the suffix is not repeated.
    EXPECT_EQ(e.lists.Sequence[2]->Name, "Pump (Copy)");

    // read, write, read
    e.dlg.Select(e.lists.Sequence[1]);
    // Index 5 makes the middle request a write. ListTree then numbers reads and writes separately
    // in sequence order, so the reads are $R1 and $R2 around $W1.
    e.dlg.cbRequestFunction->setCurrentIndex(5);
    e.dlg.ListTree();
    EXPECT_EQ(e.lists.Sequence[0]->PinId, "$R1");
    EXPECT_EQ(e.lists.Sequence[1]->PinId, "$W1");
    EXPECT_EQ(e.lists.Sequence[2]->PinId, "$R2");

    e.SelectRoot(TModbusRequestListDlg::nkDeviceRoot);
    e.dlg.NewObject();
    EXPECT_EQ(e.lists.Devices.Count(), 1u);
    e.SelectRoot(TModbusRequestListDlg::nkPresetRoot);
    e.dlg.NewObject();
    ASSERT_EQ(e.lists.Presets.Count(), 1u);
    EXPECT_TRUE(e.lists.Presets[0]->IsPreset());

    e.dlg.Select(e.lists.Sequence[2]);
    // Moves the last request up one place. At index 1 it still carries $R2, since it is the second
    // read.
    e.dlg.MoveObject(-1);
    EXPECT_EQ(e.lists.Sequence[1]->PinId, "$R2");
    // The false argument deletes without asking; the damaged-file test shows that true asks first.
    e.dlg.DeleteObject(false);
    EXPECT_EQ(e.lists.Sequence.Count(), 2u);
}

TEST(ModbusRequestListDlg, FunctionChangeAndNumberFields)
{
    Editor e;
    TModbusRequest* q = e.lists.Sequence.AddRequest();
    q->FunctionIndex = 2;
    q->DataType = 2;
    q->NumValues = 5;
    q->Format = 4;
    e.dlg.ListTree();
    e.dlg.Select(q);
    e.dlg.cbRequestFunction->setCurrentIndex(4); // WRITE SINGLE COIL (05)
    EXPECT_EQ(q->FunctionIndex, 4);
    // A single-coil write forces one value, and DataType and Format are reset: 5 becomes 1, 2
    // becomes 0 and 4 becomes 1.
    EXPECT_EQ(q->NumValues, 1);
    EXPECT_EQ(q->DataType, 0);
    EXPECT_EQ(q->Format, 1);
    // A number is taken as it stands; text that is not a number, and a negative number, both set
    // Pause to 0.
    for (const auto& [text, value] : std::vector<std::pair<const char*, int>>{{"17", 17}, {"x1", 0}, {"-4", 0}}) {
        e.dlg.edPause->setText(text);
        emit e.dlg.edPause->textEdited(text);
        EXPECT_EQ(q->Pause, value) << text;
    }
    // With 1-based set, address 0 becomes 1.
    e.dlg.edStartRegister->setText("0");
    emit e.dlg.edStartRegister->textEdited("0");
    EXPECT_EQ(q->StartAddress, 1);
    // The device panel edits the request's device.
    e.dlg.cbConnectType->setCurrentIndex(2);
    EXPECT_EQ(q->Device.Kind, kModbusAscii);
}

TEST(ModbusRequestListDlg, MultiEditAndFiles)
{
    Editor e;
    TModbusRequest* a = e.lists.Sequence.AddRequest();
    TModbusRequest* b = e.lists.Sequence.AddRequest();
    e.lists.Devices.AddDevice();
    e.dlg.ListTree();
    auto* seq = e.dlg.Root(TModbusRequestListDlg::nkSequenceRoot);
    e.dlg.Tree->clearSelection();
    seq->child(0)->setSelected(true);
    seq->child(1)->setSelected(true);
    // Two selected requests show the multi-edit label, and the fields then apply to each of them.
    EXPECT_TRUE(e.dlg.LabelMultiEdit->isVisibleTo(&e.dlg));
    e.dlg.edUnitID->setText("9");
    emit e.dlg.edUnitID->textEdited("9");
    EXPECT_EQ(a->UnitId, 9);
    EXPECT_EQ(b->UnitId, 9);
    // Adding a device to the selection mixes kinds, which hides the label.
    e.dlg.Root(TModbusRequestListDlg::nkDeviceRoot)->child(0)->setSelected(true);
    EXPECT_FALSE(e.dlg.LabelMultiEdit->isVisibleTo(&e.dlg));

    QTemporaryDir dir;
    const std::string path = (dir.path() + "/x.mbdef").toStdString();
    ASSERT_TRUE(e.dlg.SaveLists(path));
    // Loading with true appends. Two loads of 2 requests and 1 device give 2+2+2 = 6 requests and
    // 1+1+1 = 3 devices.
    ASSERT_TRUE(e.dlg.LoadLists(path, true));
    ASSERT_TRUE(e.dlg.LoadLists(path, true));
    EXPECT_EQ(e.lists.Sequence.Count(), 6u);
    EXPECT_EQ(e.lists.Devices.Count(), 3u);
    // Loading with false replaces the lists, leaving the 2 saved requests, and the tree is rebuilt
    // to match.
    ASSERT_TRUE(e.dlg.LoadLists(path, false));
    EXPECT_EQ(e.lists.Sequence.Count(), 2u);
    EXPECT_EQ(e.dlg.Root(TModbusRequestListDlg::nkSequenceRoot)->childCount(), 2);
}

TEST(ModbusRequestListDlg, ADamagedFileIsNamedAndLoadsNothing)
{
    Editor e;
    e.lists.Sequence.AddRequest()->Name = "Keep";
    e.dlg.ListTree();
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/x.mbdef").toStdString();
    ASSERT_TRUE(e.dlg.SaveLists(path));
    QFile f(QString::fromStdString(path));
    // Cutting off the last 5 bytes leaves a file that cannot be read whole.
    ASSERT_TRUE(f.resize(f.size() - 5));
    std::vector<MessageRequest> shown;
    // Catches the message box instead of showing it; returning IDOK closes it.
    SetMessageBoxHandler([&](const MessageRequest& r) { shown.push_back(r); return IDOK; });
    const bool loaded = e.dlg.LoadLists(path, false);
    SetMessageBoxHandler({});
    EXPECT_FALSE(loaded);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("x.mbdef"), std::string::npos);
    // The failed load leaves the lists as they were.
    ASSERT_EQ(e.lists.Sequence.Count(), 1u);
    EXPECT_EQ(e.lists.Sequence[0]->Name, "Keep");

    // Deleting asks first; No keeps the request.
    e.dlg.Select(e.lists.Sequence[0]);
    // IDNO answers the delete question with No.
    SetMessageBoxHandler([&](const MessageRequest& r) { shown.push_back(r); return IDNO; });
    e.dlg.DeleteObject(true);
    SetMessageBoxHandler({});
    EXPECT_EQ(e.lists.Sequence.Count(), 1u);
    EXPECT_EQ(shown.back().text, "DELETE \"Keep\"?");
    EXPECT_EQ(shown.back().caption, "Confirm DELETE");
}

TEST(ModbusRequestListDlg, DragAndDrop)
{
    Editor e;
    TModbusConnectData* dev = e.lists.Devices.AddDevice();
    dev->Host = "10.9.9.9";
    TPreset* preset = e.lists.Presets.AddPreset();
    preset->Name = "Tpl";
    preset->FunctionIndex = 3;
    TModbusRequest* a = e.lists.Sequence.AddRequest();
    a->Name = "A";
    a->Device.Host = "10.1.1.1";
    TModbusRequest* b = e.lists.Sequence.AddRequest();
    b->Name = "B";
    e.dlg.ListTree();
    auto node = [&](TModbusRequestListDlg::TNodeKind root, int i) { return e.dlg.Root(root)->child(i); };
    auto root = [&](TModbusRequestListDlg::TNodeKind k) { return e.dlg.Root(k); };
    using D = TModbusRequestListDlg;

    // Not allowed: a device onto a preset, a request onto a device or onto the sequence root.
    EXPECT_FALSE(e.dlg.CanDrop(node(D::nkDeviceRoot, 0), node(D::nkPresetRoot, 0)));
    EXPECT_FALSE(e.dlg.CanDrop(node(D::nkSequenceRoot, 0), node(D::nkDeviceRoot, 0)));
    EXPECT_FALSE(e.dlg.CanDrop(node(D::nkSequenceRoot, 0), root(D::nkSequenceRoot)));

    // A preset onto request B: a new request in B's place with B's device.
    b->Device.Host = "10.2.2.2";
    // The new request takes the preset's name and function but keeps B's device, and B moves to
    // index 2.
    e.dlg.Drop(node(D::nkPresetRoot, 0), node(D::nkSequenceRoot, 1));
    ASSERT_EQ(e.lists.Sequence.Count(), 3u);
    EXPECT_EQ(e.lists.Sequence[1]->Name, "Tpl");
    EXPECT_EQ(e.lists.Sequence[1]->FunctionIndex, 3);
    EXPECT_EQ(e.lists.Sequence[1]->Device.Host, "10.2.2.2");
    EXPECT_EQ(e.lists.Sequence[2]->Name, "B");
    // Request onto request: they change places.
    e.dlg.Drop(node(D::nkSequenceRoot, 0), node(D::nkSequenceRoot, 2));
    EXPECT_EQ(e.lists.Sequence[0]->Name, "B");
    EXPECT_EQ(e.lists.Sequence[2]->Name, "A");
    // A device onto the sequence root: into every request.
    e.dlg.Drop(node(D::nkDeviceRoot, 0), root(D::nkSequenceRoot));
    for (auto& q : e.lists.Sequence.Items)
        EXPECT_EQ(q->Device.Host, "10.9.9.9");
    // A request onto the presets root: a new preset.
    e.dlg.Drop(node(D::nkSequenceRoot, 0), root(D::nkPresetRoot));
    ASSERT_EQ(e.lists.Presets.Count(), 2u);
    EXPECT_EQ(e.lists.Presets[1]->Name, "B");
    EXPECT_TRUE(e.lists.Presets[1]->IsPreset());
}
