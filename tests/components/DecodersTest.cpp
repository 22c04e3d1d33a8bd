// The BCD and seven-segment decoders over every input code, their start and
// stop values and their records.
#include "components/Decoders.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "LogicBench.h"
#include "support/CircuitParts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vk;
using namespace vk::test;

namespace {

// The names of the outputs that are high, in output-list order.
std::string HighOutputs(TIOBauteil& c)
{
    std::string s;
    for (const auto& p : c.Outputs)
        if (p->Value >= kThreshold)
            s += p->Name;
    return s;
}

} // namespace

TEST(Decoders, BcdOverEveryCode)
{
    auto d = MakeObject<TBTBCDDekoder>();
    EXPECT_EQ(d->In(0).Name, "B0");
    EXPECT_EQ(d->In(3).Name, "B3");
    EXPECT_EQ(d->Out(0).Name, "D9");
    EXPECT_EQ(d->Out(9).Name, "D0");
    d->SimStart();
    EXPECT_EQ(HighOutputs(*d), "D9D8D7D6D5D4D3D2D1D0") << "all high before the first step";

    LogicBench b;
    for (unsigned v = 0; v < 16; ++v) {
        b.word(*d, "B", 4, v);
        d->Calculate();
        EXPECT_EQ(HighOutputs(*d), v < 10 ? "D" + std::to_string(v) : "") << "code " << v;
    }
    // unconnected inputs read high: 15, nothing lit
    for (int k = 0; k < 4; ++k)
        b.set(*d, "B" + std::to_string(k), -1);
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "");
    // every step writes: an output changed from outside is put back
    b.word(*d, "B", 4, 5);
    d->Calculate();
    PinNamed(d->Outputs, "D5").Value = kLow;
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "D5");

    d->SimStop();
    EXPECT_EQ(HighOutputs(*d), "D9D8D7D6D5D4D3D2D1D0") << "and all high after the end";
}

TEST(Decoders, SevenSegmentsOverEveryCode)
{
    auto d = MakeObject<TBTSeg7Decoder>();
    std::string outs;
    for (const auto& p : d->Outputs)
        outs += p->Name;
    EXPECT_EQ(outs, "gfedcba");
    EXPECT_EQ(d->In(0).Name, "S0");

    // the segments lit for each value, a to g
    const char* const lit[16] = {"abcdef", "bc",  "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
                                 "abcdefg", "abcdfg", "", "", "", "", "", ""};
    d->SimStart();
    EXPECT_EQ(HighOutputs(*d), "gfedcba") << "the digit shows 8 until the first step";
    LogicBench b;
    for (unsigned v = 0; v < 16; ++v) {
        b.word(*d, "S", 4, v);
        d->Calculate();
        std::string want(lit[v]);
        std::string got = HighOutputs(*d);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "value " << v;
    }
}

TEST(Decoders, SevenSegmentsWriteOnlyOnAChange)
{
    auto d = MakeObject<TBTSeg7Decoder>();
    LogicBench b;
    d->SimStart();
    b.word(*d, "S", 4, 1);
    d->Calculate();
    ASSERT_EQ(HighOutputs(*d), "cb");
    // the same value again leaves the outputs alone
    PinNamed(d->Outputs, "a").Value = kHigh;
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "cba");

    // after a start the first step always writes, even for the same value
    d->SimStop();
    EXPECT_EQ(HighOutputs(*d), "gfedcba") << "the end of a run leaves all segments high";
    d->SimStart();
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "cb");

    // inputs 1, 0, 0, 1 make 9; unconnected inputs make 15, a blank digit
    b.word(*d, "S", 4, 9);
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "gfdcba");
    for (int k = 0; k < 4; ++k)
        b.set(*d, "S" + std::to_string(k), -1);
    d->Calculate();
    EXPECT_EQ(HighOutputs(*d), "");
}

TEST(Decoders, NamesAndRecords)
{
    struct LanguageGuard {
        ~LanguageGuard() { SetUiLanguage(0); }
    } guard;
    RegisterComponentClasses();
    struct Case {
        const char* stored;
        int lang;
        const char* prefix;
        const char* name;
        const char* caption;
        int32_t help;
    } cases[] = {
        {"TBTBCDDekoder", 2, "BCD", "Décodeur BCD", "Décodeur BCD", 18350},
        {"TBTSeg7Decoder", 0, "7SDEC", "7-Segment-\rDekoder", "Seg7-Dekoder", 18355},
        {"TBTSeg7Decoder", 2, "7SDEC", "Décodeur\r7 segments", "Décodeur 7 seg.", 18355},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetUiLanguage(c.lang);
        auto made = CreateObjectByName(c.stored);
        auto& d = dynamic_cast<TBoxedBlock&>(*made);
        EXPECT_EQ(d.Prefix, c.prefix);
        EXPECT_EQ(d.GetDefaultName(), c.name);
        EXPECT_EQ(d.Caption(), c.caption);
        EXPECT_EQ(d.HelpContext, c.help);
        EXPECT_FALSE(d.HasDialog);
    }
    SetUiLanguage(1);

    // the record: common component data only, at version 46 and in the
    // oldest layout (no inversion flags, no label)
    struct Record {
        const char* stored;
        uint8_t outputs;
        const char* label;
    } records[] = {{"TBTBCDDekoder", 10, "BCD Decoder"}, {"TBTSeg7Decoder", 7, "7-Segment Decoder"}};
    for (const auto& c : records) {
        SCOPED_TRACE(c.stored);
        auto made = CreateObjectByName(c.stored);
        made->MoveBy(-made->X, -made->Y);
        std::vector<uint8_t> want = {2, 0, 2, 0, 2, 0, 2, 4, 2, c.outputs, 8};
        want.insert(want.end(), size_t(4 + c.outputs + 1), 8);
        const std::string label = c.label;
        want.push_back(6);
        want.push_back(uint8_t(label.size()));
        want.insert(want.end(), label.begin(), label.end());
        TStream s;
        TWriter w(s);
        made->SaveToStream(w);
        EXPECT_EQ(s.bytes(), want);
        s.seek(0);
        TReader r(s);
        auto back = CreateObjectByName(c.stored);
        back->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);

        const std::vector<uint8_t> oldest = {2, 0, 2, 0, 2, 0, 2, 4, 2, c.outputs, 8};
        TStream os(oldest, false);
        TReader orr(os);
        auto old = CreateObjectByName(c.stored);
        old->LoadFromStream(orr, 2);
        EXPECT_EQ(os.remaining(), 0u);
        EXPECT_EQ(static_cast<TIOBauteil&>(*old).Label, label);

        // a record with the other decoder's pins is damaged
        const std::vector<uint8_t> other = {2, 0, 2, 0, 2, 0, 2, 4, 2, uint8_t(17 - c.outputs), 8};
        TStream bad(other, false);
        TReader br(bad);
        EXPECT_THROW(CreateObjectByName(c.stored)->LoadFromStream(br, 2), StreamError);
    }
}
