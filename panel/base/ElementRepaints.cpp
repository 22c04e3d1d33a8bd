#include "panel/base/ElementRepaints.h"

#include "panel/base/FP_Element.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vk {

namespace {

// About fifty pictures a second: more than a screen shows is wasted.
constexpr int kIntervalMs = 20;
// Up to this many changed elements under one parent are repainted one by
// one; more, and the parent repaints the rectangle that holds them, which
// Qt paints in one walk over the children instead of one per element.
constexpr size_t kSingly = 8;

struct TBatch {
    bool on = false;
    std::vector<TFP_Element*> marked;
    std::vector<TFP_Element*> flushing;
    QPointer<QTimer> timer;   // the application's child: it goes with it
    int elements = 0;         // alive, for the list's room
};

TBatch& batch()
{
    static TBatch b;
    return b;
}

} // namespace

void CountElements(int delta) { batch().elements += delta; }

bool BatchedRepaints() { return batch().on; }

void RepaintElement(TFP_Element& e)
{
    TBatch& b = batch();
    if (!b.on) {
        e.update();
        return;
    }
    if (e.RepaintMarked)
        return;
    e.RepaintMarked = true;
    b.marked.push_back(&e);
}

namespace {

// Qt does not repaint an opaque child with its parent: such a part is
// repainted by itself.
bool Opaque(const QWidget& w) { return w.testAttribute(Qt::WA_OpaquePaintEvent) || w.autoFillBackground(); }

} // namespace

void RepaintPart(QWidget& w)
{
    if (batch().on)
        for (QWidget* p = &w; p; p = p->parentWidget())
            if (auto* e = dynamic_cast<TFP_Element*>(p)) {
                if (p != &w && Opaque(w))
                    e->OpaquePartsMarked = true;
                RepaintElement(*e);
                return;
            }
    w.update();
}

void FlushElementRepaints()
{
    TBatch& b = batch();
    if (b.marked.empty())
        return;
    // Repaints made while flushing (none are expected) go to the next batch.
    b.flushing.swap(b.marked);
    for (TFP_Element* e : b.flushing)
        e->RepaintMarked = false;
    // Group by parent; panels have few parents, so a short scan finds each.
    struct TGroup {
        QWidget* parent;
        QRect bounds;
        size_t count;
    };
    TGroup groups[16];
    size_t nGroups = 0;
    for (TFP_Element* e : b.flushing) {
        QWidget* p = e->parentWidget();
        size_t g = 0;
        while (g < nGroups && groups[g].parent != p)
            ++g;
        if (g == nGroups) {
            if (nGroups == std::size(groups) || !p)
                continue;   // repainted one by one below
            groups[nGroups++] = {p, QRect(), 0};
        }
        groups[g].bounds |= e->geometry();
        ++groups[g].count;
    }
    for (TFP_Element* e : b.flushing) {
        QWidget* p = e->parentWidget();
        const TGroup* g = std::find_if(groups, groups + nGroups, [p](const TGroup& x) { return x.parent == p; });
        if (g == groups + nGroups || g->count <= kSingly)
            e->update();
    }
    for (size_t g = 0; g < nGroups; ++g)
        if (groups[g].count > kSingly)
            groups[g].parent->update(groups[g].bounds);
    for (TFP_Element* e : b.flushing)
        if (e->OpaquePartsMarked) {
            e->OpaquePartsMarked = false;
            for (QWidget* part : e->findChildren<QWidget*>())
                if (Opaque(*part))
                    part->update();
        }
    b.flushing.clear();
}

void SetBatchedRepaints(bool on)
{
    TBatch& b = batch();
    if (on == b.on)
        return;
    if (on) {
        b.marked.reserve(size_t(std::max(b.elements, 64)));
        b.flushing.reserve(b.marked.capacity());
        if (!b.timer) {
            b.timer = new QTimer(QCoreApplication::instance());
            b.timer->setInterval(kIntervalMs);
            QObject::connect(b.timer.data(), &QTimer::timeout, [] { FlushElementRepaints(); });
        }
        b.on = true;
        b.timer->start();
        return;
    }
    b.on = false;
    if (b.timer)
        b.timer->stop();
    FlushElementRepaints();
}

void ForgetElementRepaint(TFP_Element& e)
{
    if (!e.RepaintMarked)
        return;
    TBatch& b = batch();
    b.marked.erase(std::remove(b.marked.begin(), b.marked.end(), &e), b.marked.end());
    e.RepaintMarked = false;
    e.OpaquePartsMarked = false;
}

} // namespace vk
