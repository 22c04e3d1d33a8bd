// Project, macro and module files: the exact bytes of an empty project,
// identical bytes after save -> load -> save, damaged input that leaves the
// project as it was, saves that never leave a half-written file.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "panel/base/ElementSetup.h"
#include "app/ProjectFiles.h"
#include "panel/base/PanelTestParts.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/BT_Textlabel.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"
#include "support/HexText.h"

#include <QDir>
#include <QTabBar>
#include <filesystem>
#include <gtest/gtest.h>

namespace vk {
namespace {

// A component whose data cannot be written: the save fails half-way.
class TFailingWriteBT : public TIOBauteil {
    // Made by name through p.Add after SetUp registers the class.
    VK_CLASS(TFailingWriteBT)
public:
    // The base data is written first and then the call throws, so the stream already holds part of
    // the project when the save fails.
    void SaveToStream(TWriter& w) const override
    {
        TIOBauteil::SaveToStream(w);
        throw std::runtime_error("device gone");
    }
};

// Expected hex text of the designer and window sections of an empty project, up to the web server
// path. The trailing space lets the hex of the path and the closing bytes be appended.
const std::string EMPTY_DESIGN_AND_WINDOW =
    "02 00 02 00 02 01 02 00 02 00 04 EC E9 D8 00 04 EC E9 D8 00 09 09 02 00 09 09 02 00 02 00 00 00 00 00 58 02 90 "
    "01 0B 46 72 6F 6E 74 20 70 61 6E 65 6C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 01 06 0D 46 72 6F 6E 74 20 70 61 6E 65 6C 20 31 02 00 09 09 09 "
    "08 08 08 09 06 00 09 08 09 09 06 00 08 EC E9 D8 00 08 02 00 02 00 02 00 02 00 02 64 05 00 00 00 00 00 00 00 80 "
    "FF 3F 06 00 08 09 08 02 FF 02 00 02 00 02 00 06 ";

// Components whose elements get per-class settings; the subclass must not.
class TSetupLampBT : public test::TTestLampBT {
    // Only this exact class gets the setup and ready callbacks in the last test; TSetupLampSubBT
    // checks that a subclass does not match.
    VK_CLASS(TSetupLampBT)
};
class TSetupLampSubBT : public TSetupLampBT {
    VK_CLASS(TSetupLampSubBT)
};

// Bytes from..from + n of the file, as far as it goes.
std::string Hex(const std::string& bytes, size_t from, size_t n)
{
    // Gives empty text when `from` lies past the end, so comparing a short file does not throw
    // from substr.
    return from < bytes.size() ? test::Hex(bytes.substr(from, n)) : std::string();
}

// Equal files; on a difference only its offset and the bytes around it.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    // i stops at the first differing byte, or at the shorter length when one file is a prefix of
    // the other.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // The context starts 8 bytes before the difference: a difference at 100 shows bytes 92 to 115
    // of both files.
    const size_t from = i < 8 ? 0 : i - 8;
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at "
                                         << i << ": " << Hex(a, from, 24) << " | " << Hex(b, from, 24);
}

// The main window's parts a project lives in.
struct Project {
    TFrontplatte win;
    TPlatine sheet;
    // Declared after sheet and win, so both are fully built when TProjectFiles is constructed from
    // them.
    TProjectFiles files{sheet, win};
    // Each new Project points the panel seam at its own window's binding.
    Project() { SetPanelSeam(&win.Binding()); }
    // The destructor body runs before the members are destroyed, so the components go while win
    // and files still exist.
    ~Project() { sheet.Objects.clear(); }

    template <class T>
    static T* Find(TPlatine& on)
    {
        // The last match wins; the result is null when there is none.
        T* found = nullptr;
        for (auto& o : on.Objects)
            if (auto* t = dynamic_cast<T*>(o.get()))
                found = t;
        return found;
    }

    template <class T = TIOBauteil>
    T& Add(const char* cls, TPlatine& on, int x, int y)
    {
        auto& o = on.AddObject(CreateObjectByName(cls));
        o.MoveBy(x, y);
        return static_cast<T&>(o);
    }
};

class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterComponentClasses();
        RegisterPanelElementClasses();
        test::RegisterTestPanelClasses();
        RegisterClass<TFailingWriteBT>();
        RegisterClass<TSetupLampBT>();
        RegisterClass<TSetupLampSubBT>();
        SetUiLanguage(1);
        // Files placed in the program folder land in the temporary folder.
        SetProgramFolder(dir.path());
        Program().RunOnly = false;
        // Loading a project changes the current directory (checked at 852), so the current
        // directory is kept here and restored in TearDown.
        cwd = QDir::currentPath();
        SetMessageBoxHandler([this](const MessageRequest& m) {
            boxes.push_back(m);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetProgramFolder({});
        SetUiLanguage(0);
        QDir::setCurrent(cwd);
    }

    // Gates with a wire, a text label, a lamp with its panel element and a
    // macro with pins, a gate and a lamp of its own; two panels.
    static void Build(Project& p)
    {
        auto& a = p.Add("TBTAnd", p.sheet, 40, 40);
        auto& o = p.Add("TBTOr", p.sheet, 200, 60);
        // The wire runs from the And gate's output 0 to the Or gate's input 0, given by their
        // coordinates.
        p.sheet.AddWire({a.Out(0).X, a.Out(0).Y}, {o.In(0).X, o.In(0).Y});
        // The non-ASCII text checks that the text comes back unchanged after loading (846).
        p.Add<TText>("TText", p.sheet, 300, 300).SetText("Pumpe für Kühlung");
        // Adds a second panel tab, renamed to "Pumps" below.
        p.win.NeueFrontplatte1Click();
        p.win.TabControl1->setTabText(1, "Pumps");
        auto& lamp = p.Add("TTestLampBT", p.sheet, 100, 200);
        // The lamp's element is linked to it on the root design and put on panel 1.
        TFP_Element* e = p.win.Binding().CreateComponentElement(lamp, *p.win.RootDesign());
        e->SetFrontplattenNR(1);
        e->setGeometry(60, 30, 40, 25);
        p.win.RootDesign()->CreateElement("TBeschriftung")->move(200, 10);

        auto& m = p.Add<TMakro>("TMakro", p.sheet, 400, 100);
        m.SetName("Valve");
        TPlatine& inner = *m.OwnSheet();
        for (int i = 0; i < 3; ++i)
            p.Add<TBTPin>("TBTPin", inner, 20, 40 * i + 20).SetPinLabel("P" + std::to_string(i));
        p.Add("TBTInverter", inner, 120, 40);
        auto& innerLamp = p.Add("TTestLampBT", inner, 120, 120);
        // The inner lamp's element goes on the macro's own designer, found through its sheet.
        p.win.Binding().CreateComponentElement(innerLamp, *p.win.Binding().DesignerOf(inner))->move(4, 5);
        TDesign* md = p.win.Binding().DesignerOf(inner);
        md->setGeometry(150, 120, 90, 70);
        // A macro panel and everything on it lie on one panel.
        md->SetFrontplattenNR(1);
    }

    test::TempDir dir;
    QString cwd;
    std::vector<MessageRequest> boxes;
    // No by default; tests that need Yes or Cancel set it.
    int answer = IDNO;
};

TEST_F(ProjectFilesTest, EmptyProjectHasTheseBytes)
{
    Project p;
    p.files.ClearProject();
    const std::string file = dir.file("empty.prj");
    p.files.SaveProject(file);
    const std::string bytes = test::TempDir::read(file);
    // Header, object count 0, then the sheet's print settings.
    EXPECT_EQ(Hex(bytes, 0, 7), "02 00 00 2E 00 02 00");
    EXPECT_EQ(Hex(bytes, 7, 32),
              "02 00 02 00 02 00 02 00 02 78 05 00 00 00 00 00 00 00 80 FE 3F 06 00 09 09 08 02 FF 02 00 02 00");
    // The designer section and the panel window's section of the empty project.
    const std::string server = p.win.Web.ServerPath;
    EXPECT_EQ(Hex(bytes, 39, bytes.size() - 39),
              EMPTY_DESIGN_AND_WINDOW + Hex(std::string(1, char(server.size())) + server, 0, server.size() + 1) +
                  " 02 00 02 05 02 00 08");
    EXPECT_EQ(p.files.ProjectFileName(), file);
    // The title is the program's name and version with the file path in lower case in brackets.
    EXPECT_EQ(p.files.WindowTitle(), "Velmarok Tessar 4.0 - [" + QString::fromStdString(file).toLower().toStdString() + "]");
}

TEST_F(ProjectFilesTest, SaveLoadSaveGivesTheSameBytes)
{
    const std::string first = dir.file("plant.prj");
    std::string firstBytes;
    {
        Project p;
        Build(p);
        p.files.SaveProject(first);
        firstBytes = test::TempDir::read(first);
    }
    Project p;
    ASSERT_TRUE(p.files.LoadProject(first, false));
    EXPECT_TRUE(boxes.empty());
    size_t components = 0;
    // Only top-level objects are counted; the macro's parts lie on its own sheet.
    for (auto& o : p.sheet.Objects)
        components += dynamic_cast<TIOBauteil*>(o.get()) != nullptr;
    EXPECT_EQ(components, 4u);
    ASSERT_TRUE(Project::Find<TText>(p.sheet));
    EXPECT_EQ(Project::Find<TText>(p.sheet)->Text, "Pumpe für Kühlung");
    EXPECT_EQ(p.win.TabNames(), (std::vector<std::string>{"Front panel 1", "Pumps"}));
    auto* m = Project::Find<TMakro>(p.sheet);
    ASSERT_TRUE(m && m->Design);
    EXPECT_EQ(m->PinCount, 4); // 3 macro pins: 2 inputs, 2 outputs
    // Loading makes the project's folder both the projects folder and the current directory.
    EXPECT_EQ(Program().ProjectsFolder + "/", dir.path());
    EXPECT_EQ(QDir::currentPath().toStdString() + "/", dir.path());

    const std::string second = dir.file("again.prj");
    p.files.SaveProject(second);
    EXPECT_TRUE(SameBytes(test::TempDir::read(second), firstBytes));
    // Loading again into the same window replaces everything.
    ASSERT_TRUE(p.files.LoadProject(second, false));
    p.files.SaveProject(second);
    EXPECT_TRUE(SameBytes(test::TempDir::read(second), firstBytes));
}

TEST_F(ProjectFilesTest, BadFileLeavesTheProjectAsItWas)
{
    const std::string good = dir.file("good.prj");
    std::string goodBytes;
    {
        Project p;
        Build(p);
        p.files.SaveProject(good);
        goodBytes = test::TempDir::read(good);
    }
    std::string otherVersion = goodBytes;
    // Byte 3 and byte 4 are changed to make the "newer version" and "16-bit version" cases.
    otherVersion[3] = 47;
    std::string wideVersion = goodBytes;
    wideVersion[4] = 1;
    const struct {
        const char* name;
        std::string content;
        bool exists;
    } cases[] = {
        {"truncated", goodBytes.substr(0, goodBytes.size() / 2), true},
        {"cut in the header", goodBytes.substr(0, 3), true},
        {"newer version", otherVersion, true},
        {"16-bit version", wideVersion, true},
        {"text file", "This is no project at all\r\n", true},
        {"missing", "", false},
    };
    // Each case starts from the good project loaded into a fresh window. A failed load must leave
    // exactly that project: the same name, the same folder and, checked by saving, the same bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        ASSERT_TRUE(p.files.LoadProject(good, false));
        const std::string file = dir.file(std::string(c.name) + ".prj");
        if (c.exists)
            dir.write(std::string(c.name) + ".prj", c.content);
        boxes.clear();
        // Language 0 only for the failing load, whose box text is checked for "Datei"; language 1
        // comes back right after.
        SetUiLanguage(0);
        EXPECT_FALSE(p.files.LoadProject(file, false));
        SetUiLanguage(1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(file), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("Datei"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(p.files.ProjectFileName(), good);
        EXPECT_EQ(Program().ProjectsFolder + "/", dir.path());
        // Everything is back: the same bytes are written again.
        const std::string check = dir.file("check.prj");
        p.files.SaveProject(check);
        EXPECT_TRUE(SameBytes(test::TempDir::read(check), goodBytes));
    }
}

TEST_F(ProjectFilesTest, FailedSaveLeavesTheOldFileWhole)
{
    Project p;
    Build(p);
    const std::string file = dir.file("plant.prj");
    p.files.SaveProject(file);
    const std::string before = test::TempDir::read(file);

    p.Add("TFailingWriteBT", p.sheet, 10, 10);
    // The failing component throws after part of the data is written; the file on disk must keep
    // its earlier bytes.
    EXPECT_THROW(p.files.SaveProject(file), ProjectFileError);
    EXPECT_TRUE(SameBytes(test::TempDir::read(file), before));
    // A folder that does not exist fails with the same error type.
    EXPECT_THROW(p.files.SaveProject(dir.file("no/such/folder/x.prj")), ProjectFileError);
    // Nothing but the project itself is left in the folder.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    // Only plant.prj is in the folder: neither failed save left a temporary or partial file
    // behind.
    EXPECT_EQ(files, 1);
    // The Save command reports it in a box and keeps the name.
    boxes.clear();
    // Save() catches the error, shows one box and returns false.
    EXPECT_FALSE(p.files.Save());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(p.files.ProjectFileName(), file);
}

TEST_F(ProjectFilesTest, MacroSaveAndImport)
{
    const std::string macroFile = dir.file("Ventilsteuerung.mak");
    const std::string project = dir.file("plant.prj");
    {
        Project p;
        Build(p);
        p.files.SaveProject(project);
        auto* m = Project::Find<TMakro>(p.sheet);
        ASSERT_TRUE(m);
        // SaveAsMacro works on the current sheet and the shown design, so both are pointed at the
        // macro first.
        p.files.CurrentSheet = m->OwnSheet();
        p.win.ShowDesign(m->Design);
        ASSERT_TRUE(p.files.SaveAsMacro(macroFile, " Valve "));
        // The project keeps its name: a Save does not overwrite the macro.
        EXPECT_EQ(p.files.ProjectFileName(), project);
        EXPECT_EQ(p.files.MacroFolder, dir.path());
    }
    Project p;
    p.Add("TBTAnd", p.sheet, 10, 10);
    TMakro* m = p.files.ImportMacroFile(macroFile, p.sheet);
    ASSERT_TRUE(m);
    EXPECT_TRUE(boxes.empty());
    // The name comes from the file name, cut to 10 characters: "Ventilsteuerung" gives
    // "Ventilsteu".
    EXPECT_EQ(m->MacroName, "Ventilsteu");
    EXPECT_EQ(m->PinCount, 4);
    EXPECT_EQ(Project::Find<TMakro>(p.sheet), m);
    // The imported macro is left selected on the sheet.
    EXPECT_TRUE(m->GetSelected());
    ASSERT_TRUE(m->Design);
    EXPECT_EQ(m->Design->ElementList.size(), 1u);
    EXPECT_EQ(m->OwnSheet()->MacroPins().size(), 3u);
}

TEST_F(ProjectFilesTest, FileThatIsNoMacroLeavesTheSheetAlone)
{
    const std::string project = dir.file("plant.prj");
    std::string bytes;
    {
        Project p;
        Build(p);
        p.files.SaveProject(project);
        bytes = test::TempDir::read(project);
    }
    // Starts with the same six bytes as a saved project, then breaks off.
    const std::string garbage = dir.write("garbage.mak", "\x02\x00\x00\x2E\x00\x02\x05\x06\x03Foo");
    // Two thirds of a real project file.
    const std::string cut = dir.write("cut.mak", bytes.substr(0, bytes.size() * 2 / 3));
    for (const std::string& file : {garbage, cut, dir.file("missing.mak")}) {
        SCOPED_TRACE(file);
        Project p;
        p.Add("TBTAnd", p.sheet, 10, 10);
        // Object and element counts are taken before the import; a failed import must add nothing
        // to the sheet or to the root design.
        const size_t objects = p.sheet.Objects.size();
        const size_t elements = p.win.RootDesign()->ElementList.size();
        boxes.clear();
        EXPECT_EQ(p.files.ImportMacroFile(file, p.sheet), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(file), std::string::npos);
        EXPECT_EQ(p.sheet.Objects.size(), objects);
        EXPECT_EQ(p.win.RootDesign()->ElementList.size(), elements);
    }
}

TEST_F(ProjectFilesTest, SaveAsMacroRefusals)
{
    Project p;
    p.Add("TBTAnd", p.sheet, 10, 10);
    // No macro pin on the sheet: refused, with the given name in the box caption.
    EXPECT_FALSE(p.files.SaveAsMacro(dir.file("a.mak"), "Main"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Save as macro (Main)");
    EXPECT_EQ(boxes[0].text, "Missing macro pins!\rActivate a macro circuit or add macro pins\rbefore saving as macro.");
    p.Add("TBTPin", p.sheet, 10, 100);
    // With a pin present, a second panel tab is the next reason to refuse; no file is created
    // either time.
    p.win.NeueFrontplatte1Click();
    EXPECT_FALSE(p.files.SaveAsMacro(dir.file("a.mak"), "Main"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text.substr(0, 48), "This circuit contains more than one front panel.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mak")));
}

TEST_F(ProjectFilesTest, QuerySaveAsksOnlyWhenThereIsSomethingToLose)
{
    Project p;
    // An empty new project has nothing to lose, so no question is asked.
    EXPECT_TRUE(p.files.QuerySave());
    EXPECT_TRUE(boxes.empty());
    // A panel decoration alone is an edit worth asking about.
    p.win.RootDesign()->CreateElement("TBeschriftung");
    // Cancel stops the action and returns false; No returns true without saving.
    answer = IDCANCEL;
    EXPECT_FALSE(p.files.QuerySave());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save changes?");
    EXPECT_EQ(boxes[0].caption, "Velmarok");
    answer = IDNO;
    EXPECT_TRUE(p.files.QuerySave());
    // Yes without a name goes to Save as; no file chosen means not saved.
    answer = IDYES;
    // Yes with no project name and no chooser set gives no file, so the result is false.
    EXPECT_FALSE(p.files.QuerySave());
    p.files.OnChooseSaveFile = [this] { return dir.file("chosen.prj"); };
    EXPECT_TRUE(p.files.QuerySave());
    EXPECT_TRUE(std::filesystem::exists(dir.file("chosen.prj")));
    EXPECT_EQ(p.files.ProjectFileName(), dir.file("chosen.prj"));
}

TEST_F(ProjectFilesTest, ClearProjectGivesTheDefaults)
{
    Project p;
    Build(p);
    p.win.Opt.HelpBtn = true;
    p.win.Opt.AutoSave = false;
    p.win.Web.PublishMode = 2;
    // A name is set so the test can check it is cleared along with everything else.
    p.files.SetProjectName(dir.file("x.prj"));
    p.files.ClearProject();
    EXPECT_TRUE(p.sheet.Objects.empty());
    EXPECT_TRUE(p.win.RootDesign()->ElementList.empty());
    EXPECT_EQ(p.win.TabNames(), std::vector<std::string>{"Front panel 1"});
    EXPECT_FALSE(p.win.Opt.HelpBtn);
    // After clearing, the options take their defaults: AutoSave, DlgBtn, OpenBtn and SaveBtn on,
    // HelpBtn off.
    EXPECT_TRUE(p.win.Opt.AutoSave && p.win.Opt.DlgBtn && p.win.Opt.OpenBtn && p.win.Opt.SaveBtn);
    EXPECT_EQ(p.win.Web.PublishMode, 0);
    EXPECT_EQ(p.win.RootDesign()->ElementName, "Front panel");
    EXPECT_EQ(p.files.ProjectFileName(), "");
    EXPECT_EQ(p.files.WindowTitle(), "Velmarok Tessar 4.0");
}

TEST_F(ProjectFilesTest, ModuleAndBackupFiles)
{
    Project p;
    Build(p);
    const std::string project = dir.file("plant.prj");
    p.files.SaveProject(project);
    const std::string plain = test::TempDir::read(project);

    const std::string module = dir.file("comp.mod");
    p.files.SaveCompMod(module);
    const std::string mod = test::TempDir::read(module);
    // 59 integers of 2 or 3 bytes, then exactly the project's bytes.
    const size_t prefix = mod.size() - plain.size();
    EXPECT_GE(prefix, 118u);
    EXPECT_LE(prefix, 177u);
    EXPECT_TRUE(SameBytes(mod.substr(prefix), plain));
    // Writing a module leaves CompModMode off afterwards.
    EXPECT_FALSE(p.files.CompModMode);

    Project q;
    // Loading the module gives back the project: saved as a project, it has the same bytes as the
    // plain file.
    ASSERT_TRUE(q.files.LoadCompMod(module));
    EXPECT_FALSE(q.files.CompModMode);
    q.files.SaveProject(dir.file("back.prj"));
    EXPECT_TRUE(SameBytes(test::TempDir::read(dir.file("back.prj")), plain));

    // The run backup: whole project, the name and recent list untouched.
    std::vector<std::string> recent;
    q.files.OnRecentFile = [&](const std::string& f) { recent.push_back(f); };
    // The backup goes to "Backup.prj" in the temporary folder.
    ASSERT_TRUE(q.files.SaveBackup());
    EXPECT_TRUE(SameBytes(test::TempDir::read(dir.file("Backup.prj")), plain));
    EXPECT_EQ(q.files.ProjectFileName(), dir.file("back.prj"));
    EXPECT_TRUE(recent.empty());
}

TEST_F(ProjectFilesTest, ElementsOfSomeClassesGetTheirSettingsByExactClassName)
{
    std::vector<std::string> log;
    // Setup runs with the element already linked to its component; ready runs later, when the
    // element has its place from the file (x 30).
    RegisterElementSetup("TSetupLampBT", [&](TIOBauteil& c, TFP_Element& e) {
        log.push_back("setup " + c.Name() + (e.OwnerComponent == &c ? " linked" : ""));
        e.SetHint("Push button");
    });
    RegisterElementReady("TSetupLampBT", [&](TIOBauteil& c, TFP_Element& e) {
        log.push_back("ready " + c.Name() + " at " + std::to_string(e.x()));
    });
    const std::string file = dir.file("lamps.prj");
    {
        Project p;
        for (const char* cls : {"TSetupLampBT", "TSetupLampSubBT"}) {
            auto& c = p.Add(cls, p.sheet, 10, 10);
            p.win.Binding().CreateComponentElement(c, *p.win.RootDesign())->move(30, 40);
        }
        p.files.SaveProject(file);
    }
    log.clear();
    Project p;
    ASSERT_TRUE(p.files.LoadProject(file, false));
    // Only the TSetupLampBT instance, named LMP1, triggers the callbacks, once each and in this
    // order.
    EXPECT_EQ(log, (std::vector<std::string>{"setup LMP1 linked", "ready LMP1 at 30"}));
    auto* sub = Project::Find<TSetupLampSubBT>(p.sheet);
    ASSERT_TRUE(sub && sub->FrontElement);
    // The subclass instance gets no setup, so its hint stays empty.
    EXPECT_EQ(sub->FrontElement->GetHint(), "");
    // Empty callbacks are registered so later tests run without them.
    RegisterElementSetup("TSetupLampBT", {});
    RegisterElementReady("TSetupLampBT", {});
}

} // namespace
} // namespace vk
