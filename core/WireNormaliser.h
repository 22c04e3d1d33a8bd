#pragma once
// The wire normalisation of one sheet: pieces that meet in a line are merged,
// a piece that another one ends on is split there, junctions get their dots
// and pins their connected marks. It works on a list of the pieces concerned,
// which is empty between two normalisations.
//
// Every pass looks its partners up by point and by line instead of trying
// each pair, so that opening or moving thousands of wires stays linear. The
// pieces that a wire drawn or a small selection touches come from an index
// of the sheet's pieces by square cells, kept as pieces come, go and move,
// so that such an edit costs what it touches, not what the sheet holds.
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

    // The selected pieces, given in the sheet's order by a caller that has
    // just collected them, with the count of all the sheet's pieces.
    void DetachSelected(const std::vector<TSegment*>& selected, size_t sheetPieces);

    // An object that leaves the sheet leaves the work list too.
    void Forget(const TBauteil* o);
    // The pieces concerned, in the order they were taken up.
    std::vector<TSegment*> WorkList() const;

    // ---- the wire index ----
    // The sheet took an object up at the end of its list, or let these go
    // (still alive, already off the list).
    void Added(TBauteil& o);
    void Removed(const std::vector<TBauteil*>& gone);
    // A piece's ends moved (TSegment tells): listed again before the next look.
    void Moved(TSegment& s);
    // The pieces listed in the cells that the box meets, each once, in no
    // particular order: what the index holds, which must agree with the sheet.
    std::vector<TSegment*> IndexedNear(const TRect& box);
    // The pieces whose moves the index has yet to take in, as they are
    // (nothing is listed again): each of them must be on the sheet.
    std::vector<TSegment*> PendingMoves() const { return moved_; }

private:
    bool inWorkList(const TSegment* s) const;
    void addTouchingListed(const std::vector<TSegment*>& pieces);
    void touching(const std::vector<TSegment*>& selected, const std::vector<TSegment*>& others);
    void detach(const std::vector<TSegment*>& selected);

    // The index: drop it, make it anew from the sheet, bring it up to date.
    void dropIndex();
    void buildIndex();
    void currentIndex();
    void list(TSegment& s);
    void unlist(TSegment& s);
    void flushMoves();
    template <class F>
    void forListedNear(const TRect& box, F&& each);
    int endsAt(TPoint p) const;
    void countEnds(const TSegment& s, int d);
    void reserve(size_t pieces);
    void addToWorkList(TSegment* s);
    void addTouching(const std::vector<TSegment*>& pieces, const std::vector<TSegment*>& others);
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

    // Cells of 2^kCellShift units; a piece meeting more than kMaxCells of
    // them (a damaged file's wild coordinates) is listed apart and met by
    // every look.
    static constexpr int kCellShift = 8;
    static constexpr int64_t kMaxCells = 1024;
    bool indexed_ = false;
    size_t objectCount_ = 0;                  // the sheet's count of objects the index agrees with
    TFlatMap<uint32_t> cells_;                // cell -> its bucket
    std::vector<std::vector<TSegment*>> buckets_;
    std::vector<TSegment*> wide_;
    std::vector<TSegment*> moved_;
    uint32_t stamp_ = 0;
};

} // namespace vk
