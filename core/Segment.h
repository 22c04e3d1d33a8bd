#pragma once
// An axis-parallel wire piece. Connectivity is purely geometric: two pieces
// are joined where an end point of one equals an end point of the other.
// Every pin has a zero-length piece at its wiring point (its stub), owned by
// the component; wires drawn to a pin end on that stub.
#include "core/Bauteil.h"

namespace vk {

class TIOBauteil;
class TBauteilPin;

class TSegment;
// The object as a wire piece, or null.
TSegment* AsWire(TBauteil* o);

class TSegment : public TBauteil {
    VK_CLASS(TSegment)
public:
    TSegment() { Kind = TKind::Wire; }

    void Paint(TCanvas& canvas) override;
    bool HitTest(TPoint device, const TCanvas& canvas) const override;
    TPoint* HitWiringPoint(TPoint p) override;
    void* HitPinRoot(TPoint p) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    TRect GetBounds() const override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // Start is the left end of a horizontal piece, the upper end of a
    // vertical one.
    void Orient();
    // X1 = X2 counts as vertical, a zero-length piece too.
    bool IsVertical() const { return X1 == X2; }
    // Strictly inside: the end points do not count. Relies on Orient.
    bool ContainsPoint(TPoint p) const;

    TPoint Start() const { return {X1, Y1}; }
    TPoint End() const { return {X2, Y2}; }
    // Moving an end tells the sheet (its wire index): X1..Y2 are written
    // directly only by the sheet's own wire normalisation.
    void SetPoints(TPoint a, TPoint b);
    bool IsStub() const { return OwnerComponent != nullptr; }
    // The pin this stub belongs to; nullptr for wires.
    TBauteilPin* Pin() const;
    // The stub's point: the pin's wiring point.
    TPoint StubPoint() const { return IsInput ? Start() : End(); }
    // Where the pin meets its component's body, and whether the pin leaves the
    // body to the left. False for wires and for the pins of macros.
    bool PinRoot(TPoint& root, bool& leftSide) const;

    int32_t X1 = 0, Y1 = 0;
    int32_t X2 = 10, Y2 = 10;
    int32_t NetNumber = 0;
    bool DotEnd = false;
    bool DotStart = false;
    int32_t DotRadius = 6;
    TIOBauteil* OwnerComponent = nullptr;
    bool IsInput = false;
    int32_t PinIndex = 0;
    TBauteilPin* Driver = nullptr;
    bool State = false;
    // The piece's place in its sheet's normalisation work list while a
    // normalisation runs, kNoWorkSlot otherwise: looked up for every piece
    // many times, so it is kept on the piece rather than in a table.
    static constexpr uint32_t kNoWorkSlot = UINT32_MAX;
    uint32_t WorkSlot = kNoWorkSlot;
    // The sheet's wire index (core/WireNormaliser.h): the cells the piece is
    // listed in, whether it moved since, and the last query that met it.
    struct TIndexEntry {
        bool listed = false;
        bool moved = false;
        bool wide = false;            // listed apart: it spans too many cells
        int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;
        uint32_t seen = 0;
    } WireIndex;

private:
    TPoint hitPoint_;   // the point HitWiringPoint answers with
};

inline TSegment* AsWire(TBauteil* o)
{
    return o && o->Kind == TBauteil::TKind::Wire ? static_cast<TSegment*>(o) : nullptr;
}
inline const TSegment* AsWire(const TBauteil* o)
{
    return o && o->Kind == TBauteil::TKind::Wire ? static_cast<const TSegment*>(o) : nullptr;
}

} // namespace vk
