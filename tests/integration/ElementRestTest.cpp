// Every front-panel element, shown on its own, comes to rest: nothing it
// does while painting may ask for the next paint. An element that restyles
// a child widget from its paint repaints without end, costs a core and
// slows every run it is part of. Nor may its painting leave the painter
// unbalanced (Qt says so only as a warning).
#include "app/main/Program.h"
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Element.h"

#include <QEvent>
#include <QString>

#include <string>
#include <vector>
#include <QTest>
#include <gtest/gtest.h>

namespace vk {
namespace {

struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

std::vector<std::string>& PainterWarnings()
{
    static std::vector<std::string> w;
    return w;
}

void CatchPainterWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith("QPainter"))
        PainterWarnings().push_back(text.toStdString());
}

TEST(ElementRest, EveryShownElementStopsPainting)
{
    PainterWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(CatchPainterWarnings);
    RegisterAllClasses();
    const auto names = RegisteredElementClasses();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::unique_ptr<TFP_Element> e = CreateElementByName(name);
        ASSERT_TRUE(e) << name;
        e->resize(200, 120);
        e->show();
        if (!QTest::qWaitForWindowExposed(e.get()))
            continue;
        QTest::qWait(20);
        PaintCount count;
        e->installEventFilter(&count);
        QTest::qWait(150);
        e->removeEventFilter(&count);
        // A clock or a blinking mark may repaint a few times; a loop paints
        // hundreds of times.
        EXPECT_LE(count.paints, 10) << name;
        for (const std::string& w : PainterWarnings())
            ADD_FAILURE() << name << ": " << w;
        PainterWarnings().clear();
    }
    qInstallMessageHandler(previous);
}

} // namespace
} // namespace vk
