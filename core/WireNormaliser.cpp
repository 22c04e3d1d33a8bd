#include "core/WireNormaliser.h"

#include "core/BtPin.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

#include <algorithm>

namespace vk {

namespace {

TSegment* asWire(TBauteil* o)
{
    return dynamic_cast<TSegment*>(o);
}

} // namespace

int TWireNormaliser::endsAt(TPoint p) const
{
    int n = 0;
    for (const TSegment* s : work_)
        if (s->Start() == p || s->End() == p)
            ++n;
    return n;
}

void TWireNormaliser::addToWorkList(TSegment* s)
{
    if (std::find(work_.begin(), work_.end(), s) == work_.end())
        work_.push_back(s);
}

void TWireNormaliser::addTouching(TSegment* s)
{
    auto touch = [](const TSegment& a, const TSegment& b) {
        return a.Start() == b.Start() || a.Start() == b.End() || a.End() == b.Start() ||
               a.End() == b.End() || a.ContainsPoint(b.Start()) || a.ContainsPoint(b.End()) ||
               b.ContainsPoint(a.Start()) || b.ContainsPoint(a.End());
    };
    for (auto& o : sheet_.Objects) {
        auto* t = asWire(o.get());
        if (t && t != s && !t->GetSelected() && touch(*s, *t))
            addToWorkList(t);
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

void TWireNormaliser::mergePass()
{
    bool found = true;
    while (found) {
        found = false;
        for (size_t i = 0; i < work_.size() && !found; ++i)
            for (size_t j = i + 1; j < work_.size() && !found; ++j) {
                TSegment& s = *work_[i];
                TSegment& t = *work_[j];
                if (!canMerge(s, t))
                    continue;
                // The grown piece's ends keep the dots that were drawn there.
                const bool startFromT = s.IsVertical() ? t.Y1 < s.Y1 : t.X1 < s.X1;
                const bool endFromT = s.IsVertical() ? t.Y2 > s.Y2 : t.X2 > s.X2;
                if (startFromT)
                    s.DotStart = t.DotStart;
                if (endFromT)
                    s.DotEnd = t.DotEnd;
                if (s.IsVertical()) {
                    s.Y1 = std::min(s.Y1, t.Y1);
                    s.Y2 = std::max(s.Y2, t.Y2);
                } else {
                    s.X1 = std::min(s.X1, t.X1);
                    s.X2 = std::max(s.X2, t.X2);
                }
                sheet_.DeleteObject(&t);   // also takes it off the work list
                sheet_.Invalidate(&s);
                junctionDots();
                found = true;
            }
    }
}

void TWireNormaliser::splitPass()
{
    auto splitAt = [this](TSegment& s, TPoint p) {
        const TPoint oldEnd = s.End();
        if (s.IsVertical())
            s.Y2 = p.y;
        else
            s.X2 = p.x;
        sheet_.Invalidate(&s);
        addToWorkList(&sheet_.AddWirePiece(p, oldEnd));
    };
    bool found = true;
    while (found) {
        found = false;
        for (size_t i = 0; i < work_.size() && !found; ++i)
            for (size_t j = i + 1; j < work_.size() && !found; ++j) {
                TSegment& a = *work_[i];
                TSegment& b = *work_[j];
                if (a.GetSelected() && b.GetSelected())
                    continue;
                found = true;
                if (a.ContainsPoint(b.Start()))
                    splitAt(a, b.Start());
                else if (a.ContainsPoint(b.End()))
                    splitAt(a, b.End());
                else if (b.ContainsPoint(a.Start()))
                    splitAt(b, a.Start());
                else if (b.ContainsPoint(a.End()))
                    splitAt(b, a.End());
                else
                    found = false;
            }
    }
}

void TWireNormaliser::junctionDots()
{
    for (TSegment* s : work_) {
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
        TBauteilPin* pin = s->Pin();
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
    addTouching(&s);
    addToWorkList(&s);
    settle(true);
}

void TWireNormaliser::AroundSelection()
{
    for (TSegment* s : selectedWires()) {
        addTouching(s);
        addToWorkList(s);
    }
    settle(true);
}

void TWireNormaliser::DetachSelected()
{
    for (TSegment* s : selectedWires()) {
        addTouching(s);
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
    for (auto& o : sheet_.Objects)
        if (auto* s = asWire(o.get()))
            addToWorkList(s);
    settle(true);
}

std::vector<TSegment*> TWireNormaliser::selectedWires() const
{
    std::vector<TSegment*> selected;
    for (auto& o : sheet_.Objects)
        if (auto* s = asWire(o.get()); s && s->GetSelected())
            selected.push_back(s);
    return selected;
}

// The passes over the work list; dots after the split, so that points made
// by a split get theirs too.
void TWireNormaliser::settle(bool connect)
{
    mergePass();
    splitPass();
    junctionDots();
    connectedMarks(connect);
    work_.clear();
}

void TWireNormaliser::Forget(const TBauteil* o)
{
    work_.erase(std::remove(work_.begin(), work_.end(), o), work_.end());
}

} // namespace vk
