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
// end, or an end of one lies inside the other.
void TWireNormaliser::addTouching(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others)
{
    if (pieces.empty() || others.empty())
        return;
    // A wire drawn or a few pieces deleted: testing each other piece directly
    // costs less than indexing the whole sheet.
    constexpr size_t kFew = 8;
    if (pieces.size() <= kFew) {
        addTouchingFew(pieces, others);
        return;
    }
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

// The same pieces as the index would give, in the same order: for each piece,
// those sharing its start, holding its start inside (lying, then standing),
// the same for its end, then those with an end inside it, along it.
void TWireNormaliser::addTouchingFew(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others)
{
    struct Hit {
        int kind;
        int32_t along;
        uint32_t order;
        TSegment* piece;
    };
    std::vector<Hit> hits;
    for (TSegment* s : pieces) {
        hits.clear();
        const TPoint ends[2] = {s->Start(), s->End()};
        for (uint32_t j = 0; j < others.size(); ++j) {
            TSegment* t = others[j];
            if (t == s)
                continue;
            for (int k = 0; k < 2; ++k) {
                const TPoint p = ends[k];
                if (t->Start() == p || t->End() == p)
                    hits.push_back({3 * k, 0, j, t});
                if (t->ContainsPoint(p))
                    hits.push_back({3 * k + (t->IsVertical() ? 2 : 1), 0, j, t});
            }
            for (TPoint q : {t->Start(), t->End()}) {
                if (s->ContainsPoint(q))
                    hits.push_back({6, s->IsVertical() ? q.y : q.x, j, t});
                if (t->Start() == t->End())
                    break;
            }
        }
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
    std::vector<TSegment*> selected, others;
    sheetWires(selected, others);
    addTouching({&s}, others);
    addToWorkList(&s);
    settle(true);
}

void TWireNormaliser::AroundSelection()
{
    std::vector<TSegment*> selected, others;
    sheetWires(selected, others);
    reserve(selected.size());
    addTouching(selected, others);
    for (TSegment* s : selected)
        addToWorkList(s);
    settle(true);
}

void TWireNormaliser::DetachSelected()
{
    std::vector<TSegment*> selected, others;
    sheetWires(selected, others);
    reserve(selected.size());
    addTouching(selected, others);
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
