#include "SheetTestParts.h"

#include "core/Segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

using namespace vk;
using namespace vktest;

namespace {

struct Piece {
    TPoint a, b;
    bool dotStart = false, dotEnd = false;
    bool selected = false;
    bool operator<(const Piece& o) const
    {
        return std::tie(a.x, a.y, b.x, b.y) < std::tie(o.a.x, o.a.y, o.b.x, o.b.y);
    }
    bool operator==(const Piece& o) const
    {
        return a == o.a && b == o.b && dotStart == o.dotStart && dotEnd == o.dotEnd;
    }
};

std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    return os << "(" << p.a.x << "," << p.a.y << ")-(" << p.b.x << "," << p.b.y << ")"
              << (p.dotStart ? " dotStart" : "") << (p.dotEnd ? " dotEnd" : "");
}

std::vector<Piece> wires(const TPlatine& sheet)
{
    std::vector<Piece> out;
    for (TSegment* s : All<TSegment>(sheet))
        if (!s->IsStub())
            out.push_back({s->Start(), s->End(), s->DotStart, s->DotEnd});
    std::sort(out.begin(), out.end());
    return out;
}

void put(TPlatine& sheet, const Piece& p)
{
    TSegment& s = sheet.AddWirePiece(p.a, p.b);
    s.Selected = p.selected;
}

} // namespace

TEST(WireNormalisation, DrawingAndNormalisingCases)
{
    enum Op { AddWire, NormalizeSelection, NormalizeAll };
    struct Case {
        const char* what;
        std::vector<Piece> before;
        Op op;
        TPoint from, to;   // AddWire only
        std::vector<Piece> after;
    };
    const Case cases[] = {
        {"a horizontal wire ending inside a horizontal one merges with it",
         {{{0, 0}, {100, 0}}}, AddWire, {200, 0}, {50, 0},
         {{{0, 0}, {200, 0}}}},
        {"a wire continuing another in line merges",
         {{{0, 0}, {100, 0}}}, AddWire, {100, 0}, {200, 0},
         {{{0, 0}, {200, 0}}}},
        {"ending inside a vertical wire splits it and dots the T",
         {{{100, -100}, {100, 100}}}, AddWire, {0, 0}, {100, 0},
         {{{0, 0}, {100, 0}, false, true}, {{100, -100}, {100, 0}, false, true}, {{100, 0}, {100, 100}, true, false}}},
        {"collinear pieces where a third ends too are not merged, and the point gets a dot",
         {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}}, AddWire, {100, 0}, {200, 0},
         {{{0, 0}, {100, 0}, false, true}, {{100, 0}, {100, 100}, true, false}, {{100, 0}, {200, 0}, true, false}}},
        {"a vertical wire drawn upwards is oriented top to bottom",
         {}, AddWire, {0, 100}, {0, 0},
         {{{0, 0}, {0, 100}}}},
        {"cleaning a loaded sheet splits at a T and dots the point made by the split",
         {{{0, 0}, {0, 200}}, {{-100, 100}, {0, 100}}, {{0, 200}, {0, 300}}}, NormalizeAll, {}, {},
         {{{-100, 100}, {0, 100}, false, true}, {{0, 0}, {0, 100}, false, true}, {{0, 100}, {0, 300}, true, false}}},
        {"two selected pieces are not split against each other",
         {{{0, 0}, {0, 200}, false, false, true}, {{-100, 100}, {0, 100}, false, false, true}}, NormalizeSelection, {}, {},
         {{{-100, 100}, {0, 100}}, {{0, 0}, {0, 200}}}},
        // A T of two selected pieces beside an unselected piece in line with
        // one of them: the unselected piece, taken up first, grows over its
        // selected neighbour and is then cut where the T meets it.
        {"a selected T whose bar an unselected piece continues: merged, then cut at the T",
         {{{0, 0}, {0, 200}, false, false, true}, {{-100, 100}, {0, 100}, false, false, true}, {{0, 200}, {0, 300}}},
         NormalizeSelection, {}, {},
         {{{-100, 100}, {0, 100}, false, true}, {{0, 0}, {0, 100}, false, true}, {{0, 100}, {0, 300}, true, false}}},
        {"a selected T whose stem an unselected piece continues: merged, and the bar cut at the T",
         {{{0, 0}, {0, 200}, false, false, true}, {{-100, 100}, {0, 100}, false, false, true}, {{-200, 100}, {-100, 100}}},
         NormalizeSelection, {}, {},
         {{{-200, 100}, {0, 100}, false, true}, {{0, 0}, {0, 100}, false, true}, {{0, 100}, {0, 200}, true, false}}},
        {"a selected T with an unselected piece at a corner stays as it is",
         {{{0, 0}, {0, 200}, false, false, true}, {{-100, 100}, {0, 100}, false, false, true}, {{0, 0}, {100, 0}}},
         NormalizeSelection, {}, {},
         {{{-100, 100}, {0, 100}}, {{0, 0}, {0, 200}}, {{0, 0}, {100, 0}}}},
        {"a selected piece ending inside an unselected one splits it",
         {{{0, 0}, {0, 200}}, {{-100, 100}, {0, 100}, false, false, true}}, NormalizeSelection, {}, {},
         {{{-100, 100}, {0, 100}, false, true}, {{0, 0}, {0, 100}, false, true}, {{0, 100}, {0, 200}, true, false}}},
        {"a line drawn in pieces, out of order and overlapping, becomes one piece",
         {{{200, 0}, {300, 0}}, {{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}, {{250, 0}, {400, 0}}}, NormalizeAll, {}, {},
         {{{0, 0}, {400, 0}}}},
        {"a wire holding several ends is cut at each, in order along it",
         {{{0, 0}, {400, 0}}, {{300, 0}, {300, 100}}, {{100, -100}, {100, 0}}, {{200, -100}, {200, 0}}}, NormalizeAll, {}, {},
         {{{0, 0}, {100, 0}, false, true}, {{100, 0}, {200, 0}, true, true}, {{200, 0}, {300, 0}, true, true},
          {{300, 0}, {400, 0}, true, false}, {{100, -100}, {100, 0}, false, true}, {{200, -100}, {200, 0}, false, true},
          {{300, 0}, {300, 100}, true, false}}},
        {"a junction in a line keeps its sides apart while the rest of the line merges",
         {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}, {{200, 0}, {300, 0}}, {{100, 0}, {100, 100}}}, NormalizeAll, {}, {},
         {{{0, 0}, {100, 0}, false, true}, {{100, 0}, {300, 0}, true, false}, {{100, 0}, {100, 100}, true, false}}},
        {"merging frees a point, and a piece blocked there merges after all",
         {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}, {{100, 0}, {120, 0}}}, NormalizeAll, {}, {},
         {{{0, 0}, {200, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlatine sheet;
        for (const Piece& p : c.before)
            put(sheet, p);
        if (c.op == AddWire)
            sheet.AddWire(c.from, c.to);
        else if (c.op == NormalizeSelection)
            sheet.NormalizeAroundSelection();
        else
            sheet.NormalizeWires();
        std::vector<Piece> want = c.after;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(wires(sheet), want);
        EXPECT_TRUE(sheet.Wiring.WorkList().empty());
    }
}

TEST(WireNormalisation, PinStubsConnectAndStayWhole)
{
    RegisterTestClasses();
    TPlatine sheet;
    TTestGate& g = Add<TTestGate>(sheet, 0, 0);   // inputs at (-40,40), (-40,80); output at (140,60)
    sheet.SelectAll(false);
    ASSERT_EQ(All<TSegment>(sheet).size(), 3u);
    EXPECT_EQ(g.In(0).Stub, All<TSegment>(sheet)[0]);

    // A wire ending on the output's wiring point connects it.
    sheet.AddWire({140, 60}, {300, 60});
    EXPECT_TRUE(g.Out(0).Connected);
    EXPECT_FALSE(g.In(0).Connected);

    // A wire along the first input's line is split at the stub; the stub stays whole.
    sheet.AddWire({-100, 40}, {0, 40});
    EXPECT_TRUE(g.In(0).Connected);
    std::vector<Piece> want = {{{-100, 40}, {-40, 40}, false, true}, {{-40, 40}, {0, 40}, true, false},
                               {{140, 60}, {300, 60}}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(wires(sheet), want);
    auto* stub = static_cast<TSegment*>(g.In(0).Stub);
    EXPECT_EQ(stub->Start(), (TPoint{-40, 40}));
    EXPECT_EQ(stub->End(), (TPoint{-40, 40}));

    // Deleting the output's wire clears the mark.
    for (TSegment* s : All<TSegment>(sheet))
        if (!s->IsStub() && s->X2 == 300)
            sheet.SelectObject(s, true);
    sheet.DeleteSelected();
    EXPECT_FALSE(g.Out(0).Connected);
    EXPECT_TRUE(g.In(0).Connected);

    // Deleting the component takes its stubs along; the two halves that met
    // at the stub become one piece again.
    sheet.SelectAll(false);
    sheet.SelectObject(&g, true);
    sheet.DeleteSelected();
    EXPECT_EQ(All<TSegment>(sheet).size(), 1u);
    EXPECT_EQ(wires(sheet), (std::vector<Piece>{{{-100, 40}, {0, 40}}}));
}

TEST(WireNormalisation, GeometryOfAPiece)
{
    TSegment zero;
    zero.SetPoints({5, 5}, {5, 5});
    EXPECT_TRUE(zero.IsVertical());
    EXPECT_FALSE(zero.ContainsPoint({5, 5}));

    TSegment h;
    h.SetPoints({100, 0}, {0, 0});
    h.Orient();
    EXPECT_EQ(h.Start(), (TPoint{0, 0}));
    EXPECT_TRUE(h.ContainsPoint({50, 0}));
    EXPECT_FALSE(h.ContainsPoint({0, 0}));
    EXPECT_FALSE(h.ContainsPoint({100, 0}));
    EXPECT_EQ(h.GetBounds(), (TRect{-8, -8, 108, 8}));

    EXPECT_EQ(TPlatine::OrthogonalEnd({0, 0}, {30, 40}), (TPoint{0, 40}));
    EXPECT_EQ(TPlatine::OrthogonalEnd({0, 0}, {50, 10}), (TPoint{50, 0}));
    EXPECT_EQ(TPlatine::OrthogonalEnd({0, 0}, {20, -20}), (TPoint{0, -20}));
}

TEST(WireNormalisation, PinRootAndWiringPointHits)
{
    RegisterTestClasses();
    TPlatine sheet;
    TTestGate& g = Add<TTestGate>(sheet, 0, 0);   // body 0..100 x 0..120
    // The wiring point answers in a square of +-10, right and bottom edges excluded.
    EXPECT_TRUE(sheet.IsOverWiringPoint({-50, 30}));
    EXPECT_FALSE(sheet.IsOverWiringPoint({-30, 40}));
    // The root of the first input is on the body's left edge; mirrored, on the right.
    EXPECT_EQ(sheet.FindPinRootAt({0, 40}), g.In(0).Stub);
    EXPECT_EQ(sheet.FindPinRootAt({100, 60}), g.Out(0).Stub);
    sheet.SelectObject(&g, true);
    sheet.MirrorSelected();
    EXPECT_TRUE(g.Mirrored);
    EXPECT_EQ(sheet.FindPinRootAt({100, 80}), g.In(0).Stub);
    EXPECT_EQ(static_cast<TSegment*>(g.In(0).Stub)->Start(), (TPoint{140, 80}));
    EXPECT_EQ(All<TSegment>(sheet).size(), 3u);
}

TEST(WireNormalisation, MergedPiecesLeaveTheSheetAndTheFirstTakenStays)
{
    TPlatine sheet;
    TSegment& middle = sheet.AddWirePiece({100, 0}, {200, 0});
    sheet.AddWirePiece({0, 0}, {100, 0});
    sheet.AddWirePiece({200, 0}, {300, 0});
    TSegment& other = sheet.AddWirePiece({0, 50}, {0, 100});
    sheet.NormalizeWires();
    ASSERT_EQ(sheet.Objects.size(), 2u);
    EXPECT_EQ(sheet.Objects[0].get(), &middle);
    EXPECT_EQ(middle.Start(), (TPoint{0, 0}));
    EXPECT_EQ(middle.End(), (TPoint{300, 0}));
    EXPECT_EQ(sheet.Objects[1].get(), &other);
}

TEST(WireNormalisation, DeletingASelectionKeepsTheRestInOrder)
{
    RegisterTestClasses();
    TPlatine sheet;
    TTestGate& a = Add<TTestGate>(sheet, 0, 0);
    TTestGate& b = Add<TTestGate>(sheet, 400, 0);
    TTestGate& c = Add<TTestGate>(sheet, 800, 0);
    sheet.SelectAll(false);
    for (int32_t x0 : {0, 400}) {   // each gate's output to the next one's first input
        sheet.AddWire({x0 + 140, 60}, {x0 + 250, 60});
        sheet.AddWire({x0 + 250, 60}, {x0 + 250, 40});
        sheet.AddWire({x0 + 250, 40}, {x0 + 360, 40});
    }
    ASSERT_TRUE(b.In(0).Connected);
    std::vector<TBauteil*> want;
    for (auto& o : sheet.Objects) {
        auto* s = dynamic_cast<TSegment*>(o.get());
        if (o.get() != &b && !(s && s->OwnerComponent == &b))
            want.push_back(o.get());
    }
    sheet.SelectObject(&b, true);
    sheet.DeleteSelected();
    std::vector<TBauteil*> now;
    for (auto& o : sheet.Objects)
        now.push_back(o.get());
    EXPECT_EQ(now, want);
    EXPECT_TRUE(a.Out(0).Connected);
    EXPECT_TRUE(c.In(0).Connected);
}

TEST(WireNormalisation, BatchDeleteFindsItsObjectsInAnyOrderAndTakesTheStubs)
{
    RegisterTestClasses();
    // Lists in the sheet's order, reversed, sparse, with repeats and with
    // objects of another sheet: only this sheet's listed objects go, each
    // component with its stubs, nothing else.
    const auto build = [](TPlatine& sheet) {
        std::vector<TBauteil*> gates;
        for (int k = 0; k < 40; ++k)
            gates.push_back(&Add<TTestGate>(sheet, 100 + 200 * (k % 8), 100 + 200 * (k / 8)));
        for (int k = 0; k < 20; ++k)
            sheet.AddWirePiece({2000 + 40 * k, 2000}, {2000 + 40 * k, 2400});
        return gates;
    };
    enum Order { Sheet, Reversed, Sparse, Repeated };
    for (Order order : {Sheet, Reversed, Sparse, Repeated}) {
        SCOPED_TRACE(int(order));
        TPlatine sheet, other;
        const std::vector<TBauteil*> gates = build(sheet);
        const std::vector<TBauteil*> foreign = build(other);
        std::vector<TBauteil*> list;
        for (size_t k = 0; k < gates.size(); k += order == Sparse ? 7 : 1)
            list.push_back(gates[k]);
        if (order == Reversed)
            std::reverse(list.begin(), list.end());
        if (order == Repeated)
            list.insert(list.end(), list.begin(), list.begin() + 5);
        list.insert(list.begin() + 1, foreign[3]);
        std::vector<TBauteil*> wires;
        for (TSegment* s : All<TSegment>(sheet))
            if (!s->IsStub())
                wires.push_back(s);
        list.push_back(wires[4]);
        ASSERT_GT(All<TSegment>(sheet).size(), wires.size()) << "the gates have stubs";

        const size_t otherBefore = other.Objects.size();
        sheet.DeleteObjects(list);
        EXPECT_EQ(other.Objects.size(), otherBefore);
        const std::set<const TBauteil*> gone(list.begin(), list.end());
        size_t gatesLeft = 0;
        for (const auto& o : sheet.Objects) {
            EXPECT_FALSE(gone.count(o.get()) && o.get() != foreign[3]);
            if (auto* s = dynamic_cast<TSegment*>(o.get()); s && s->OwnerComponent)
                EXPECT_FALSE(gone.count(s->OwnerComponent)) << "a stub outlived its component";
            gatesLeft += dynamic_cast<TTestGate*>(o.get()) != nullptr;
        }
        const size_t listedGates = order == Sparse ? (gates.size() + 6) / 7 : gates.size();
        EXPECT_EQ(gatesLeft, gates.size() - listedGates);
        EXPECT_EQ(All<TSegment>(sheet).size() - std::count_if(sheet.Objects.begin(), sheet.Objects.end(), [](auto& o) {
                      auto* s = dynamic_cast<TSegment*>(o.get());
                      return s && s->IsStub();
                  }),
                  wires.size() - 1);
    }
}

TEST(WireNormalisation, FewPiecesMovedSettleAsInAFullSearch)
{
    // A small selection is matched against the other pieces one by one, a
    // large one through an index of them; both must take up the same pieces
    // in the same order (the first taken stays when two merge). Far away,
    // isolated selected pieces make the second sheet's selection large
    // without touching anything.
    std::mt19937 rng(11);
    const auto mesh = [&rng](TPlatine& sheet, uint32_t seed) {
        std::mt19937 r(seed);
        for (int k = 0; k < 40; ++k) {
            const int32_t x = 20 * int32_t(r() % 8), y = 20 * int32_t(r() % 8);
            const int32_t len = 20 * int32_t(1 + r() % 3);
            if (r() % 2)
                sheet.AddWirePiece({x, y}, {x + len, y});
            else
                sheet.AddWirePiece({x, y}, {x, y + len});
        }
        sheet.NormalizeWires();
    };
    const auto sequence = [](const TPlatine& sheet) {
        std::vector<Piece> out;
        for (const auto& o : sheet.Objects)
            if (auto* s = AsWire(o.get()); s && s->Start().x < 1000)
                out.push_back({s->Start(), s->End(), s->DotStart, s->DotEnd});
        return out;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const uint32_t seed = rng();
        TPlatine few, many;
        mesh(few, seed);
        mesh(many, seed);
        ASSERT_EQ(few.Objects.size(), many.Objects.size());
        const size_t n = few.Objects.size();
        const size_t picked = 1 + rng() % 4;
        for (size_t k = 0; k < picked; ++k) {
            const size_t at = rng() % n;
            few.Objects[at]->Selected = true;
            many.Objects[at]->Selected = true;
        }
        for (int k = 0; k < 10; ++k)
            many.AddWirePiece({5000 + 100 * k, 5000}, {5040 + 100 * k, 5000}).Selected = true;
        const int32_t dx = 20 * int32_t(rng() % 3), dy = 20 * int32_t(rng() % 3);
        for (TPlatine* sheet : {&few, &many}) {
            sheet->DetachSelectedWires();
            for (auto& o : sheet->Objects)
                if (o->Selected)
                    o->MoveBy(dx, dy);
            sheet->NormalizeAroundSelection();
        }
        ASSERT_EQ(sequence(few), sequence(many));
    }
}

namespace {

TRect boxOf(const TSegment& s)
{
    return {std::min(s.X1, s.X2), std::min(s.Y1, s.Y2), std::max(s.X1, s.X2), std::max(s.Y1, s.Y2)};
}

bool meets(const TRect& a, const TRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The index agrees with the sheet: every piece is found near its own box
// and near any box it meets, and nothing found or still to be listed again
// has left the sheet.
void expectIndexAgrees(TPlatine& sheet, std::mt19937& rng)
{
    const std::vector<TSegment*> pieces = All<TSegment>(sheet);
    const std::set<TSegment*> onSheet(pieces.begin(), pieces.end());
    // Before any look-up takes the moves in: a piece that left must have
    // left them too.
    for (TSegment* s : sheet.Wiring.PendingMoves())
        ASSERT_TRUE(onSheet.count(s)) << "a piece that left the sheet is still among the moves to take in";
    for (TSegment* s : pieces) {
        const std::vector<TSegment*> near = sheet.Wiring.IndexedNear(boxOf(*s));
        ASSERT_NE(std::find(near.begin(), near.end(), s), near.end())
            << "(" << s->X1 << "," << s->Y1 << ")-(" << s->X2 << "," << s->Y2 << ") not listed where it lies";
    }
    for (int k = 0; k < 30; ++k) {
        const int32_t x = int32_t(rng() % 2400) - 200, y = int32_t(rng() % 2400) - 200;
        const TRect box{x, y, x + int32_t(rng() % 600), y + int32_t(rng() % 600)};
        const std::vector<TSegment*> near = sheet.Wiring.IndexedNear(box);
        for (TSegment* s : near)
            ASSERT_TRUE(onSheet.count(s)) << "a piece that left the sheet is still listed";
        for (TSegment* s : pieces)
            if (meets(boxOf(*s), box))
                ASSERT_NE(std::find(near.begin(), near.end(), s), near.end()) << "a piece in the box is missing";
    }
}

} // namespace

TEST(WireNormalisation, TheIndexFollowsEveryChangeOfTheSheet)
{
    // Pieces drawn, cut and merged by the normalisation, moved, set, deleted,
    // pasted and reordered, pin stubs made and dropped with their gates, and
    // the list changed past the sheet (cleared, an object put on it as a
    // fast loader does): after each change the index agrees with the sheet.
    RegisterTestClasses();
    std::mt19937 rng(23);
    TPlatine sheet;
    const auto at = [&rng](int32_t range) { return 20 * int32_t(rng() % uint32_t(range / 20)); };
    const auto pickSome = [&](size_t most) {
        sheet.SelectAll(false);
        if (sheet.Objects.empty())
            return;
        const size_t n = 1 + rng() % most;
        for (size_t k = 0; k < n; ++k)
            sheet.SelectObject(sheet.Objects[rng() % sheet.Objects.size()].get(), true);
    };
    for (int step = 0; step < 300; ++step) {
        const int op = int(rng() % 11);
        switch (op) {
        case 0:
        case 1:
        case 2: {   // a wire drawn, lying or standing
            const TPoint a{at(2000), at(2000)};
            const int32_t len = 20 + at(400);
            sheet.SelectAll(false);
            sheet.AddWire(a, rng() % 2 ? TPoint{a.x + len, a.y} : TPoint{a.x, a.y + len});
            break;
        }
        case 3:   // a gate placed
            Add<TTestGate>(sheet, at(2000), at(2000));
            break;
        case 4: {   // a small selection dragged
            pickSome(4);
            sheet.DetachSelectedWires();
            const int32_t dx = at(200) - 100, dy = at(200) - 100;
            for (auto& o : sheet.Objects)
                if (o->GetSelected())
                    o->MoveBy(dx, dy);
            sheet.NormalizeAroundSelection();
            break;
        }
        case 5: {   // a piece given new ends
            std::vector<TSegment*> wires;
            for (TSegment* s : All<TSegment>(sheet))
                if (!s->IsStub())
                    wires.push_back(s);
            if (!wires.empty()) {
                TSegment* s = wires[rng() % wires.size()];
                const TPoint a{at(2000), at(2000)};
                s->SetPoints(a, {a.x + 20 + at(300), a.y});
            }
            break;
        }
        case 6:   // a few objects deleted
            pickSome(3);
            sheet.DeleteSelected();
            break;
        case 7:   // copied and pasted, then put down elsewhere
            pickSome(3);
            sheet.CopySelection();
            sheet.PasteStream(*sheet.ClipboardStream, kCurrentVersion);
            for (auto& o : sheet.Objects)
                if (o->GetSelected())
                    o->MoveBy(at(400), at(400));
            sheet.ToolMode = sheet.PreviousToolMode;
            sheet.NormalizeAroundSelection();
            break;
        case 8:   // brought to the front, or a gate mirrored
            pickSome(3);
            if (rng() % 2)
                sheet.BringToFront();
            else
                sheet.MirrorSelected();
            break;
        case 9:   // a gate's pins changed, and back (a gate is read with two inputs only)
            if (auto gates = All<TTestGate>(sheet); !gates.empty()) {
                TTestGate* g = gates[rng() % gates.size()];
                g->SetInputCount(int32_t(3 + rng() % 2));
                g->SetInputCount(2);
            }
            break;
        case 10:   // the list changed past the sheet
            if (rng() % 4 == 0) {
                sheet.Objects.clear();
            } else {
                auto g = MakeObject<TTestGate>();
                g->MoveBy(at(2000), at(2000));
                g->Sheet = &sheet;
                TTestGate& ref = *g;
                sheet.Objects.push_back(std::move(g));
                sheet.AttachPinWires(ref);
            }
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ", change " + std::to_string(op));
        ASSERT_NO_FATAL_FAILURE(expectIndexAgrees(sheet, rng));
    }
}

namespace {

// The component dragged as the sheet drags a selection: its stubs, selected
// with it, move along.
void WireNormalisationDrag(TPlatine& sheet, TIOBauteil& c, int32_t dx, int32_t dy)
{
    sheet.SelectAll(false);
    sheet.SelectObject(&c, true);
    for (auto& o : sheet.Objects)
        if (o->GetSelected())
            o->MoveBy(dx, dy);
    sheet.SelectAll(false);
}

} // namespace

TEST(WireNormalisation, PiecesThatMovedAndThenLeftLeaveNothingOfThemInTheIndex)
{
    // A piece that moved is listed again at the next look-up; one deleted
    // before that must not be waiting for it (the look-up would write into
    // a piece that is gone). The rest of the sheet keeps the index from
    // being dropped and made anew.
    RegisterTestClasses();
    const struct {
        const char* what;
        // Moves some pieces and returns those then deleted.
        std::vector<TBauteil*> (*move)(TPlatine& sheet, std::vector<TSegment*>& wires, TTestGate& gate);
    } cases[] = {
        {"a wire given new ends",
         [](TPlatine&, std::vector<TSegment*>& w, TTestGate&) {
             w[0]->SetPoints({0, 2000}, {300, 2000});
             return std::vector<TBauteil*>{w[0]};
         }},
        {"two wires moved, one of them deleted with one that stayed put",
         [](TPlatine&, std::vector<TSegment*>& w, TTestGate&) {
             w[1]->MoveBy(600, 20);
             w[2]->MoveBy(-40, 300);
             return std::vector<TBauteil*>{w[3], w[1]};
         }},
        {"a gate dragged, then two of its stubs deleted",
         [](TPlatine& sheet, std::vector<TSegment*>&, TTestGate& g) {
             WireNormalisationDrag(sheet, g, 500, 500);
             return std::vector<TBauteil*>{g.In(0).Stub, g.Out(0).Stub};
         }},
        {"a gate dragged, then deleted with its stubs",
         [](TPlatine& sheet, std::vector<TSegment*>&, TTestGate& g) {
             WireNormalisationDrag(sheet, g, -200, 700);
             return std::vector<TBauteil*>{&g};
         }},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPlatine sheet;
        std::vector<TSegment*> wires;
        for (int k = 0; k < 12; ++k)
            wires.push_back(&sheet.AddWirePiece({100 * k, 40 * k}, {100 * k + 60, 40 * k}));
        TTestGate& gate = Add<TTestGate>(sheet, 400, 1000);
        ASSERT_FALSE(sheet.Wiring.IndexedNear({0, 0, 2000, 2000}).empty());
        const std::vector<TBauteil*> gone = c.move(sheet, wires, gate);
        const std::vector<TSegment*> pending = sheet.Wiring.PendingMoves();
        bool aGoingPieceMoved = false;
        for (TBauteil* o : gone)
            for (TSegment* s : pending)
                aGoingPieceMoved = aGoingPieceMoved || s == o || s->OwnerComponent == o;
        ASSERT_TRUE(aGoingPieceMoved) << "the case moves a piece it then deletes";
        sheet.DeleteObjects(gone);
        ASSERT_NO_FATAL_FAILURE(expectIndexAgrees(sheet, rng));
        // And after a wire drawn across where the pieces lay and lie.
        sheet.SelectAll(false);
        sheet.AddWire({-100, 2000}, {1500, 2000});
        ASSERT_NO_FATAL_FAILURE(expectIndexAgrees(sheet, rng));
    }
}

TEST(WireNormalisation, WiresDrawnAfterManyEditsJoinAsOnAFreshlyReadSheet)
{
    // The index lives through the edits of one sheet; a copy read from its
    // stream builds a new one. The same wire drawn on both must leave the
    // same pieces in the same order with the same dots: the pieces a wire
    // touches come in the drawing order whatever happened before.
    RegisterTestClasses();
    std::mt19937 rng(41);
    TPlatine sheet;
    const auto at = [&rng](int32_t range) { return 20 * int32_t(rng() % uint32_t(range / 20)); };
    const auto randomWire = [&](TPoint& a, TPoint& b) {
        a = {at(800), at(800)};
        const int32_t len = 20 + at(300);
        b = rng() % 2 ? TPoint{a.x + len, a.y} : TPoint{a.x, a.y + len};
    };
    const auto sequence = [](const TPlatine& s) {
        std::vector<Piece> out;
        for (const auto& o : s.Objects)
            if (auto* w = AsWire(o.get()))
                out.push_back({w->Start(), w->End(), w->DotStart, w->DotEnd});
        return out;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const int op = int(rng() % 4);
        if (op == 1 && !sheet.Objects.empty()) {   // a few pieces dragged
            sheet.SelectAll(false);
            for (size_t k = 0, n = 1 + rng() % 3; k < n; ++k)
                sheet.SelectObject(sheet.Objects[rng() % sheet.Objects.size()].get(), true);
            sheet.DetachSelectedWires();
            const int32_t dx = at(800) - 400, dy = at(800) - 400;
            for (auto& o : sheet.Objects)
                if (o->GetSelected())
                    o->MoveBy(dx, dy);
            sheet.NormalizeAroundSelection();
        } else if (op == 2 && !sheet.Objects.empty()) {   // one deleted
            sheet.SelectAll(false);
            sheet.SelectObject(sheet.Objects[rng() % sheet.Objects.size()].get(), true);
            sheet.DeleteSelected();
        } else if (op == 3 && !sheet.Objects.empty()) {   // one given new ends
            TPoint a, b;
            randomWire(a, b);
            static_cast<TSegment&>(*sheet.Objects[rng() % sheet.Objects.size()]).SetPoints(a, b);
        } else {
            TPoint a, b;
            randomWire(a, b);
            sheet.SelectAll(false);
            sheet.AddWire(a, b);
        }
        sheet.SelectAll(false);

        TPlatine fresh;
        {
            TStream s;
            TWriter w(s);
            sheet.SaveObjects(w, false);
            s.seek(0);
            TReader r(s);
            fresh.LoadObjects(r, kCurrentVersion);
            fresh.SelectAll(false);
        }
        ASSERT_EQ(sequence(sheet), sequence(fresh));
        TPoint a, b;
        randomWire(a, b);
        sheet.AddWire(a, b);
        fresh.AddWire(a, b);
        ASSERT_EQ(sequence(sheet), sequence(fresh));
    }
}
