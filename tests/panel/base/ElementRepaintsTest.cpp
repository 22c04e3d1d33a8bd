// Repaints of panel elements while a run batches them: a change marks its
// element, the flush repaints each changed element once (many under one
// parent through the parent), and elements that go away or a run's end lose
// nothing.
#include "panel/base/ElementRepaints.h"
#include "panel/base/FP_Element.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>

#include <memory>
#include <vector>

using namespace vk;

namespace {

class TCountingElement : public TFP_Element {
public:
    using TFP_Element::TFP_Element;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        TFP_Element::paintEvent(e);
    }
};

// A painter inside an element, as displays have them.
class TCountingPart : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A shown window with a panel page that holds elements in a row, nothing
// pending. The page is no window of its own, as on the panel window.
struct Panel {
    QWidget window;
    QWidget* page;
    std::vector<TCountingElement*> elements;
    explicit Panel(int n)
    {
        window.resize(40 * n + 40, 200);
        page = new QWidget(&window);
        page->setGeometry(0, 0, 40 * n + 40, 200);
        for (int k = 0; k < n; ++k) {
            auto* e = new TCountingElement(page);
            e->setGeometry(10 + 40 * k, 10, 30, 30);
            elements.push_back(e);
        }
        window.show();
        Settle();
    }
    ~Panel() { SetBatchedRepaints(false); }
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        for (auto* e : elements)
            e->paints = 0;
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ElementRepaints, WithoutARunAChangeRepaintsAtOnce)
{
    Panel p(2);
    ASSERT_FALSE(BatchedRepaints());
    p.elements[0]->ShowChange();
    EXPECT_FALSE(p.elements[0]->RepaintMarked);
    Panel::Pump();
    EXPECT_EQ(p.elements[0]->paints, 1);
    EXPECT_EQ(p.elements[1]->paints, 0);
}

TEST(ElementRepaints, ChangesOfARunAreMarkedAndRepaintedOncePerFlush)
{
    Panel p(3);
    SetBatchedRepaints(true);
    for (int i = 0; i < 100; ++i)
        p.elements[1]->ShowChange();
    EXPECT_TRUE(p.elements[1]->RepaintMarked);
    EXPECT_FALSE(p.elements[0]->RepaintMarked);
    FlushElementRepaints();
    EXPECT_FALSE(p.elements[1]->RepaintMarked);
    Panel::Pump();
    EXPECT_EQ(p.elements[1]->paints, 1);
    EXPECT_EQ(p.elements[0]->paints, 0);
    EXPECT_EQ(p.elements[2]->paints, 0);
    // Nothing changed: a flush repaints nothing.
    FlushElementRepaints();
    Panel::Pump();
    EXPECT_EQ(p.elements[1]->paints, 1);
}

TEST(ElementRepaints, ManyChangesUnderOneParentRepaintEveryChangedElement)
{
    Panel p(30);
    SetBatchedRepaints(true);
    for (int k = 2; k < 20; ++k)
        p.elements[k]->ShowChange();
    FlushElementRepaints();
    Panel::Pump();
    for (int k = 2; k < 20; ++k)
        EXPECT_EQ(p.elements[k]->paints, 1) << k;
    // Outside the changed ones' bounds nothing is painted.
    EXPECT_EQ(p.elements[0]->paints, 0);
    EXPECT_EQ(p.elements[29]->paints, 0);
}

TEST(ElementRepaints, AnElementThatGoesAwayLeavesTheBatchAndTheEndOfARunPaintsTheRest)
{
    Panel p(3);
    SetBatchedRepaints(true);
    auto* going = p.elements[0];
    going->ShowChange();
    p.elements[2]->ShowChange();
    delete going;
    p.elements.erase(p.elements.begin());
    SetBatchedRepaints(false);   // flushes what is left
    EXPECT_FALSE(p.elements[1]->RepaintMarked);
    Panel::Pump();
    EXPECT_EQ(p.elements[1]->paints, 1);
    EXPECT_EQ(p.elements[0]->paints, 0);
}

// A child paints with its element, unless it paints all its pixels itself
// (an opaque painter), which Qt leaves alone when the element repaints.
TEST(ElementRepaints, APartInsideAnElementMarksTheElementAndOpaquePartsRepaintToo)
{
    Panel p(1);
    auto* plain = new TCountingPart(p.elements[0]);
    plain->setGeometry(2, 2, 10, 10);
    auto* opaque = new TCountingPart(p.elements[0]);
    opaque->setGeometry(14, 2, 10, 10);
    opaque->setAttribute(Qt::WA_OpaquePaintEvent);
    plain->show();
    opaque->show();
    Panel::Pump();
    p.elements[0]->paints = plain->paints = opaque->paints = 0;
    SetBatchedRepaints(true);
    RepaintPart(*plain);
    EXPECT_TRUE(p.elements[0]->RepaintMarked);
    FlushElementRepaints();
    Panel::Pump();
    EXPECT_EQ(p.elements[0]->paints, 1);
    EXPECT_EQ(plain->paints, 1);
    RepaintPart(*opaque);
    FlushElementRepaints();
    Panel::Pump();
    EXPECT_EQ(opaque->paints, 1);
}
