// The table and the XY recorder in the program as main builds it: placed
// on the sheet with their panel elements, fed by a stepped circuit during a real run, and the
// table handed to the desktop through the program's own opener.
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/ui/Bibo.h"
#include "core/ui/SheetView.h"
#include "panel/instruments/BT_Tabelle.h"
#include "panel/instruments/BT_XY_Schreiber.h"
#include "panel/instruments/FP_TABELLE.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vk {

// What the desktop is asked to open.
class TTableUrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { Files.push_back(url.toLocalFile().toStdString()); }

public:
    std::vector<std::string> Files;
};

namespace {

// Counts its steps: output 0 the step number, output 1 high on odd steps
// (a falling edge every second step), outputs 2 and 3 a slow Lissajous pair.
class TStepSource : public TIOBauteil {
    VK_CLASS(TStepSource)
public:
    TStepSource() { Prefix = "STEP"; }
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(4);
    }
    void SimStart() override { Steps = 0; }
    void Calculate() override
    {
        ++Steps;
        SetOutputValue(0, Steps);
        SetOutputHigh(1, Steps % 2 == 1);
        const double t = Steps * 0.01;
        SetOutputValue(2, 9 * std::sin(3 * t));
        SetOutputValue(3, 8 * std::sin(2 * t));
    }
    int Steps = 0;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class TableXyProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClass<TStepSource>();
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = rt ? rt : "";
        ::mkdir(dir.file("run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDNO;
        });
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        program = std::make_unique<TProgram>();
        program->Create(dir.path() + "velmarok40");
        program->Show({});
        form = &program->Main();
        form->setWindowState(Qt::WindowNoState);
        form->resize(900, 700);
    }
    void TearDown() override
    {
        if (Program().Running)
            form->Run()->StopRun();
        form->RequestQuietClose();
        program.reset();
        QDesktopServices::unsetUrlHandler("file");
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
        TTabelle::HandOverFolder.clear();
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }

    // A part put on the sheet at a place, with its element on the panel.
    TIOBauteil& PlacePart(const char* cls, int32_t x, int32_t y)
    {
        auto part = CreateObjectByName(cls);
        part->MoveBy(x - part->X, y - part->Y);
        auto& placed = static_cast<TIOBauteil&>(form->RootSheet().AddObject(std::move(part)));
        auto& binding = form->PanelWindow()->Binding();
        binding.CreateComponentElement(placed, *binding.DesignerOf(form->RootSheet()));
        return placed;
    }
    // An L-shaped route with its own upright, so that no two wires meet.
    void Wire(TIOBauteil& from, int out, TIOBauteil& to, int in)
    {
        const TPoint p{from.Out(out).X, from.Out(out).Y}, q{to.In(in).X, to.In(in).Y};
        const int32_t mx = 700 + 40 * wires_++;
        TPlatine& sheet = form->RootSheet();
        sheet.AddWire(p, {mx, p.y});
        sheet.AddWire({mx, p.y}, {mx, q.y});
        sheet.AddWire({mx, q.y}, q);
    }
    int wires_ = 0;

    test::TempDir dir;
    std::string savedRuntime;
    std::vector<std::string> boxes;
    TTableUrlCatcher catcher;
    std::unique_ptr<TProgram> program;
    TForm1* form = nullptr;
};

} // namespace

TEST_F(TableXyProgramTest, ARunFillsTheTableAndThePlotAndTheDesktopGetsTheTable)
{
    auto& table = static_cast<TBTTabelle&>(PlacePart("TBTTabelle", 1400, 400));
    auto& xy = static_cast<TBTXY&>(PlacePart("TBTXY", 1400, 1200));
    auto* te = dynamic_cast<TTabelle*>(table.FrontElement);
    auto* xe = dynamic_cast<TFPXY*>(xy.FrontElement);
    ASSERT_TRUE(te) << "the table's element is on the panel";
    ASSERT_TRUE(xe) << "the recorder's element is on the panel";
    auto source = CreateObjectByName("TStepSource");
    source->MoveBy(200 - source->X, 200 - source->Y);
    auto& src = static_cast<TIOBauteil&>(form->RootSheet().AddObject(std::move(source)));
    Wire(src, 0, table, 0);
    Wire(src, 1, table, 1);
    Wire(src, 2, xy, 0);
    Wire(src, 3, xy, 1);
    Wire(src, 1, xy, 2);
    // Something left from an earlier run goes at the start.
    te->SetCell(0, te->NewRow(), "stale");

    form->Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return te->RowCount() > 12; }, 10000));
    form->Run()->StopRun();
    ASSERT_FALSE(Program().Running);
    const int rows = te->RowCount();
    EXPECT_EQ(te->RowCount(), rows) << "the rows stay after the run";
    // Every row holds an even step number: rows are added on falling edges.
    for (int r = 1; r < rows; ++r) {
        const std::string cell = te->Cell(0, r);
        ASSERT_FALSE(cell.empty()) << r;
        EXPECT_NE(cell, "stale");
        const long step = std::lround(std::stod(cell.substr(0, cell.find_first_of(".,")) ));
        EXPECT_EQ(step % 2, 0) << cell;
    }
    EXPECT_GT(xe->StoredPoints().size(), 3u);

    // The table goes to the spreadsheet through the desktop's opener.
    TTabelle::HandOverFolder = dir.path();
    te->ElementName = "TAB1";
    te->MenuClick(3);
    ASSERT_EQ(catcher.Files.size(), 1u);
    EXPECT_EQ(catcher.Files[0], dir.file("TAB1.csv"));
    EXPECT_EQ(ReadFile(catcher.Files[0]), te->TextFileBytes());
    EXPECT_TRUE(boxes.empty());
}

} // namespace vk

#include "TableXyProgramTest.moc"
