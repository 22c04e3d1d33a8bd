// The sheet's list of objects: deleting components with their pin stubs,
// and finding, numbering and deleting objects after the list was changed
// past the sheet.
#include "SheetTestParts.h"

#include "core/Segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vk;
using namespace vktest;

namespace {

std::vector<TSegment*> stubsOf(const TPlatine& sheet, const TIOBauteil* c)
{
    std::vector<TSegment*> out;
    for (TSegment* s : All<TSegment>(sheet))
        if (s->OwnerComponent == c)
            out.push_back(s);
    return out;
}

} // namespace

TEST(SheetList, ComponentsTakeTheirStubsAlongHoweverTheyAreReached)
{
    // A component's stubs are reached through its pins when all of them
    // are there; a stub its pin no longer names, or a stub beyond its pins
    // (left by a pin change nobody told the sheet of), still goes with it.
    RegisterTestClasses();
    TPlatine sheet;
    TTestGate& plain = Add<TTestGate>(sheet, 0, 0);
    TTestGate& unnamed = Add<TTestGate>(sheet, 400, 0);
    TTestGate& shrunk = Add<TTestGate>(sheet, 800, 0);
    TTestGate& mirrored = Add<TTestGate>(sheet, 1200, 0);
    TTestGate& keeps = Add<TTestGate>(sheet, 1600, 0);
    for (TTestGate* g : {&plain, &unnamed, &shrunk, &mirrored, &keeps})
        EXPECT_EQ(g->StubsOnSheet, 3);

    unnamed.In(1).Stub = nullptr;
    shrunk.OnBeforePinChange = nullptr;   // as for a component the sheet did not add
    shrunk.OnAfterPinChange = nullptr;
    shrunk.SetInputCount(1);
    ASSERT_EQ(stubsOf(sheet, &shrunk).size(), 3u);
    sheet.SelectAll(false);
    sheet.SelectObject(&mirrored, true);
    sheet.MirrorSelected();
    EXPECT_EQ(mirrored.StubsOnSheet, 3);
    ASSERT_EQ(stubsOf(sheet, &mirrored).size(), 3u);
    // A stub taken away alone: its component counts one less.
    sheet.DeleteObjects({mirrored.Out(0).Stub});
    EXPECT_EQ(mirrored.StubsOnSheet, 2);

    sheet.DeleteObjects({&plain, &unnamed, &shrunk, &mirrored});
    for (TSegment* s : All<TSegment>(sheet))
        EXPECT_EQ(s->OwnerComponent, &keeps) << "a stub outlived its component";
    EXPECT_EQ(stubsOf(sheet, &keeps).size(), 3u);
    ASSERT_EQ(All<TTestGate>(sheet).size(), 1u);
}

TEST(SheetList, OneComponentDeletedAloneTakesExactlyItsStubs)
{
    // One gate of five deleted alone is few enough for its stubs to be
    // reached through its pins; that may only be trusted when the pins lead
    // to all of its stubs and to none of another's. Otherwise the walk picks
    // them out.
    RegisterTestClasses();
    const struct {
        const char* what;
        void (*prepare)(TPlatine& sheet, TTestGate& doomed, TTestGate& neighbour);
    } cases[] = {
        {"every stub named by its pin", [](TPlatine&, TTestGate&, TTestGate&) {}},
        {"a pin that no longer names its stub", [](TPlatine&, TTestGate& g, TTestGate&) { g.In(1).Stub = nullptr; }},
        {"fewer pins than stubs (a pin change nobody told the sheet of)",
         [](TPlatine&, TTestGate& g, TTestGate&) {
             g.OnBeforePinChange = nullptr;
             g.OnAfterPinChange = nullptr;
             g.SetInputCount(1);
         }},
        {"a pin naming another gate's stub", [](TPlatine&, TTestGate& g, TTestGate& n) { g.In(1).Stub = n.In(1).Stub; }},
        {"mirrored, then a stub taken away alone",
         [](TPlatine& sheet, TTestGate& g, TTestGate&) {
             sheet.SelectAll(false);
             sheet.SelectObject(&g, true);
             sheet.MirrorSelected();
             sheet.DeleteObjects({g.Out(0).Stub});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPlatine sheet;
        std::vector<TTestGate*> gates;
        for (int k = 0; k < 5; ++k)
            gates.push_back(&Add<TTestGate>(sheet, 400 * k, 0));
        TTestGate* doomed = gates[2];
        c.prepare(sheet, *doomed, *gates[3]);
        sheet.DeleteObjects({doomed});
        gates.erase(gates.begin() + 2);
        const std::set<const TIOBauteil*> kept(gates.begin(), gates.end());
        for (TSegment* s : All<TSegment>(sheet))
            EXPECT_TRUE(kept.count(s->OwnerComponent)) << "a stub outlived its component";
        for (TTestGate* g : gates) {
            EXPECT_EQ(stubsOf(sheet, g).size(), 3u) << "a stub went with another component";
            EXPECT_EQ(g->StubsOnSheet, 3);
        }
        EXPECT_EQ(All<TTestGate>(sheet), gates);
        EXPECT_EQ(sheet.Objects.size(), 4u * 4u);
    }
}

TEST(SheetList, ObjectsOutOfOrderAreFoundNumberedAndDeleted)
{
    // The sheet finds objects by their Order and reads their class from tags
    // kept beside the list. After the list was changed past the sheet (two
    // objects swapped, one put at the end by a fast loader, one taken out),
    // numbering follows the list as it is and deleting takes exactly the
    // objects named.
    RegisterTestClasses();
    TPlatine sheet;
    std::vector<TIOBauteil*> parts;
    for (int k = 0; k < 30; ++k) {
        if (k % 3 == 2)
            parts.push_back(&Add<TTestLamp>(sheet, 200 * k, 400));
        else
            parts.push_back(&Add<TTestGate>(sheet, 200 * k, 0));
    }
    sheet.RenumberClass("TTestGate");
    const auto placeOf = [&](const TBauteil* o) {
        for (size_t i = 0; i < sheet.Objects.size(); ++i)
            if (sheet.Objects[i].get() == o)
                return i;
        return sheet.Objects.size();
    };
    const auto numbers = [&](std::string_view cls) {
        std::vector<int32_t> out;
        for (auto& o : sheet.Objects)
            if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && c->ClassName() == cls)
                out.push_back(c->Number);
        return out;
    };
    std::vector<int32_t> counting(21);
    for (size_t k = 0; k < counting.size(); ++k)
        counting[k] = int32_t(k + 1);
    std::swap(sheet.Objects[placeOf(parts[0])], sheet.Objects[placeOf(parts[2])]);   // a gate and a lamp
    sheet.RenumberClass("TTestGate");
    sheet.RenumberClass("TTestLamp");
    EXPECT_EQ(numbers("TTestGate"), std::vector<int32_t>(counting.begin(), counting.begin() + 20));
    EXPECT_EQ(numbers("TTestLamp"), std::vector<int32_t>(counting.begin(), counting.begin() + 10));
    EXPECT_EQ(parts[2]->Number, 1) << "the lamp now first";
    {
        auto g = MakeObject<TTestGate>();
        g->Sheet = &sheet;
        TTestGate& ref = *g;
        sheet.Objects.push_back(std::move(g));
        sheet.AttachPinWires(ref);
        parts.push_back(&ref);
    }
    sheet.RenumberClass("TTestGate");
    EXPECT_EQ(numbers("TTestGate"), counting);
    EXPECT_EQ(parts[30]->Number, 21);

    // Deleting one object at a time, from the middle, the swapped ones and
    // the one put on past the sheet.
    for (size_t k : {size_t(13), size_t(2), size_t(0), size_t(30), size_t(7)}) {
        SCOPED_TRACE(k);
        std::vector<TBauteil*> before;
        for (auto& o : sheet.Objects)
            if (o.get() != parts[k] && !(AsWire(o.get()) && AsWire(o.get())->OwnerComponent == parts[k]))
                before.push_back(o.get());
        sheet.DeleteObjects({parts[k]});
        std::vector<TBauteil*> after;
        for (auto& o : sheet.Objects)
            after.push_back(o.get());
        EXPECT_EQ(after, before);
    }
    // And through the selection, with the renumbering that follows.
    sheet.SelectAll(false);
    sheet.SelectObject(parts[4], true);
    sheet.DeleteSelected();
    EXPECT_EQ(numbers("TTestGate"), std::vector<int32_t>(counting.begin(), counting.begin() + 16));
    EXPECT_EQ(All<TTestGate>(sheet).size(), 16u);
}
