/*
 * Geometry, hit tests and stream form of one wire piece. Every change of its end points through
 * MoveBy, SetPoints or loading is reported to the sheet's wire index through Wiring.Moved, so the
 * index stays in step with the piece. Stubs alone answer the wiring-point and pin-root hit tests,
 * each within a 20-unit square.
 */
#include "core/Segment.h"

#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "platform/Filer.h"

#include <algorithm>
#include <utility>

namespace vk {

namespace {

// The square of +-10 around a point, right and bottom edges excluded.
bool nearPoint(TPoint p, TPoint c)
{
    // For c = (100, 50), x from 90 to 109 hits and 110 misses.
    return p.x >= c.x - 10 && p.x < c.x + 10 && p.y >= c.y - 10 && p.y < c.y + 10;
}

} // namespace

void TSegment::Orient()
{
    // Only axis-parallel pieces that point left or up are swapped; a zero-length piece stays as it
    // is.
    if ((Y1 == Y2 && X2 < X1) || (X1 == X2 && Y2 < Y1)) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
}

bool TSegment::ContainsPoint(TPoint p) const
{
    // For (0,5)-(20,5), (10,5) is inside while (0,5) and (20,5) are not.
    if (IsVertical())
        return p.x == X1 && Y1 < p.y && p.y < Y2;
    return p.y == Y1 && X1 < p.x && p.x < X2;
}

TBauteilPin* TSegment::Pin() const
{
    if (!OwnerComponent)
        return nullptr;
    auto& list = IsInput ? OwnerComponent->Inputs : OwnerComponent->Outputs;
    // An index outside the pin list gives null instead of a pin.
    if (PinIndex < 0 || size_t(PinIndex) >= list.size())
        return nullptr;
    return list[size_t(PinIndex)].get();
}

TRect TSegment::GetBounds() const
{
    // With the default DotRadius of 6 the box reaches 8 past each end, enough to take in the dots.
    const int32_t m = DotRadius + 2;
    return {X1 - m, Y1 - m, X2 + m, Y2 + m};
}

void TSegment::MoveBy(int32_t dx, int32_t dy)
{
    X1 += dx;
    X2 += dx;
    Y1 += dy;
    Y2 += dy;
    if (Sheet)
        Sheet->Wiring.Moved(*this);
}

void TSegment::SetPoints(TPoint a, TPoint b)
{
    X1 = a.x;
    Y1 = a.y;
    X2 = b.x;
    Y2 = b.y;
    if (Sheet)
        Sheet->Wiring.Moved(*this);
}

TPoint* TSegment::HitWiringPoint(TPoint p)
{
    if (!IsStub())
        return nullptr;
    // Kept in the piece so the returned pointer stays valid after the call.
    hitPoint_ = StubPoint();
    return nearPoint(p, hitPoint_) ? &hitPoint_ : nullptr;
}

bool TSegment::PinRoot(TPoint& root, bool& leftSide) const
{
    if (!OwnerComponent || dynamic_cast<const TMakro*>(OwnerComponent))
        return false;
    const TIOBauteil& c = *OwnerComponent;
    // An input leaves the body to the left unless the component is mirrored, where it leaves to
    // the right.
    leftSide = IsInput != c.Mirrored;
    root = leftSide ? TPoint{c.Body.left, Y1} : TPoint{c.Body.right, Y2};
    return true;
}

void* TSegment::HitPinRoot(TPoint p)
{
    TPoint root;
    bool leftSide = false;
    return PinRoot(root, leftSide) && nearPoint(p, root) ? this : nullptr;
}

void TSegment::SaveToStream(TWriter& w) const
{
    TBauteil::SaveToStream(w);
    w.WriteInteger(X1);
    w.WriteInteger(Y1);
    w.WriteInteger(X2);
    w.WriteInteger(Y2);
    w.WriteBoolean(DotStart);
    w.WriteBoolean(DotEnd);
}

void TSegment::LoadFromStream(TReader& r, int version)
{
    TBauteil::LoadFromStream(r, version);
    X1 = r.ReadInteger();
    Y1 = r.ReadInteger();
    X2 = r.ReadInteger();
    Y2 = r.ReadInteger();
    DotStart = r.ReadBoolean();
    DotEnd = r.ReadBoolean();
    // Loaded ends are new to the index, so it is told as after a move.
    if (Sheet)
        Sheet->Wiring.Moved(*this);
}

} // namespace vk
