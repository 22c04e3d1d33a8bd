#include "core/Iobt.h"
#include "core/Publics.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vk;

namespace {

// Two driving components and one reader, wired by hand as a run's
// preparation would: the reader's inputs point at their driving output.
struct Net {
    std::unique_ptr<TIOBauteil> a = MakeObject<TIOBauteil>();
    std::unique_ptr<TIOBauteil> b = MakeObject<TIOBauteil>();
    std::unique_ptr<TIOBauteil> r = MakeObject<TIOBauteil>();
    Net()
    {
        a->SetOutputCount(1);
        b->SetOutputCount(1);
        r->SetInputCount(2);
    }
    void share()   // a and b drive one net; r reads it on both inputs
    {
        for (auto* o : {&a->Out(0), &b->Out(0)})
            o->NetOutputs = {&a->Out(0), &b->Out(0)};
        r->In(0).Driver = &a->Out(0);
        r->In(1).Driver = &a->Out(0);
    }
    void drive(Extended v)
    {
        a->Out(0).NetOutputs = {&a->Out(0)};
        a->Out(0).Value = v;
        r->In(0).Driver = &a->Out(0);
    }
};

} // namespace

TEST(PinAccess, UnconnectedInputs)
{
    Net n;
    EXPECT_TRUE(n.r->InputHigh(0));
    EXPECT_EQ(n.r->InputValue(0), 0);
    EXPECT_EQ(n.r->InputWord(0), 0);
    EXPECT_EQ(n.r->InputLevel(0), 5.0L);
    EXPECT_EQ(n.r->InputText(0), "");
    n.r->In(0).Inverted = true;
    EXPECT_FALSE(n.r->InputHigh(0));
    EXPECT_EQ(n.r->InputLevel(0), 0.0L);
}

TEST(PinAccess, ThresholdAndInversion)
{
    Net n;
    n.drive(2.5L);
    EXPECT_TRUE(n.r->InputHigh(0));
    EXPECT_EQ(n.r->InputLevel(0), 2.5L);
    n.r->In(0).Inverted = true;
    EXPECT_FALSE(n.r->InputHigh(0));
    EXPECT_EQ(n.r->InputLevel(0), 5.0L);   // inverted level tests above 2.5
    EXPECT_EQ(n.r->InputValue(0), -2.5L);
    n.drive(2.6L);
    EXPECT_EQ(n.r->InputLevel(0), 0.0L);
}

TEST(PinAccess, InputWordClampsAndRoundsHalfToEven)
{
    Net n;
    struct Case { Extended v; int32_t w; } cases[] = {
        {70000, 65535}, {-3, 0}, {2.5L, 2}, {3.5L, 4}, {65535.4L, 65535}, {NAN, 0}, {0.5L, 0}, {1.5L, 2}};
    for (auto c : cases) {
        n.drive(c.v);
        EXPECT_EQ(n.r->InputWord(0), c.w) << double(c.v);
    }
}

TEST(PinAccess, SharedNetsAreWiredOrForLevelsAndSumsForValues)
{
    Net n;
    n.share();
    n.a->SetOutputHigh(0, true);
    n.b->SetOutputHigh(0, false);
    EXPECT_EQ(n.a->Out(0).Value, 5.0L);
    EXPECT_EQ(n.b->Out(0).Value, 5.0L);
    EXPECT_TRUE(n.r->InputHigh(0));
    n.a->SetOutputHigh(0, false);
    EXPECT_FALSE(n.r->InputHigh(1));

    n.a->SetOutputValue(0, 5.0L);
    n.b->SetOutputValue(0, 5.0L);
    EXPECT_EQ(n.r->InputValue(0), 10.0L);
    EXPECT_EQ(n.b->Out(0).Value, 10.0L);

    // an inverted output negates what it contributes
    n.b->Out(0).Inverted = true;
    n.b->SetOutputValue(0, 2.0L);
    EXPECT_EQ(n.r->InputValue(0), 3.0L);
    n.b->SetOutputLevel(0, 5.0L);   // inverted level: 5 becomes 0
    EXPECT_EQ(n.r->InputValue(0), 5.0L);
    n.b->SetOutputHigh(0, false);   // inverted: drives high
    EXPECT_TRUE(n.r->InputHigh(0));
}

TEST(PinAccess, StringPins)
{
    auto s = MakeObject<TIOBauteil>();
    s->SetOutputCount(1);
    s->Out(0).SetName("$A0");
    auto r = MakeObject<TIOBauteil>();
    r->SetInputCount(1);
    r->In(0).Driver = &s->Out(0);
    s->SetOutputText(0, "12,5");
    EXPECT_EQ(r->InputValue(0), 12.5L);
    EXPECT_EQ(r->InputText(0), "12,5");
    s->Out(0).Value = 99;   // a string pin's number is its text
    EXPECT_EQ(r->InputValue(0), 12.5L);

    s->Out(0).SetName("A0");
    s->SetOutputValue(0, 0.25L);
    EXPECT_EQ(r->InputText(0), FloatToText(0.25L));
    s->Out(0).SetName("$abcdefghijkl");
    EXPECT_EQ(s->Out(0).Name, "$abcdefghi");
}

// ---- the number paths allocate nothing ----

TEST(PinAccess, NumberPathsDoNotAllocate)
{
    Net n;
    n.share();
    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    Extended sum = 0;
    for (int k = 0; k < 1000; ++k) {
        n.a->SetOutputValue(0, k);
        n.b->SetOutputHigh(0, k & 1);
        n.a->SetOutputLevel(0, 5.0L);
        sum += n.r->InputValue(0) + n.r->InputLevel(1) + n.r->InputWord(0) + n.r->InputHigh(1);
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_GT(sum, 0);
}

// The step reads a level from the number's bits and writes one as bits:
// both must say exactly what the comparison with 2.5 and the numbers 5 and
// 0 say, for every kind of number a cell can hold.
TEST(PinAccess, LevelsReadAndWrittenAsBitsAgreeWithTheNumbers)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended big = std::numeric_limits<Extended>::max();
    const Extended tiny = std::numeric_limits<Extended>::denorm_min();
    const Extended values[] = {0.0L, -0.0L, 2.5L, std::nextafter(2.5L, 0.0L), std::nextafter(2.5L, 5.0L), 2.0L,
                               2.4999L, 3.0L, 4.0L, 5.0L, 1E300L, big, -big, inf, -inf, tiny, -tiny, -2.5L, -5.0L,
                               1.25L, 0.5L, std::numeric_limits<Extended>::quiet_NaN(),
                               -std::numeric_limits<Extended>::quiet_NaN(), 1E4000L, 65535.0L};
    for (Extended v : values) {
        Extended cell = v;
        EXPECT_EQ(AtLeastThreshold(cell), v >= kThreshold) << double(v);
    }
    for (bool h : {true, false}) {
        Extended cell = std::numeric_limits<Extended>::quiet_NaN();   // whatever was there
        SetLevel(cell, h);
        EXPECT_EQ(cell, h ? kHigh : kLow);
        EXPECT_EQ(AtLeastThreshold(cell), h);
        cell = -big;
        SetLevel(cell, h);
        EXPECT_EQ(cell, h ? kHigh : kLow);
    }
}
