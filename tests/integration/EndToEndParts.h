#pragma once
// The program as its entry starts it (TProgram::Launch), driven through its
// real widgets with mouse and key events: no hooks of the program are set.
// Message boxes and dialogs are answered through the platform's handler and
// the modal runner; the project is a private copy of the shipped example.
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "panel/controls/FP_NumDisplay.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/main/Program.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "core/ui/ModalRun.h"
#include "core/ui/SheetView.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::e2e {

inline const std::string kExample = std::string(VK_TEST_SOURCE_DIR) + "/../examples/first-circuit.prj";

// What a save keeps of the top sheet and the front panel, as comparable text.
struct ProjectShot {
    std::vector<std::string> objects, wires, panel;
    bool operator==(const ProjectShot&) const = default;
};

inline ProjectShot Shoot(TForm1& form)
{
    ProjectShot s;
    for (auto& o : form.RootSheet().Objects) {
        std::ostringstream t;
        if (auto* w = dynamic_cast<TSegment*>(o.get())) {
            if (w->IsStub())
                continue;
            t << w->X1 << ',' << w->Y1 << '-' << w->X2 << ',' << w->Y2;
            s.wires.push_back(t.str());
            continue;
        }
        t << o->ClassName();
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get()))
            t << ' ' << c->Name();
        t << " @" << o->X << ',' << o->Y;
        s.objects.push_back(t.str());
    }
    for (auto& e : form.PanelWindow()->RootDesign()->ElementList) {
        std::ostringstream t;
        const QRect g = e->geometry();
        t << e->ClassName() << ' ' << e->ElementName << " @" << g.x() << ',' << g.y() << ' ' << g.width() << 'x'
          << g.height();
        if (auto* sw = dynamic_cast<TSchalter*>(e.get()))
            t << (sw->IsOn() ? " on" : " off");
        s.panel.push_back(t.str());
    }
    return s;
}

inline std::ostream& operator<<(std::ostream& os, const ProjectShot& s)
{
    for (const auto* list : {&s.objects, &s.wires, &s.panel})
        for (const std::string& l : *list)
            os << "\n  " << l;
    return os;
}

// A folder the program cannot write, also for a privileged user: read-only
// by its mode and, where the file system allows, immutable. Undone at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder))
    {
        ::chmod(folder_.c_str(), 0555);
        if (Writable()) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~ReadOnlyFolder()
    {
        if (immutable_) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        ::chmod(folder_.c_str(), 0700);
    }
    // False once nothing can be created in the folder any more.
    bool Writable() const
    {
        const std::string probe = folder_ + "probe.tmp";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }

private:
    std::string folder_;
    bool immutable_ = false;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        SetUiLanguage(1);
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return answer;
        });
        // A dialog nobody expected is recorded and cancelled, never left open.
        SetModalRunner([this](QDialog& d) {
            dialogs.push_back(d.windowTitle().toStdString());
            return onDialog ? onDialog(d) : 2;
        });
        project = dir.write("work/first-circuit.prj", test::TempDir::read(kExample));
        // Runs in slow mode: the fast loop would keep the test inside it.
        dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
        dir.write("SPRACHE.INI", "[Sprache]\r\nSprache=1\r\n");
    }
    void TearDown() override
    {
        program.reset();
        SetModalRunner({});
        SetMessageBoxHandler({});
        SetProgramFolder("");
        SetUiLanguage(0);
        Program() = ProgramState{};
    }

    // Starts the program as its entry does and lets the event loop show it.
    void Launch(const std::vector<std::string>& params)
    {
        program.reset();
        program = std::make_unique<TProgram>();
        program->Launch(dir.path() + "velmarok40", params);
        // Instead of the program's own end of the event loop.
        Main().OnClosed = [this] { ++closed; };
        ASSERT_TRUE(QTest::qWaitFor([this] { return Main().isVisible(); }, 5000));
        QTest::qWait(20);
    }
    TForm1& Main() const { return program->Main(); }
    TFrontplatte& Panel() const { return *Main().PanelWindow(); }
    TSheetView& View() const { return *Main().PlatineScrollbox; }
    QWidget* Viewport() const { return View().viewport(); }
    std::string Title() const { return Main().windowTitle().toStdString(); }

    TIOBauteil* Component(const std::string& name) const
    {
        for (auto& o : Main().RootSheet().Objects)
            if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && c->Name() == name)
                return c;
        return nullptr;
    }
    template <class T>
    T* Element(const std::string& name) const
    {
        TIOBauteil* c = Component(name);
        return c ? dynamic_cast<T*>(c->FrontElement) : nullptr;
    }

    // Sheet points in the viewport; zooms out until all of them show.
    QPoint At(TPoint p) const { return View().SheetToScreen(p); }
    QPoint At(const TBauteilPin& pin) const { return At(TPoint{pin.X, pin.Y}); }
    QPoint Centre(const TIOBauteil& c) const
    {
        return At(TPoint{(c.Body.left + c.Body.right) / 2, (c.Body.top + c.Body.bottom) / 2});
    }
    void ShowPoints(const std::vector<TPoint>& points)
    {
        for (int i = 0; i < 10; ++i) {
            const QRect r = Viewport()->rect().adjusted(30, 30, -30, -30);
            bool all = true;
            for (TPoint p : points)
                all = all && r.contains(At(p));
            if (all)
                return;
            QTest::mouseClick(Main().tb_ZoomMinus, Qt::LeftButton);
        }
        FAIL() << "the points do not fit into the view";
    }
    void Click(QPoint at, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(Viewport(), b, {}, at); }
    // A move with no button held, as the window system delivers it.
    void Move(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), Viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &e);
    }
    // Press, release, double click, release: the order the window system uses.
    void DoubleClick(QPoint at)
    {
        Click(at);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
    }
    void Press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    void ClickPanel(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    test::TempDir dir;
    std::unique_ptr<TProgram> program;
    std::string project;
    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    std::function<int(QDialog&)> onDialog;
    int answer = IDNO;
    int closed = 0;
};

} // namespace vk::e2e
