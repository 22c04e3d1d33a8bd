#pragma once
// The wire normalisation of one sheet: pieces that meet in a line are merged,
// a piece that another one ends on is split there, junctions get their dots
// and pins their connected marks. It works on a list of the pieces concerned,
// which is empty between two normalisations.
#include "platform/Types.h"

#include <vector>

namespace vk {

class TBauteil;
class TPlatine;
class TSegment;

class TWireNormaliser {
public:
    explicit TWireNormaliser(TPlatine& sheet) : sheet_(sheet) {}
    TWireNormaliser(const TWireNormaliser&) = delete;
    TWireNormaliser& operator=(const TWireNormaliser&) = delete;

    // A piece just drawn, with the pieces it touches.
    void AroundNewPiece(TSegment& s);
    // The selected pieces, with the unselected ones they touch.
    void AroundSelection();
    // The selected pieces come loose: their dots and pin marks go.
    void DetachSelected();
    // Every piece of the sheet.
    void All();

    // An object that leaves the sheet leaves the work list too.
    void Forget(const TBauteil* o);
    const std::vector<TSegment*>& WorkList() const { return work_; }

private:
    int endsAt(TPoint p) const;
    void addToWorkList(TSegment* s);
    void addTouching(TSegment* s);
    bool canMerge(const TSegment& s, const TSegment& t) const;
    void mergePass();
    void splitPass();
    void junctionDots();
    void connectedMarks(bool connect);
    void settle(bool connect);
    std::vector<TSegment*> selectedWires() const;

    TPlatine& sheet_;
    std::vector<TSegment*> work_;
};

} // namespace vk
