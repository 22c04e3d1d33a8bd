// The first example project, end to end and headless: it is built through
// the model (this file is its generator), saved with the project files,
// opened again, operated by a click on a switch element and run; the LED
// and the display follow, and a saved and reopened project keeps the
// retained switch state.
//
// Regenerate examples/first-circuit.prj with
//   VK_WRITE_EXAMPLES=1 build/tests/tests_panel_controls --gtest_filter='FirstCircuit.*'
#include "panel/controls/BT_NumDisplay.h"
#include "panel/controls/FP_NumDisplay.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/PanelControls.h"

#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Label.h"
#include "app/Frontpl.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace vk;

namespace {

const std::string firstCircuitKExample = std::string(VK_TEST_SOURCE_DIR) + "/../examples/first-circuit.prj";

TIOBauteil& Place(TPlatine& sheet, const char* cls, int x, int y)
{
    auto obj = CreateObjectByName(cls);
    obj->MoveBy(x - obj->X, y - obj->Y);
    return static_cast<TIOBauteil&>(sheet.AddObject(std::move(obj)));
}

// An axis-parallel route: along a's row to column mx, then to b's row, then to b.
void Route(TPlatine& sheet, const TBauteilPin& a, const TBauteilPin& b, int mx)
{
    const TPoint p{a.X, a.Y}, q{b.X, b.Y};
    if (p.y == q.y) {
        sheet.AddWire(p, q);
        return;
    }
    sheet.AddWire(p, {mx, p.y});
    sheet.AddWire({mx, p.y}, {mx, q.y});
    sheet.AddWire({mx, q.y}, q);
}

TFP_Element& Element(TFrontplatte& win, TPlatine& sheet, TIOBauteil& c, int x, int y)
{
    TFP_Element* e = win.Binding().CreateComponentElement(c, *win.Binding().DesignerOf(sheet));
    e->move(x, y);
    return *e;
}

// Two switches into an AND gate, which lights an LED and feeds a numeric
// display; a push button through an inverter into a second LED.
void BuildFirstCircuit(TPlatine& sheet, TFrontplatte& win)
{
    // Drawing order is step order: sources first, so a click shows in the same step.
    TIOBauteil& s1 = Place(sheet, "TBTSchalter", 200, 100);
    TIOBauteil& s2 = Place(sheet, "TBTSchalter", 200, 500);
    TIOBauteil& t1 = Place(sheet, "TBTTaster", 200, 800);
    TIOBauteil& andGate = Place(sheet, "TBTAnd", 600, 300);
    TIOBauteil& inv = Place(sheet, "TBTInverter", 600, 800);
    TIOBauteil& led1 = Place(sheet, "TBTLed", 1000, 300);
    TIOBauteil& nd1 = Place(sheet, "TBTNumDisplay", 1000, 500);
    TIOBauteil& led2 = Place(sheet, "TBTLed", 1000, 800);
    // Line the straight connections up.
    led1.MoveBy(0, andGate.Out(0).Y - led1.In(0).Y);
    t1.MoveBy(0, inv.In(0).Y - t1.Out(0).Y);
    led2.MoveBy(0, inv.Out(0).Y - led2.In(0).Y);

    Route(sheet, s1.Out(0), andGate.In(0), 420);
    Route(sheet, s2.Out(0), andGate.In(1), 460);
    Route(sheet, andGate.Out(0), led1.In(0), 0);
    Route(sheet, andGate.Out(0), nd1.In(0), 860);
    Route(sheet, t1.Out(0), inv.In(0), 0);
    Route(sheet, inv.Out(0), led2.In(0), 0);
    sheet.SelectAll(false);

    Element(win, sheet, s1, 24, 24);
    Element(win, sheet, s2, 72, 24);
    Element(win, sheet, t1, 120, 24);
    Element(win, sheet, led1, 24, 96);
    Element(win, sheet, led2, 120, 96);
    auto& nd = static_cast<TNumDisplay&>(Element(win, sheet, nd1, 24, 140));
    nd.Format.Flags = fmtFixed;
    nd.Format.Digits = 1;
    nd.Format.Decimals = 1;
    nd.UpdateDisplay();
    auto* text = static_cast<TBeschriftung*>(win.RootDesign()->CreateElement("TBeschriftung"));
    text->SetText("S1 AND S2 -> LED1 and ND1;  T1 -> NOT -> LED2");
    text->setGeometry(24, 190, 300, 20);
    // The panel keeps its settings: switch states survive a run and a restart.
    win.Opt.AutoSave = true;
    win.Opt.Title = "First circuit";
    // The default names the generating machine's program folder; the example
    // must not depend on where it was made.
    win.Web.ServerPath = "VKWebServer\\VKWebServer10.exe";
}

class FirstCircuit : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterComponentClasses();
        RegisterPanelElementClasses();
        RegisterPanelControlClasses();
        SetUiLanguage(1);
        SetDecimalSeparator(".");
        oldFolder_ = ProgramFolder();
        SetProgramFolder(dir_.path());
        SetMessageBoxHandler([this](const MessageRequest& m) {
            messages_.push_back(m.text);
            return m.defaultResult;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        SetProgramFolder(oldFolder_);
        SetDecimalSeparator("");
        SetUiLanguage(0);
        Program().Running = false;
    }

    // A fresh program: sheet, panel window and the project functions.
    struct Program_ {
        TPlatine sheet;
        TFrontplatte win;
        TProjectFiles files{sheet, win};
        Program_()
        {
            win.Binding().AttachSheet(sheet);
            SetPanelSeam(&win.Binding());
        }
        ~Program_() { files.ClearProject(); }
        template <class T>
        T* Find(const std::string& name)
        {
            for (auto& o : sheet.Objects)
                if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && c->Name() == name)
                    return dynamic_cast<T*>(c->FrontElement);
            return nullptr;
        }
    };

    test::TempDir dir_;
    std::string oldFolder_;
    std::vector<std::string> messages_;
};

// A timer the test fires by hand.
class HandTimer : public TRunTimer {
public:
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }

private:
    bool on_ = false;
};

void Click(QWidget& w)
{
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

TEST_F(FirstCircuit, ExampleFileIsTheGeneratedOne)
{
    const std::string generated = dir_.file("generated.prj");
    {
        Program_ p;
        BuildFirstCircuit(p.sheet, p.win);
        p.files.SaveProject(generated);
    }
    const std::string bytes = test::TempDir::read(generated);
    ASSERT_FALSE(bytes.empty());
    if (std::getenv("VK_WRITE_EXAMPLES")) {
        std::filesystem::create_directories(std::filesystem::path(firstCircuitKExample).parent_path());
        std::filesystem::copy_file(generated, firstCircuitKExample, std::filesystem::copy_options::overwrite_existing);
    }
    const std::string stored = test::TempDir::read(firstCircuitKExample);
    const auto diff = std::mismatch(stored.begin(), stored.end(), bytes.begin(), bytes.end());
    EXPECT_TRUE(stored == bytes) << "first difference at byte " << (diff.first - stored.begin())
                                 << "; regenerate the example (see the top of this file)";
}

TEST_F(FirstCircuit, OpensRunsAndKeepsTheSwitchState)
{
    const std::string project = dir_.file("first-circuit.prj");
    std::filesystem::copy_file(firstCircuitKExample, project);
    {
        Program_ p;
        ASSERT_TRUE(p.files.LoadProject(project, false)) << (messages_.empty() ? "" : messages_[0]);
        auto* s1 = p.Find<TSchalter>("SW1");
        auto* s2 = p.Find<TSchalter>("SW2");
        auto* t1 = p.Find<TSchalter>("PB1");
        auto* led1 = p.Find<TPLED>("LED1");
        auto* led2 = p.Find<TPLED>("LED2");
        auto* nd1 = p.Find<TNumDisplay>("ND1");
        ASSERT_TRUE(s1 && s2 && t1 && led1 && led2 && nd1);
        EXPECT_TRUE(t1->GetTaster());
        EXPECT_FALSE(s1->GetTaster());

        TRunDriver run(p.sheet, &p.win, &p.files, std::make_unique<HandTimer>(), std::make_unique<HandTimer>(),
                       std::make_unique<HandTimer>());
        run.SetFastMode(false);
        run.StartRun();
        ASSERT_TRUE(run.Running());
        run.SlowTick();
        EXPECT_FALSE(led1->Eingeschaltet);
        EXPECT_TRUE(led2->Eingeschaltet);   // the inverter of the released button
        EXPECT_DOUBLE_EQ(nd1->GetNDValue(), 0);

        Click(*s1);
        run.SlowTick();
        EXPECT_TRUE(s1->IsOn());
        EXPECT_FALSE(led1->Eingeschaltet);
        Click(*s2);
        run.SlowTick();
        EXPECT_TRUE(led1->Eingeschaltet);
        EXPECT_DOUBLE_EQ(nd1->GetNDValue(), 5);
        EXPECT_EQ(nd1->NumberText(), " 5.0");

        // The push button is on while held.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, t1->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(t1, &press);
        run.SlowTick();
        EXPECT_FALSE(led2->Eingeschaltet);
        QMouseEvent release(QEvent::MouseButtonRelease, at, t1->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(t1, &release);
        run.SlowTick();
        EXPECT_TRUE(led2->Eingeschaltet);

        // S2 off again, then stop: the states go to the project's settings.
        Click(*s2);
        run.SlowTick();
        EXPECT_FALSE(led1->Eingeschaltet);
        run.StopRun();
        EXPECT_FALSE(run.Running());
        EXPECT_TRUE(s1->IsOn());   // kept: the panel retains its settings
        p.files.SaveProject(project);
    }
    {
        Program_ p;
        ASSERT_TRUE(p.files.LoadProject(project, false));
        auto* s1 = p.Find<TSchalter>("SW1");
        auto* s2 = p.Find<TSchalter>("SW2");
        auto* led1 = p.Find<TPLED>("LED1");
        ASSERT_TRUE(s1 && s2 && led1);
        EXPECT_TRUE(p.win.Opt.AutoSave);
        TRunDriver run(p.sheet, &p.win, &p.files, std::make_unique<HandTimer>(), std::make_unique<HandTimer>(),
                       std::make_unique<HandTimer>());
        run.SetFastMode(false);
        run.StartRun();
        run.SlowTick();
        EXPECT_TRUE(s1->IsOn());
        EXPECT_FALSE(s2->IsOn());
        Click(*s2);
        run.SlowTick();
        EXPECT_TRUE(led1->Eingeschaltet);
        run.StopRun();
    }
    EXPECT_TRUE(messages_.empty()) << messages_[0];
}

TEST_F(FirstCircuit, DamagedEmbeddedPictureLoadsWithTheDefaultLook)
{
    // A project whose switch carries its own pictures, one of them damaged.
    const std::string project = dir_.file("pictures.prj");
    {
        Program_ p;
        auto& c = Place(p.sheet, "TBTSchalter", 200, 200);
        auto& e = static_cast<TSchalter&>(Element(p.win, p.sheet, c, 10, 10));
        e.SetDisplayMode(2);
        QImage pic(6, 6, QImage::Format_RGB32);
        pic.fill(Qt::green);
        e.OnBitmap = pic;
        e.OffBitmap = pic;
        p.files.SaveProject(project);
    }
    std::string bytes = test::TempDir::read(project);
    const std::vector<uint8_t> bmp = EncodeBmp(QImage(6, 6, QImage::Format_RGB32));
    // The first embedded picture: the info header's bit depth made impossible.
    const size_t at = bytes.find(std::string("BM") + char(bmp[2]));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 28] = 0x55;
    {
        std::ofstream out(project, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    Program_ p;
    ASSERT_TRUE(p.files.LoadProject(project, false));
    auto* s = p.Find<TSchalter>("SW1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetDisplayMode(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("SW1"), std::string::npos);
}

} // namespace
