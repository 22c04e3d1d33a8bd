/*
 * Tests the base component class: label, position and pin names at construction, pin and bounds
 * geometry for several pin counts with and without mirroring, the notifications around pin-count
 * changes, its stream record under different file versions, library loading, refusal of damaged
 * pin counts, and the hint text. TTestPart gives the base a class default name, two inputs, one
 * output and a prefix. saved serialises one component into a fresh stream. Each load passes an
 * explicit file version, and that version decides which fields are read.
 */
#include "core/Globals.h"
#include "core/Iobt.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// A component whose own default name must reach the label at construction.
class TTestPart : public TIOBauteil {
    VK_CLASS(TTestPart)
public:
    // The base setup runs first, then the pin counts and the prefix are set; the label test shows
    // the label already holds this class's GetDefaultName once MakeObject returns.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(2);
        SetOutputCount(1);
        Prefix = "T";
    }
    std::string GetDefaultName() const override { return "Testteil"; }
};

using Bytes = std::vector<uint8_t>;

Bytes saved(const TIOBauteil& b)
{
    TStream s;
    TWriter w(s);
    b.SaveToStream(w);
    return s.bytes();
}

} // namespace

TEST(Component, LabelStartsAsTheClassDefaultName)
{
    auto p = MakeObject<TTestPart>();
    EXPECT_EQ(p->Label, "Testteil");
    EXPECT_EQ(p->X, 300);
    EXPECT_EQ(p->HelpContext, 1000);
    EXPECT_EQ(p->In(1).Name, "E1");
    EXPECT_EQ(p->Out(0).Name, "A0");
    // A carriage return in a label becomes a space, so "a\rb" is stored as "a b".
    p->SetLabel("a\rb");
    EXPECT_EQ(p->Label, "a b");
}

TEST(Component, LayoutOfPinsAndBounds)
{
    struct Case { int in, out; bool mirrored; std::vector<TPoint> inPts, outPts; TRect body, bounds; };
    // X = Y = 0 in every case.
    Case cases[] = {
        // 2 in / 1 out, not mirrored
        {2, 1, false, {{-40, 40}, {-40, 80}}, {{140, 60}}, {0, 0, 100, 120}, {-68, -8, 168, 128}},
        // the same mirrored: second input on top, output on the left
        {2, 1, true, {{140, 80}, {140, 40}}, {{-40, 60}}, {0, 0, 100, 120}, {-68, -8, 168, 128}},
        // 3 rows, 1 and 2 pins centred; outputs count from the bottom
        {3, 1, false, {{-40, 40}, {-40, 80}, {-40, 120}}, {{140, 80}}, {0, 0, 100, 160}, {-68, -8, 168, 168}},
        {3, 2, false, {{-40, 40}, {-40, 80}, {-40, 120}}, {{140, 100}, {140, 60}}, {0, 0, 100, 160}, {-68, -8, 168, 168}},
        // no pins: 80 high, 60 more on the left only
        {0, 0, false, {}, {}, {0, 0, 100, 80}, {-68, -8, 108, 88}},
        // outputs only, mirrored: extra room on the left
        {0, 1, true, {}, {{-40, 40}}, {0, 0, 100, 80}, {-68, -8, 108, 88}},
    };
    // Worked case 2 in / 1 out: inputs sit 40 left of the body at Y 40 and 80, the single output
    // is centred at Y 60 and 40 right of the 100-wide body, and the bounds reach 68 beyond the
    // left and right of the body, 8 above and 8 below.
    for (const auto& c : cases) {
        auto p = MakeObject<TIOBauteil>();
        // A new component sits at (300,300), as JumpTest's body shows; moving it by -300 puts it
        // at the origin so the expected points are absolute.
        p->MoveBy(-300, -300);
        p->SetInputCount(c.in);
        p->SetOutputCount(c.out);
        p->SetMirrored(c.mirrored);
        SCOPED_TRACE(std::to_string(c.in) + "/" + std::to_string(c.out) + (c.mirrored ? " mirrored" : ""));
        for (int i = 0; i < c.in; ++i)
            EXPECT_EQ((TPoint{p->In(i).X, p->In(i).Y}), c.inPts[size_t(i)]) << "input " << i;
        for (int i = 0; i < c.out; ++i)
            EXPECT_EQ((TPoint{p->Out(i).X, p->Out(i).Y}), c.outPts[size_t(i)]) << "output " << i;
        EXPECT_EQ(p->Body, c.body);
        // Without outputs the right side gets only 8 extra, so 100 + 8 gives 108; mirroring moves
        // the wide side to the left.
        EXPECT_EQ(p->GetBounds(), c.bounds);
    }
    auto w = MakeObject<TIOBauteil>();
    // The same object is reused; 4 inputs give width 100, 5 and 8 give 140, and 9 give 160.
    for (auto [m, width] : {std::pair{4, 100}, {5, 140}, {8, 140}, {9, 160}}) {
        w->SetInputCount(m);
        EXPECT_EQ(w->GetBoxWidth(), width) << m;
    }
}

TEST(Component, SameCountKeepsPinsButStillAnnounces)
{
    auto p = MakeObject<TTestPart>();
    int before = 0, after = 0;
    p->OnBeforePinChange = [&](TIOBauteil*) { ++before; };
    p->OnAfterPinChange = [&](TIOBauteil*) { ++after; };
    p->In(0).Inverted = true;
    TBauteilPin* first = &p->In(0);
    // Setting the count a component already has fires OnBeforePinChange but not OnAfterPinChange
    // and keeps the same pin objects and their flags.
    p->SetInputCount(2);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(&p->In(0), first);
    EXPECT_TRUE(p->In(0).Inverted);
    // A real change fires both callbacks and rebuilds the pins, so In(0) loses its inversion.
    p->SetInputCount(3);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(p->In(0).Inverted);
}

TEST(Component, RecordBytesAndVersionGates)
{
    auto p = MakeObject<TTestPart>();
    p->SetLabel("Test");
    // The record is compared byte for byte, so any change to field order or encoding fails here.
    EXPECT_EQ(saved(*p), (Bytes{2, 0, 3, 0x2C, 1, 3, 0x2C, 1, 2, 2, 2, 1, 8, 8, 8, 8, 8, 6, 4, 'T', 'e', 's', 't'}));

    // version 46: everything read back
    p->In(1).Inverted = true;
    p->RuntimeAdjustable = true;
    p->SetLabel("Mein Teil");
    p->MoveBy(20, 40);
    // Loading at version 46 must use up every byte and give a record equal to the source,
    // including the moved position: 300 + 20 gives a body left of 320.
    TStream s(saved(*p), true);
    TReader r(s);
    auto q = MakeObject<TTestPart>();
    q->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(saved(*q), saved(*p));
    EXPECT_EQ(q->Body.left, 320);

    // version 39: inversions yes, label and flag no
    Bytes v39 = {2, 0, 3, 0x2C, 1, 3, 0x2C, 1, 2, 2, 2, 1, 8, 8, 9, 8};
    TStream s39(v39, true);
    TReader r39(s39);
    auto c39 = MakeObject<TTestPart>();
    c39->SetLabel("x");
    // At version 39 the record ends after the per-pin flags, so the label set to "x" falls back to
    // the class default name and RuntimeAdjustable stays false.
    c39->LoadFromStream(r39, 39);
    EXPECT_TRUE(c39->In(1).Inverted);
    EXPECT_EQ(c39->Label, "Testteil");
    EXPECT_FALSE(c39->RuntimeAdjustable);
    EXPECT_EQ(s39.remaining(), 0u);

    // version 2: no per-pin flags at all
    Bytes v2 = {2, 0, 2, 0, 2, 0, 2, 2, 2, 1, 9};
    TStream s2(v2, true);
    TReader r2(s2);
    auto c2 = MakeObject<TTestPart>();
    c2->In(0).Inverted = true;
    // Version 2 has no per-pin flags, so the earlier inversion of In(0) is reset while Mirrored is
    // still read.
    c2->LoadFromStream(r2, 2);
    EXPECT_TRUE(c2->Mirrored);
    EXPECT_FALSE(c2->In(0).Inverted);
    EXPECT_EQ(s2.remaining(), 0u);
}

TEST(Component, LibraryModeKeepsTheDefaultName)
{
    auto p = MakeObject<TTestPart>();
    p->SetLabel("Aus der Bibliothek");
    TStream s(saved(*p), true);
    TReader r(s);
    auto q = MakeObject<TTestPart>();
    // LibraryLoadMode is global program state; with it set the stored label is ignored, and it is
    // cleared right after the load so later tests run in normal mode.
    Program().LibraryLoadMode = true;
    q->LoadFromStream(r, 46);
    Program().LibraryLoadMode = false;
    EXPECT_EQ(q->Label, "Testteil");
}

TEST(Component, DamagedPinCountsAreRefused)
{
    // Each record has an unusable pin count; the error must report offset 6, where the damaged
    // count begins, and name the context set on the reader.
    for (Bytes b : {Bytes{2, 0, 2, 0, 2, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 2, 1, 8},
                    Bytes{2, 0, 2, 0, 2, 0, 2, 0xFF, 2, 1, 8},
                    Bytes{2, 0, 2, 0, 2, 0, 3, 0x00, 0x10, 2, 1, 8}}) {
        TStream s(b, true);
        TReader r(s);
        r.setContext("TTestPart");
        auto q = MakeObject<TTestPart>();
        try {
            q->LoadFromStream(r, 46);
            ADD_FAILURE() << "accepted";
        } catch (const StreamError& e) {
            EXPECT_EQ(e.offset(), 6u);
            EXPECT_NE(std::string(e.what()).find("TTestPart"), std::string::npos);
        }
    }
}

TEST(Component, HintText)
{
    auto p = MakeObject<TTestPart>();
    p->SetNumber(3);
    // The hint is prefix and number, then the label only when it differs from the default name,
    // then the default name; with an empty prefix and the default label only the default name
    // remains.
    EXPECT_EQ(p->GetHintText(), "T 3\rTestteil");
    p->SetLabel("Pumpe");
    EXPECT_EQ(p->GetHintText(), "T 3\rPumpe\rTestteil");
    p->Prefix.clear();
    p->SetLabel(p->GetDefaultName());
    EXPECT_EQ(p->GetHintText(), "Testteil");
}
