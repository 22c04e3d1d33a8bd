#pragma once
// The wire normalisation of one sheet: pieces that meet in a line are merged,
// a piece that another one ends on is split there, junctions get their dots
// and pins their connected marks. It works on a list of the pieces concerned,
// which is empty between two normalisations.
//
// Every pass looks its partners up by point and by line instead of trying
// each pair, so that opening or moving thousands of wires stays linear.
#include "core/FlatMap.h"
#include "platform/Types.h"

#include <cstdint>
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
    // The pieces concerned, in the order they were taken up.
    std::vector<TSegment*> WorkList() const;

private:
    bool inWorkList(const TSegment* s) const;
    int endsAt(TPoint p) const;
    void countEnds(const TSegment& s, int d);
    void reserve(size_t pieces);
    void addToWorkList(TSegment* s);
    void addTouching(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others);
    void addTouchingFew(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others);
    bool canMerge(const TSegment& s, const TSegment& t) const;
    bool mergeLine(std::vector<TSegment*>& line);
    void mergePass();
    void splitPass();
    void junctionDots();
    void connectedMarks(bool connect);
    void settle(bool connect);
    void sheetWires(std::vector<TSegment*>& selected, std::vector<TSegment*>& others) const;

    TPlatine& sheet_;
    // Pieces in the order taken up; a piece that left is a null slot. Each
    // piece in it knows its place (TSegment::WorkSlot).
    std::vector<TSegment*> work_;
    // How many ends of work-list pieces lie on each point.
    TFlatMap<int> ends_;
    // Pieces merged into others, taken off the sheet in one go at the end.
    std::vector<TBauteil*> merged_;
};

} // namespace vk
