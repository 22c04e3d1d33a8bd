/*
 * Exercises the full adders and magnitude comparators through their pins. Class values, pin order
 * and captions are checked for each class and language. LogicBench writes binary words onto the A
 * and B pins and single levels onto the carry and cascade inputs, Calculate is called, and the
 * outputs are read back as levels or, for the adders, as one number. Unconnected inputs read high,
 * which gives both the all-ones sum and the comparator's default result.
 */
#include "components/Adder.h"
#include "core/Translation.h"
#include "LogicBench.h"
#include "support/ComponentKit.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// The number the adder's outputs show: carry and sum bits.
unsigned adderOutput(TIOBauteil& a, int bits)
{
    // The carry output is bit `bits` of the result and S0..S(bits-1) are the low bits: a 4-bit
    // adder with every output high gives 16 + 15 = 31.
    unsigned v = LogicBench::high(a, "C" + std::to_string(bits)) ? 1u << bits : 0u;
    for (int k = 0; k < bits; ++k)
        if (LogicBench::high(a, "S" + std::to_string(k)))
            v |= 1u << k;
    return v;
}

} // namespace

TEST(Adder, ClassValuesAndPins)
{
    // Each case builds its class through a function pointer; the help context also tells adders
    // from comparators below.
    struct Case {
        std::unique_ptr<TIOBauteil> (*make)();
        const char* prefix;
        int bits;
        int32_t help;
        const char* names[3];
        const char* captions[3];
    } cases[] = {
        {make<TBTADD2>, "2ADD", 2, 18375, {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"},
         {"Addierer (2)", "Full Adder", "Additionneur"}},
        {make<TBTADD4>, "4ADD", 4, 18375, {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"},
         {"Addierer (4)", "Full adder (4)", "Additionneur (4)"}},
        {make<TBTADD8>, "8ADD", 8, 18375, {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"},
         {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"}},
        {make<TBTVGL4>, "VGL", 4, 18380, {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"},
         {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)"}},
        {make<TBTVGL8>, "VGL", 8, 18380, {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"},
         {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)"}},
    };
    for (auto& c : cases) {
        auto a = c.make();
        auto* block = dynamic_cast<TBoxedBlock*>(a.get());
        ASSERT_TRUE(block);
        SCOPED_TRACE(std::string(a->ClassName()));
        const bool adder = c.help == 18375;
        EXPECT_EQ(a->Prefix, c.prefix);
        EXPECT_EQ(a->HelpContext, c.help);
        EXPECT_FALSE(a->HasDialog);
        const int n = c.bits;
        // An adder has A, B and a carry-in, 2n + 1 inputs, and outputs the carry plus n sums; a
        // comparator has three cascade inputs, 2n + 3, and three outputs. For 8 bits that is 17
        // inputs and 9 outputs, or 19 and 3.
        ASSERT_EQ(a->InputCount, 2 * n + (adder ? 1 : 3));
        ASSERT_EQ(a->OutputCount, adder ? n + 1 : 3);
        // Inputs run A0..A(n-1) and then B0; adder outputs run from the carry down through the
        // sums to S0, and comparator outputs come in the reverse order of the cascade inputs.
        EXPECT_EQ(a->In(n - 1).Name, "A" + std::to_string(n - 1));
        EXPECT_EQ(a->In(n).Name, "B0");
        if (adder) {
            EXPECT_EQ(a->In(2 * n).Name, "C0");
            EXPECT_EQ(a->Out(0).Name, "C" + std::to_string(n));
            EXPECT_EQ(a->Out(1).Name, "S" + std::to_string(n - 1));
            EXPECT_EQ(a->Out(n).Name, "S0");
        } else {
            EXPECT_EQ(a->In(2 * n).Name, "A<B");
            EXPECT_EQ(a->In(2 * n + 1).Name, "A>B");
            EXPECT_EQ(a->In(2 * n + 2).Name, "A=B");
            EXPECT_EQ(a->Out(0).Name, "A=B");
            EXPECT_EQ(a->Out(1).Name, "A>B");
            EXPECT_EQ(a->Out(2).Name, "A<B");
        }
        // Languages 0 to 2 each have their own default name and caption; language 3 gives an empty
        // caption, and language 0 is restored so later tests see the default.
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(a->GetDefaultName(), c.names[lang]);
            EXPECT_EQ(block->Caption(), c.captions[lang]);
        }
        SetUiLanguage(3);
        EXPECT_EQ(block->Caption(), "");
        SetUiLanguage(0);
    }
}

TEST(Comparator, PrefixFollowsTheLanguageAtConstruction)
{
    // Each comparator is built under the case's language and checked after switching back to 0, so
    // the prefix is the one chosen at construction; language 3 yields an empty prefix.
    struct Case { int lang; const char* prefix; } cases[] = {{0, "VGL"}, {1, "CMP"}, {2, "CMP"}, {3, ""}};
    for (auto c : cases) {
        SetUiLanguage(c.lang);
        auto v = MakeObject<TBTVGL8>();
        SetUiLanguage(0);
        EXPECT_EQ(v->Prefix, c.prefix) << c.lang;
        // later switches leave the prefix alone
        EXPECT_EQ(MakeObject<TBTVGL4>()->Prefix, "VGL");
        EXPECT_EQ(v->Prefix, c.prefix);
    }
}

TEST(Adder, AddsWithCarry)
{
    LogicBench b;
    // nothing connected: 15 + 15 + 1 = 31, every output high
    auto a4 = MakeObject<TBTADD4>();
    // After SimStart and before any Calculate every output is low, so the result reads 0.
    a4->SimStart();
    EXPECT_EQ(adderOutput(*a4, 4), 0u);
    a4->Calculate();
    EXPECT_EQ(adderOutput(*a4, 4), 31u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a4->Out(i).Value, kHigh);

    // 3 + 1 without carry: C2 high, S1 and S0 low
    auto a2 = MakeObject<TBTADD2>();
    b.word(*a2, "A", 2, 3);
    b.word(*a2, "B", 2, 1);
    b.set(*a2, "C0", 0);
    a2->Calculate();
    EXPECT_TRUE(b.high(*a2, "C2"));
    EXPECT_FALSE(b.high(*a2, "S1"));
    EXPECT_FALSE(b.high(*a2, "S0"));

    // every sum of the 8-bit adder for a spread of words
    auto a8 = MakeObject<TBTADD8>();
    // 5 × 4 × 2 = 40 combinations; the largest, 255 + 255 + 1 = 511, needs the carry as bit 8.
    for (unsigned x : {0u, 1u, 0x55u, 0x80u, 0xFFu})
        for (unsigned y : {0u, 0x2Au, 0x7Fu, 0xFFu})
            for (int c : {0, 1}) {
                b.word(*a8, "A", 8, x);
                b.word(*a8, "B", 8, y);
                b.set(*a8, "C0", c);
                a8->Calculate();
                EXPECT_EQ(adderOutput(*a8, 8), x + y + unsigned(c)) << x << "+" << y << "+" << c;
            }
}

TEST(Comparator, WordsAndCascadeInputs)
{
    // cascade levels: A<B, A>B, A=B; -1 unconnected (reads high)
    struct Case { unsigned a, b; int lt, gt, eq; bool oEq, oGt, oLt; } cases[] = {
        {5, 5, -1, -1, -1, true, false, false},   // all cascade inputs high
        {5, 5, 0, 0, 0, true, false, false},      // all low
        {5, 5, 1, 0, 0, false, false, true},
        {5, 5, 0, 1, 0, false, true, false},
        {5, 5, 1, 1, 0, false, true, false},      // both: only A>B
        {5, 5, 1, 1, 1, true, false, false},
        {5, 5, 0, 1, 1, true, false, false},
        {9, 5, 1, 0, 1, false, true, false},      // A > B ignores the cascade
        {5, 9, 0, 1, 1, false, false, true},
        {0, 15, 0, 0, 0, false, false, true},
    };
    // Read off the table: with equal words a high A=B cascade input gives A=B, else a high A>B
    // gives A>B, else a high A<B gives A<B, and all low gives A=B; unequal words decide alone.
    LogicBench b;
    auto v = MakeObject<TBTVGL4>();
    // Right after SimStart the three outputs are low.
    v->SimStart();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v->Out(i).Value, kLow);
    for (auto& c : cases) {
        b.word(*v, "A", 4, c.a);
        b.word(*v, "B", 4, c.b);
        b.set(*v, "A<B", c.lt);
        b.set(*v, "A>B", c.gt);
        b.set(*v, "A=B", c.eq);
        v->Calculate();
        // The case's index labels a failing expectation.
        const auto at = &c - cases;
        EXPECT_EQ(b.high(*v, "A=B"), c.oEq) << at;
        EXPECT_EQ(b.high(*v, "A>B"), c.oGt) << at;
        EXPECT_EQ(b.high(*v, "A<B"), c.oLt) << at;
    }
    // the 8-bit comparator uses the high bits
    auto v8 = MakeObject<TBTVGL8>();
    // 0x80 and 0x7F differ in every bit; the top bit decides, so A>B.
    b.word(*v8, "A", 8, 0x80);
    b.word(*v8, "B", 8, 0x7F);
    v8->Calculate();
    EXPECT_TRUE(b.high(*v8, "A>B"));
    EXPECT_FALSE(b.high(*v8, "A=B"));
    EXPECT_FALSE(b.high(*v8, "A<B"));
}
