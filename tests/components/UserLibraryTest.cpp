// The user library component against real shared libraries: the example
// library of the interface and two made for these tests.
#include "components/BT_DLL.h"
#include "components/DLG_DLL.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/ComponentKit.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace vk;

namespace {

std::string builtLibrary(const std::string& name)
{
    return std::string(VK_BINARY_DIR) + "/userlib/" + name + ".so";
}

class UserLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(dir.path());
        SetUiLanguage(0);
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetProgramFolder({});
        SetUiLanguage(0);
        DialogHooks() = TDialogHooks{};
    }
    // A copy of a built library in the test's folder, under the given name.
    std::string copy(const std::string& name, const std::string& as)
    {
        const std::string target = dir.file(as);
        std::filesystem::copy_file(builtLibrary(name), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    static std::unique_ptr<TBTDLL> make(int number = 1)
    {
        auto c = MakeObject<TBTDLL>();
        c->SetNumber(number);
        return c;
    }
    // Saves a component and reads it into a fresh one.
    static std::unique_ptr<TBTDLL> reloaded(const TBTDLL& c, size_t* left = nullptr)
    {
        TStream s(test::saved(c), false);
        TReader r(s);
        auto copy = make(c.Number);
        copy->LoadFromStream(r, 46);
        if (left)
            *left = s.remaining();
        return copy;
    }
    static std::vector<std::string> names(const std::vector<std::unique_ptr<TBauteilPin>>& pins)
    {
        std::vector<std::string> out;
        for (const auto& p : pins)
            out.push_back(p->Name);
        return out;
    }
    static Extended user(const TBTDLL& c, int i) { return Ext80Get(c.ExtUser[size_t(i)]); }

    test::TempDir dir;
    std::vector<MessageRequest> boxes;
    int answer = IDYES;
};

} // namespace

TEST_F(UserLibrary, ExampleLibraryAddsCountsAndCapitalises)
{
    auto c = make();
    c->LoadUserDLL(copy("UserLibExample", "Example.so"));
    ASSERT_TRUE(c->LibraryLoaded());
    EXPECT_EQ(names(c->Inputs), (std::vector<std::string>{"A", "B", "$IN"}));
    // The base list runs bottom-up: channel 0 is the last output pin.
    EXPECT_EQ(names(c->Outputs), (std::vector<std::string>{"$UP", "STEPS", "SUM"}));

    test::Drive a(*c, 0), b(*c, 1);
    auto text = MakeObject<TIOBauteil>();
    text->SetOutputCount(1);
    text->Out(0).Name = "$";
    text->Out(0).Text = "mixed Case 1";
    c->In(2).Driver = &text->Out(0);
    a = 2;
    b = 3.5L;
    c->SimStart();
    for (int i = 0; i < 3; ++i)
        c->Calculate();
    EXPECT_EQ(c->Out(2).Value, 5.5L);
    EXPECT_EQ(c->Out(1).Value, 3.0L);
    EXPECT_EQ(c->Out(0).Text, "MIXED CASE 1");

    // A text longer than a buffer reaches the library cut to 1000 characters.
    text->Out(0).Text = std::string(1500, 'x');
    c->Calculate();
    EXPECT_EQ(c->Out(0).Text, std::string(1000, 'X'));

    // The step count lives in user value 0 and is saved with the project.
    EXPECT_EQ(user(*c, 0), 4.0L);
    size_t left = 1;
    auto copyOf = reloaded(*c, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(user(*copyOf, 0), 4.0L);
    EXPECT_EQ(names(copyOf->Outputs), names(c->Outputs));
}

TEST_F(UserLibrary, PlainAndCEntryPointsFollowTheirOrderAndArrays)
{
    auto c = make(7);
    Ext80Set(c->ExtUser[100], 42);
    c->LoadUserDLL(copy("UserLibBoth", "Both.so"));
    // NumInputsEx overrides NumInputs; GetInputName overrides InputName;
    // names are cut to 10 characters.
    EXPECT_EQ(names(c->Inputs), (std::vector<std::string>{"FIRSTINPUT", "$TXT"}));
    EXPECT_EQ(names(c->Outputs), (std::vector<std::string>{"BOTTOMOUTP", "MIDDLE", "TOP"}));
    // InitValues saw the value 100 held before the load.
    EXPECT_EQ(user(*c, 1), 42.0L);
    EXPECT_EQ(user(*c, 0), 7.0L);

    c->SimStart();
    c->Calculate();
    c->Calculate();
    // Calculate wrote 10, 20, 30; CCalculate ran after it and wins on the
    // channels it writes, and channel 2 shows the double array, which the
    // library never wrote.
    EXPECT_EQ(c->Out(2).Value, 6.0L);   // channel 0: unconnected input (5.0) + 1
    EXPECT_EQ(c->Out(1).Value, 7.0L);   // channel 1: user value 0
    EXPECT_EQ(c->Out(0).Value, 0.0L);   // channel 2
    EXPECT_EQ(user(*c, 2), 5.0L);       // the unconnected input
    EXPECT_EQ(user(*c, 3), 7.0L);       // value 100 is the component's number in a step
    EXPECT_EQ(user(*c, 4), 2.0L);       // C values come back to the extended ones

    // Counts may follow the user values.
    Ext80Set(c->ExtUser[9], 4);
    c->UpdatePinCounts();
    EXPECT_EQ(c->InputCount, 4);
}

TEST_F(UserLibrary, MissingEntryPointsAndUnusableFiles)
{
    auto c = make();
    c->LoadUserDLL(copy("UserLibPartial", "Partial.so"));
    ASSERT_TRUE(c->LibraryLoaded());
    // "_NumInputs" is found under its plain name; 200 channels are more than
    // the arrays hold.
    EXPECT_EQ(c->InputCount, kUserLibChannels);
    EXPECT_EQ(c->OutputCount, 1);
    c->SimStart();
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0.0L);

    const std::string garbage = dir.write("Broken.dll", "not a library");
    dir.write("Broken.so", "not a library");
    c->LoadUserDLL(garbage);
    EXPECT_FALSE(c->LibraryLoaded());
    EXPECT_EQ(c->InputCount, 0);
    EXPECT_EQ(c->OutputCount, 0);
    EXPECT_EQ(c->LibraryPath, garbage);
    c->Calculate();

    // A stored "NAME.dll" stands for "NAME.so", also for the stand-alone copy.
    std::vector<std::string> files;
    c->StandAloneFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{dir.file("Broken.so")}));
    EXPECT_EQ(UserLibraryFile("C:\\Prog\\My.DLL"), "C:/Prog/My.so");
}

TEST_F(UserLibrary, ExportListInEachLanguage)
{
    const std::string both = copy("UserLibBoth", "Both.so");
    const std::string partial = copy("UserLibPartial", "Partial.so");
    const std::string broken = dir.write("Broken.so", "not a library");
    const struct {
        int language;
        std::string path;
        const char* label;
        const char* list;
        bool configure;
    } cases[] = {
        {0, both, nullptr,
         "NumInputs = 1\nNumOutputs = 3\nNumInputsEx\nInputName\nGetInputName\nOutputName\nCalculate\n"
         "CCalculate\nConfigure",
         true},
        {1, partial, nullptr, "NumInputs = 200\nNumOutputs = 1", false},
        {0, broken, nullptr, "Keine Funktionen importiert.", false},
        {1, broken, nullptr, "No functions imported.", false},
        {2, broken, nullptr, "", false},
        {0, "", "Keine DLL-Datei geladen.", "Keine Funktionen importiert.", false},
        {1, "", "No DLL file loaded.", "No functions imported.", false},
        {2, "", "", "", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path + " in language " + std::to_string(k.language));
        SetUiLanguage(k.language);
        TDLLDlg dlg;
        dlg.Path = k.path;
        dlg.FormShow();
        EXPECT_EQ(dlg.Label1->text().toStdString(), k.label ? k.label : k.path);
        EXPECT_EQ(dlg.Memo1->toPlainText().toStdString(), k.list);
        EXPECT_EQ(dlg.DlgBtn->isEnabled(), k.configure);
        dlg.FormClose();
    }
}

TEST_F(UserLibrary, DialogConfiguresThenReloadsOnOK)
{
    auto c = make(3);
    const std::string both = copy("UserLibBoth", "Both.so");
    AgreeToUserLibrary(both);
    c->LoadUserDLL(both);
    const std::string partial = copy("UserLibPartial", "Partial.so");
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDLLDlg&>(d);
        dlg.DlgBtn->click();
        dlg.PickFile(partial);
        EXPECT_FALSE(dlg.DlgBtn->isEnabled());
        return 1;
    };
    EXPECT_EQ(c->EditProperties(), 1);
    // Configure wrote into the component's own values, with its number in 100.
    EXPECT_EQ(user(*c, 5), 1003.0L);
    EXPECT_EQ(c->LibraryPath, partial);
    EXPECT_EQ(c->InputCount, kUserLibChannels);
    EXPECT_TRUE(boxes.empty());   // the libraries were agreed to by choosing them

    // Cancel keeps everything.
    DialogHooks().RunModal = [&](QDialog& d) {
        static_cast<TDLLDlg&>(d).PickFile(both);
        return 2;
    };
    EXPECT_EQ(c->EditProperties(), 2);
    EXPECT_EQ(c->LibraryPath, partial);
}

TEST_F(UserLibrary, ProjectLibraryLoadsOnlyAfterTheUserAgrees)
{
    auto c = make();
    const std::string path = copy("UserLibBoth", "Both.so");
    c->LoadUserDLL(path);
    Ext80Set(c->ExtUser[0], 99);
    const test::Bytes record = test::saved(*c);
    const auto load = [&] {
        TStream s(record, false);
        TReader r(s);
        auto fresh = make();
        fresh->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        return fresh;
    };

    // Refused: nothing of the library runs, the path and values stay.
    answer = IDNO;
    auto refused = load();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(path), std::string::npos);
    EXPECT_EQ(boxes[0].buttons, MB_YESNO);
    EXPECT_EQ(boxes[0].defaultResult, IDNO);
    EXPECT_FALSE(refused->LibraryLoaded());
    // It keeps its stored pins, so its wires stay, and does nothing in a run.
    EXPECT_EQ(refused->InputCount, 2);
    EXPECT_EQ(refused->OutputCount, 3);
    EXPECT_EQ(test::saved(*refused), record);
    refused->SimStart();
    refused->Calculate();
    EXPECT_EQ(refused->Out(2).Value, 0.0L);
    EXPECT_EQ(refused->LibraryPath, path);
    EXPECT_EQ(user(*refused, 0), 99.0L);

    // Agreed once, then remembered for this path and content.
    answer = IDYES;
    auto agreed = load();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(agreed->LibraryLoaded());
    EXPECT_EQ(agreed->InputCount, 2);
    EXPECT_EQ(user(*agreed, 0), 99.0L);   // the stored values win over InitValues
    load();
    EXPECT_EQ(boxes.size(), 2u);

    // Another library under the same name is asked about again. It replaces
    // the file as a build would (a new file renamed over the old one): the
    // loaded one must not change under the components that use it.
    std::filesystem::rename(copy("UserLibPartial", "Both.new"), path);
    answer = IDNO;
    EXPECT_FALSE(load()->LibraryLoaded());
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(UserLibrary, OlderRecordsKeepTheInitialValues)
{
    auto c = make();
    c->LoadUserDLL(copy("UserLibBoth", "Both.so"));
    Ext80Set(c->ExtUser[0], 55);
    c->Reserved = 4;
    test::Bytes record = test::saved(*c);
    // A record of class data version 4 has no user values.
    record.resize(record.size() - 101 * 10 - 101);
    TStream s(record, false);
    TReader r(s);
    auto fresh = make();
    fresh->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(user(*fresh, 0), 7.0L);   // from InitValues
    EXPECT_EQ(fresh->Reserved, 5);
}
