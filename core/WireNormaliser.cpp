#include "core/WireNormaliser.h"

#include "core/BtPin.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace vk {

namespace {

uint64_t key(TPoint p)
{
    return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y);
}

// The line a piece lies on: its x for a vertical piece, its y otherwise.
// Two pieces can only merge, and one can only hold another's end, on the
// same line.
int32_t lineOf(const TSegment& s)
{
    return s.IsVertical() ? s.X1 : s.Y1;
}
int32_t lo(const TSegment& s) { return s.IsVertical() ? s.Y1 : s.X1; }
int32_t hi(const TSegment& s) { return s.IsVertical() ? s.Y2 : s.X2; }

// Points on a line, each with the piece that ends there, sorted along it.
using TLineEnds = std::unordered_map<int32_t, std::vector<std::pair<int32_t, TSegment*>>>;

void addEnds(TLineEnds& rows, TLineEnds& cols, TSegment* s)
{
    for (TPoint p : {s->Start(), s->End()}) {
        rows[p.y].emplace_back(p.x, s);
        cols[p.x].emplace_back(p.y, s);
        if (s->Start() == s->End())
            break;
    }
}

void sortEnds(TLineEnds& ends)
{
    for (auto& [line, v] : ends)
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The ends lying strictly inside piece s.
template <class F>
void forEndsInside(const TLineEnds& rows, const TLineEnds& cols, const TSegment& s, F&& f)
{
    const TLineEnds& ends = s.IsVertical() ? cols : rows;
    auto it = ends.find(lineOf(s));
    if (it == ends.end())
        return;
    const auto& v = it->second;
    auto from = std::upper_bound(v.begin(), v.end(), lo(s), [](int32_t x, const auto& e) { return x < e.first; });
    for (auto e = from; e != v.end() && e->first < hi(s); ++e)
        f(e->first, e->second);
}

// The closed box of a piece, whichever way its ends lie.
TRect boxOf(const TSegment& s)
{
    return {std::min(s.X1, s.X2), std::min(s.Y1, s.Y2), std::max(s.X1, s.X2), std::max(s.Y1, s.Y2)};
}

uint64_t cellKey(int32_t col, int32_t row)
{
    return (uint64_t(uint32_t(col)) << 32) | uint32_t(row);
}

// A selection this small next to the sheet's pieces is looked up in the index.
bool byIndex(size_t pieces, size_t sheetPieces)
{
    constexpr size_t kFew = 8;
    return pieces <= kFew || pieces * 8 <= sheetPieces;
}

} // namespace

bool TWireNormaliser::inWorkList(const TSegment* s) const
{
    return s->WorkSlot < work_.size() && work_[s->WorkSlot] == s;
}

int TWireNormaliser::endsAt(TPoint p) const
{
    const int* n = ends_.find(key(p));
    return n ? *n : 0;
}

void TWireNormaliser::countEnds(const TSegment& s, int d)
{
    // A pin's stub is a single point and counts once, like any other end.
    ends_[key(s.Start())] += d;
    if (s.End() != s.Start())
        ends_[key(s.End())] += d;
}

void TWireNormaliser::reserve(size_t pieces)
{
    work_.reserve(pieces);
    ends_.reserve(pieces * 2);
}

void TWireNormaliser::addToWorkList(TSegment* s)
{
    if (inWorkList(s))
        return;
    s->WorkSlot = uint32_t(work_.size());
    work_.push_back(s);
    countEnds(*s, +1);
}

std::vector<TSegment*> TWireNormaliser::WorkList() const
{
    std::vector<TSegment*> v;
    for (TSegment* s : work_)
        if (s)
            v.push_back(s);
    return v;
}

// Adds every piece of `others` that touches one of `pieces`: they share an
// end, or an end of one lies inside the other. For a selection that is a
// good part of the sheet: the others are indexed for this pass alone.
void TWireNormaliser::addTouching(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others)
{
    if (pieces.empty() || others.empty())
        return;
    std::unordered_map<uint64_t, std::vector<TSegment*>> atEnd;
    std::unordered_map<int32_t, std::vector<TSegment*>> rows, cols;
    TLineEnds rowEnds, colEnds;
    for (TSegment* t : others) {
        atEnd[key(t->Start())].push_back(t);
        if (t->End() != t->Start())
            atEnd[key(t->End())].push_back(t);
        (t->IsVertical() ? cols : rows)[lineOf(*t)].push_back(t);
        addEnds(rowEnds, colEnds, t);
    }
    sortEnds(rowEnds);
    sortEnds(colEnds);
    for (TSegment* s : pieces) {
        auto take = [&](TSegment* t) {
            if (t != s)
                addToWorkList(t);
        };
        for (TPoint p : {s->Start(), s->End()}) {
            if (auto it = atEnd.find(key(p)); it != atEnd.end())
                for (TSegment* t : it->second)
                    take(t);
            if (auto it = rows.find(p.y); it != rows.end())
                for (TSegment* t : it->second)
                    if (t->ContainsPoint(p))
                        take(t);
            if (auto it = cols.find(p.x); it != cols.end())
                for (TSegment* t : it->second)
                    if (t->ContainsPoint(p))
                        take(t);
        }
        forEndsInside(rowEnds, colEnds, *s, [&](int32_t, TSegment* t) { take(t); });
    }
}

// The same pieces as addTouching takes, in the same order, from the sheet's
// index: for each piece, the unselected ones sharing its start, holding its
// start inside (lying, then standing), the same for its end, then those with
// an end inside it, along it; pieces alike in that in drawing order.
void TWireNormaliser::addTouchingListed(const std::vector<TSegment*>& pieces)
{
    struct Hit {
        int kind;
        int32_t along;
        uint64_t order;
        TSegment* piece;
    };
    std::vector<Hit> hits;
    for (TSegment* s : pieces) {
        hits.clear();
        const TPoint ends[2] = {s->Start(), s->End()};
        forListedNear(boxOf(*s), [&](TSegment* t) {
            if (t == s || t->GetSelected())
                return;
            for (int k = 0; k < 2; ++k) {
                const TPoint p = ends[k];
                if (t->Start() == p || t->End() == p)
                    hits.push_back({3 * k, 0, t->Order, t});
                if (t->ContainsPoint(p))
                    hits.push_back({3 * k + (t->IsVertical() ? 2 : 1), 0, t->Order, t});
            }
            for (TPoint q : {t->Start(), t->End()}) {
                if (s->ContainsPoint(q))
                    hits.push_back({6, s->IsVertical() ? q.y : q.x, t->Order, t});
                if (t->Start() == t->End())
                    break;
            }
        });
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return std::tie(a.kind, a.along, a.order) < std::tie(b.kind, b.along, b.order);
        });
        for (const Hit& h : hits)
            addToWorkList(h.piece);
    }
}

bool TWireNormaliser::canMerge(const TSegment& s, const TSegment& t) const
{
    if (s.IsStub() || t.IsStub() || s.IsVertical() != t.IsVertical())
        return false;
    auto ok = [this](TPoint p) { return endsAt(p) < 3; };
    return (s.Start() == t.End() && ok(s.Start())) || (s.End() == t.Start() && ok(s.End())) ||
           (s.Start() == t.Start() && ok(s.Start())) || (s.End() == t.End() && ok(s.End())) ||
           (s.ContainsPoint(t.Start()) && ok(t.Start())) || (s.ContainsPoint(t.End()) && ok(t.End())) ||
           (t.ContainsPoint(s.Start()) && ok(s.Start())) || (t.ContainsPoint(s.End()) && ok(s.End()));
}

// One sweep along a line of pieces sorted by their start; a piece can only
// touch those starting before its end. Of two merged pieces the one taken up
// first stays, grown; the other leaves the sheet.
bool TWireNormaliser::mergeLine(std::vector<TSegment*>& line)
{
    std::sort(line.begin(), line.end(), [](const TSegment* a, const TSegment* b) { return lo(*a) < lo(*b); });
    bool any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!line[i])
            continue;
        for (size_t j = i + 1; j < line.size(); ++j) {
            if (!line[j])
                continue;
            if (lo(*line[j]) > hi(*line[i]))
                break;
            if (!canMerge(*line[i], *line[j]))
                continue;
            const bool firstStays = line[i]->WorkSlot < line[j]->WorkSlot;
            TSegment& s = firstStays ? *line[i] : *line[j];
            TSegment& t = firstStays ? *line[j] : *line[i];
            // The grown piece's ends keep the dots that were drawn there.
            countEnds(s, -1);
            if (s.IsVertical() ? t.Y1 < s.Y1 : t.X1 < s.X1)
                s.DotStart = t.DotStart;
            if (s.IsVertical() ? t.Y2 > s.Y2 : t.X2 > s.X2)
                s.DotEnd = t.DotEnd;
            if (s.IsVertical()) {
                s.Y1 = std::min(s.Y1, t.Y1);
                s.Y2 = std::max(s.Y2, t.Y2);
            } else {
                s.X1 = std::min(s.X1, t.X1);
                s.X2 = std::max(s.X2, t.X2);
            }
            countEnds(s, +1);
            Moved(s);
            Forget(&t);
            merged_.push_back(&t);
            sheet_.Invalidate(&s);
            line[i] = &s;
            line[j] = nullptr;
            any = true;
        }
    }
    line.erase(std::remove(line.begin(), line.end(), nullptr), line.end());
    return any;
}

void TWireNormaliser::mergePass()
{
    std::unordered_map<int64_t, std::vector<TSegment*>> lines;
    for (TSegment* s : work_)
        if (s && !s->IsStub())
            lines[(int64_t(lineOf(*s)) << 1) | (s->IsVertical() ? 1 : 0)].push_back(s);
    // A merge lowers the count of ends on a point, which can free another
    // merge on the same line: sweep again until nothing changes.
    for (auto& [k, line] : lines)
        while (line.size() > 1 && mergeLine(line)) {
        }
}

// A piece that holds another's end inside is cut there, into pieces in order
// along it. Two selected pieces do not cut each other: they were moved together.
void TWireNormaliser::splitPass()
{
    // Among selected pieces alone nothing is cut (a whole selection moved).
    if (std::none_of(work_.begin(), work_.end(), [](const TSegment* s) { return s && !s->GetSelected(); }))
        return;
    TLineEnds rowEnds, colEnds;
    for (TSegment* s : work_)
        if (s)
            addEnds(rowEnds, colEnds, s);
    sortEnds(rowEnds);
    sortEnds(colEnds);
    const std::vector<TSegment*> pieces = WorkList();
    std::vector<std::pair<int32_t, bool>> cuts;   // point along the line, cut by an unselected end
    for (TSegment* a : pieces) {
        cuts.clear();
        forEndsInside(rowEnds, colEnds, *a, [&](int32_t at, TSegment* b) {
            if (!cuts.empty() && cuts.back().first == at)
                cuts.back().second |= !b->GetSelected();
            else
                cuts.emplace_back(at, !b->GetSelected());
        });
        TSegment* cur = a;
        for (auto [at, byUnselected] : cuts) {
            if (cur->GetSelected() && !byUnselected)
                continue;
            const TPoint p = cur->IsVertical() ? TPoint{cur->X1, at} : TPoint{at, cur->Y1};
            const TPoint oldEnd = cur->End();
            countEnds(*cur, -1);
            if (cur->IsVertical())
                cur->Y2 = p.y;
            else
                cur->X2 = p.x;
            countEnds(*cur, +1);
            Moved(*cur);
            sheet_.Invalidate(cur);
            TSegment& rest = sheet_.AddWirePiece(p, oldEnd);
            addToWorkList(&rest);
            cur = &rest;
        }
    }
}

void TWireNormaliser::junctionDots()
{
    for (TSegment* s : work_) {
        if (!s)
            continue;
        const bool before[2] = {s->DotStart, s->DotEnd};
        const int nStart = endsAt(s->Start()), nEnd = endsAt(s->End());
        if (nStart > 2)
            s->DotStart = true;
        else if (nStart == 2)
            s->DotStart = false;
        if (nEnd > 2)
            s->DotEnd = true;
        else if (nEnd == 2)
            s->DotEnd = false;
        if (before[0] != s->DotStart || before[1] != s->DotEnd)
            sheet_.Invalidate(s);
    }
}

void TWireNormaliser::connectedMarks(bool connect)
{
    for (TSegment* s : work_) {
        TBauteilPin* pin = s ? s->Pin() : nullptr;
        if (!pin)
            continue;
        const int n = endsAt(s->StubPoint());
        if (connect && n > 1) {
            pin->Connected = true;
            sheet_.Invalidate(s->OwnerComponent);
        } else if (!connect && n < 2) {
            pin->Connected = false;
            sheet_.Invalidate(s->OwnerComponent);
        }
    }
}

void TWireNormaliser::AroundNewPiece(TSegment& s)
{
    currentIndex();
    addTouchingListed({&s});
    addToWorkList(&s);
    settle(true);
}

void TWireNormaliser::AroundSelection()
{
    std::vector<TSegment*> selected, others;
    sheetWires(selected, others);
    reserve(selected.size());
    touching(selected, others);
    for (TSegment* s : selected)
        addToWorkList(s);
    settle(true);
}

void TWireNormaliser::DetachSelected()
{
    std::vector<TSegment*> selected, others;
    sheetWires(selected, others);
    reserve(selected.size());
    touching(selected, others);
    detach(selected);
}

void TWireNormaliser::DetachSelected(const std::vector<TSegment*>& selected, size_t sheetPieces)
{
    if (!byIndex(selected.size(), sheetPieces)) {
        DetachSelected();
        return;
    }
    reserve(selected.size());
    if (!selected.empty()) {
        currentIndex();
        addTouchingListed(selected);
    }
    detach(selected);
}

// The pieces touching the selected ones: from the sheet's index for a
// selection much smaller than the sheet, else from the others indexed for
// this pass (a selection of everything has none to look at).
void TWireNormaliser::touching(const std::vector<TSegment*>& selected, const std::vector<TSegment*>& others)
{
    if (selected.empty())
        return;
    if (byIndex(selected.size(), selected.size() + others.size())) {
        currentIndex();
        addTouchingListed(selected);
    } else {
        addTouching(selected, others);
    }
}

// The selected pieces lose their dots and pin marks; the pieces taken up
// settle without them.
void TWireNormaliser::detach(const std::vector<TSegment*>& selected)
{
    for (TSegment* s : selected) {
        s->DotStart = s->DotEnd = false;
        if (TBauteilPin* pin = s->Pin()) {
            pin->Connected = false;
            sheet_.Invalidate(s->OwnerComponent);
        }
    }
    settle(false);
}

void TWireNormaliser::All()
{
    reserve(sheet_.Objects.size());
    for (auto& o : sheet_.Objects)
        if (auto* s = AsWire(o.get()))
            addToWorkList(s);
    settle(true);
}

// The sheet's pieces, selected or not, in one walk over its objects.
void TWireNormaliser::sheetWires(std::vector<TSegment*>& selected, std::vector<TSegment*>& others) const
{
    for (auto& o : sheet_.Objects)
        if (auto* s = AsWire(o.get()))
            (s->GetSelected() ? selected : others).push_back(s);
}

// The passes over the work list; dots after the split, so that points made
// by a split get theirs too.
void TWireNormaliser::settle(bool connect)
{
    mergePass();
    if (!merged_.empty()) {
        std::vector<TBauteil*> gone;
        gone.swap(merged_);
        sheet_.DeleteObjects(gone);
    }
    splitPass();
    junctionDots();
    connectedMarks(connect);
    for (TSegment* s : work_)
        if (s)
            s->WorkSlot = TSegment::kNoWorkSlot;
    work_.clear();
    ends_.clear();
}

// ---- the wire index ----

void TWireNormaliser::dropIndex()
{
    // Nothing listed is looked at: after a change past the sheet some of it
    // may be gone.
    indexed_ = false;
    objectCount_ = 0;
    cells_.clear();
    buckets_.clear();
    wide_.clear();
    moved_.clear();
}

void TWireNormaliser::buildIndex()
{
    dropIndex();
    auto& objects = sheet_.Objects;
    uint64_t last = 0;
    bool ordered = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        TBauteil* o = objects[i].get();
        ordered = ordered && o->Order > last;
        last = o->Order;
        if (auto* s = AsWire(o)) {
            s->WireIndex = {};
            list(*s);
        }
    }
    // Hits are put into drawing order by the pieces' Order: objects put on
    // the sheet past it get theirs now.
    if (!ordered)
        sheet_.RenumberOrder();
    objectCount_ = objects.size();
    indexed_ = true;
}

void TWireNormaliser::currentIndex()
{
    if (!indexed_ || objectCount_ != sheet_.Objects.size())
        buildIndex();
    else
        flushMoves();
}

void TWireNormaliser::list(TSegment& s)
{
    const TRect b = boxOf(s);
    auto& e = s.WireIndex;
    e.listed = true;
    e.moved = false;
    e.c0 = b.left >> kCellShift;
    e.c1 = b.right >> kCellShift;
    e.r0 = b.top >> kCellShift;
    e.r1 = b.bottom >> kCellShift;
    e.wide = (int64_t(e.c1) - e.c0 + 1) * (int64_t(e.r1) - e.r0 + 1) > kMaxCells;
    if (e.wide) {
        wide_.push_back(&s);
        return;
    }
    for (int32_t r = e.r0; r <= e.r1; ++r)
        for (int32_t c = e.c0; c <= e.c1; ++c) {
            auto [slot, made] = cells_.emplace(cellKey(c, r), 0);
            if (made) {
                *slot = uint32_t(buckets_.size());
                buckets_.emplace_back();
            }
            buckets_[*slot].push_back(&s);
        }
}

void TWireNormaliser::unlist(TSegment& s)
{
    auto& e = s.WireIndex;
    if (!e.listed)
        return;
    const auto drop = [&s](std::vector<TSegment*>& v) {
        auto it = std::find(v.begin(), v.end(), &s);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    };
    if (e.wide) {
        drop(wide_);
    } else {
        for (int32_t r = e.r0; r <= e.r1; ++r)
            for (int32_t c = e.c0; c <= e.c1; ++c)
                if (const uint32_t* slot = cells_.find(cellKey(c, r)))
                    drop(buckets_[*slot]);
    }
    e.listed = false;
    e.wide = false;
}

void TWireNormaliser::flushMoves()
{
    for (TSegment* s : moved_) {
        if (!s->WireIndex.moved)
            continue;
        s->WireIndex.moved = false;
        if (s->WireIndex.listed) {
            unlist(*s);
            list(*s);
        }
    }
    moved_.clear();
}

template <class F>
void TWireNormaliser::forListedNear(const TRect& box, F&& each)
{
    if (++stamp_ == 0) {
        for (auto& bucket : buckets_)
            for (TSegment* t : bucket)
                t->WireIndex.seen = 0;
        for (TSegment* t : wide_)
            t->WireIndex.seen = 0;
        stamp_ = 1;
    }
    const auto visit = [&](TSegment* t) {
        if (t->WireIndex.seen != stamp_) {
            t->WireIndex.seen = stamp_;
            each(t);
        }
    };
    for (TSegment* t : wide_)
        visit(t);
    const int32_t c0 = std::min(box.left, box.right) >> kCellShift, c1 = std::max(box.left, box.right) >> kCellShift;
    const int32_t r0 = std::min(box.top, box.bottom) >> kCellShift, r1 = std::max(box.top, box.bottom) >> kCellShift;
    if ((int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxCells) {
        for (auto& bucket : buckets_)
            for (TSegment* t : bucket)
                visit(t);
        return;
    }
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            if (const uint32_t* slot = cells_.find(cellKey(c, r)))
                for (TSegment* t : buckets_[*slot])
                    visit(t);
}

std::vector<TSegment*> TWireNormaliser::IndexedNear(const TRect& box)
{
    currentIndex();
    std::vector<TSegment*> found;
    forListedNear(box, [&](TSegment* t) { found.push_back(t); });
    return found;
}

void TWireNormaliser::Added(TBauteil& o)
{
    if (!indexed_)
        return;
    if (objectCount_ + 1 != sheet_.Objects.size()) {
        dropIndex();
        return;
    }
    ++objectCount_;
    if (auto* s = AsWire(&o)) {
        s->WireIndex = {};
        list(*s);
    }
}

void TWireNormaliser::Removed(const std::vector<TBauteil*>& gone)
{
    if (!indexed_)
        return;
    // Most of the sheet gone (cleared): made anew when next asked.
    if (objectCount_ != sheet_.Objects.size() + gone.size() || gone.size() * 2 > objectCount_) {
        dropIndex();
        return;
    }
    // Every piece that moved is still alive here, on the sheet or among
    // those going.
    flushMoves();
    for (TBauteil* o : gone)
        if (auto* s = AsWire(o))
            unlist(*s);
    objectCount_ = sheet_.Objects.size();
}

void TWireNormaliser::Moved(TSegment& s)
{
    if (indexed_ && s.WireIndex.listed && !s.WireIndex.moved) {
        s.WireIndex.moved = true;
        moved_.push_back(&s);
        // Most of the sheet dragged: indexing it anew when next asked costs
        // less than listing each piece again.
        if (moved_.size() > 1024 && moved_.size() * 2 > objectCount_)
            dropIndex();
    }
}

void TWireNormaliser::Forget(const TBauteil* o)
{
    if (work_.empty())
        return;
    const TSegment* s = AsWire(o);
    if (!s || !inWorkList(s))
        return;
    TSegment* piece = std::exchange(work_[s->WorkSlot], nullptr);
    countEnds(*piece, -1);
    piece->WorkSlot = TSegment::kNoWorkSlot;
}

} // namespace vk
