/*
 * Checks the multiplexer and demultiplexer components of 2 to 16 channels. It covers their class
 * values, pin layout and default names in three languages, and how a multiplexer routes the
 * selected data input to Q and /Q. It also checks that a demultiplexer raises one output and
 * writes only when the selected code changes, and that their stream records carry nothing beyond
 * the common component data. Pins are driven through a LogicBench, and the UI language is a global
 * setting that each test puts back to 0 when done.
 */
#include "components/Mux.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "LogicBench.h"
#include "support/ComponentKit.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

} // namespace

TEST(Mux, ClassValuesAndPins)
{
    // One row per class, where the pin counts fix which names sit at the ends: 4MUX has 7 inputs
    // (EN, S0, S1 and D0 to D3), so its last input is D3, while 4DMX has only EN, S0 and S1.
    struct Case {
        std::unique_ptr<TIOBauteil> (*make)();
        const char* prefix;
        int inputs, outputs;
        const char* lastIn;
        const char* firstOut;
        const char* lastOut;
        const char* nameDe;
        const char* nameFr;
    } cases[] = {
        {make<TBTMUX2>, "2MUX", 4, 2, "D1", "/Q", "Q", "2-Kanal\rMultiplexer", "Multiplexeur\r2 canaux"},
        {make<TBTMUX4>, "4MUX", 7, 2, "D3", "/Q", "Q", "4-Kanal\rMultiplexer", "Multiplexeur\r4 canaux"},
        {make<TBTMUX8>, "8MUX", 12, 2, "D7", "/Q", "Q", "8-Kanal\rMultiplexer", "Multplixeur\r8 canaux"},
        {make<TBTMUX16>, "16MUX", 21, 2, "D15", "/Q", "Q", "16-Kanal\rMultiplexer", "Multiplexeur\r16 canaux"},
        {make<TBTDMUX2>, "2DMX", 2, 2, "S0", "Q1", "Q0", "2-Kanal\rDemultiplexer", "Démultiplexeur\r2 canaux"},
        {make<TBTDMUX4>, "4DMX", 3, 4, "S1", "Q3", "Q0", "4-Kanal\rDemultiplexer", "Démultiplexeur\r4 canaux"},
        {make<TBTDMUX8>, "8DMX", 4, 8, "S2", "Q7", "Q0", "8-Kanal\rDemultiplexer", "Démultiplexeur\r8 canaux"},
        {make<TBTDMUX16>, "16DMX", 5, 16, "S3", "Q15", "Q0", "16-Kanal\rDemultiplexer", "Démultiplexeur\r16 canaux"},
    };
    for (auto& c : cases) {
        auto m = c.make();
        SCOPED_TRACE(std::string(m->ClassName()));
        EXPECT_EQ(m->Prefix, c.prefix);
        EXPECT_EQ(m->HelpContext, 27000);
        EXPECT_FALSE(m->HasDialog);
        EXPECT_FALSE(m->WantsTicks);
        // Asserted rather than expected, because the lookups below index the last pin by these
        // counts.
        ASSERT_EQ(m->InputCount, c.inputs);
        ASSERT_EQ(m->OutputCount, c.outputs);
        EXPECT_EQ(m->In(0).Name, "EN");
        EXPECT_EQ(m->In(1).Name, "S0");
        EXPECT_EQ(m->In(c.inputs - 1).Name, c.lastIn);
        EXPECT_EQ(m->Out(0).Name, c.firstOut);
        EXPECT_EQ(m->Out(c.outputs - 1).Name, c.lastOut);
        // The default names break the line with a carriage return, while the label of a new object
        // joins the words with a blank, as the English check after the loop shows.
        EXPECT_EQ(m->GetDefaultName(), c.nameDe);
        // Language 2 gives the French name; 0, restored right after, is German, so the next row
        // starts from German again.
        SetUiLanguage(2);
        EXPECT_EQ(m->GetDefaultName(), c.nameFr);
        SetUiLanguage(0);
    }
    // Language 1 is English.
    SetUiLanguage(1);
    EXPECT_EQ(MakeObject<TBTDMUX8>()->Label, "8-Channel Demultiplexer");
    SetUiLanguage(0);
}

TEST(Mux, SelectsTheDataInput)
{
    LogicBench b;
    auto m = MakeObject<TBTMUX4>();
    // SimStart alone already puts /Q high and Q low, before any step.
    m->SimStart();
    EXPECT_TRUE(b.high(*m, "/Q"));
    EXPECT_FALSE(b.high(*m, "Q"));
    // nothing connected: enabled, s = 3, D3 reads high
    m->Calculate();
    EXPECT_TRUE(b.high(*m, "Q"));
    EXPECT_FALSE(b.high(*m, "/Q"));
    // EN high, S0 high, S1 low, D1 low
    b.set(*m, "S1", 0);
    b.set(*m, "D1", 0);
    m->Calculate();
    EXPECT_FALSE(b.high(*m, "Q"));
    EXPECT_TRUE(b.high(*m, "/Q"));
    // every select value picks its own input
    auto m16 = MakeObject<TBTMUX16>();
    for (unsigned s = 0; s < 16; ++s) {
        // The word has only bit s clear; for example, s = 5 leaves all data high except D5, so Q
        // is low only if the select lines pick exactly D5.
        b.word(*m16, "D", 16, ~(1u << s));   // only the selected input low
        b.word(*m16, "S", 4, s);
        m16->Calculate();
        EXPECT_FALSE(b.high(*m16, "Q")) << s;
        EXPECT_TRUE(b.high(*m16, "/Q")) << s;
    }
    // disabled: Q low, /Q high whatever the data
    b.set(*m, "EN", 0);
    b.set(*m, "D1", 1);
    m->Calculate();
    EXPECT_FALSE(b.high(*m, "Q"));
    EXPECT_TRUE(b.high(*m, "/Q"));
}

TEST(Demux, DecodesAndWritesOnlyOnChange)
{
    LogicBench b;
    auto d = MakeObject<TBTDMUX4>();
    d->SimStart();
    // Code -1 marks that no output is selected, and the start writes every output low.
    EXPECT_EQ(d->Code, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, kLow);
    b.set(*d, "S0", 0);
    b.set(*d, "S1", 1);
    d->Calculate();
    // "Q2" is the second pin from the top
    EXPECT_EQ(d->Out(1).Name, "Q2");
    EXPECT_EQ(d->Out(1).Value, kHigh);
    for (const char* other : {"Q3", "Q1", "Q0"})
        EXPECT_FALSE(b.high(*d, other)) << other;
    EXPECT_EQ(d->Code, 2);

    // the same code writes nothing: a value put on the pin stays
    d->Out(3).Value = 1.25L;
    d->Calculate();
    EXPECT_EQ(d->Out(3).Value, 1.25L);

    b.set(*d, "EN", 0);
    d->Calculate();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->Out(i).Value, kLow);
    EXPECT_EQ(d->Code, -1);

    // unconnected selects read high: the highest output
    auto d16 = MakeObject<TBTDMUX16>();
    d16->SimStart();
    d16->Calculate();
    EXPECT_TRUE(b.high(*d16, "Q15"));
    EXPECT_EQ(&PinNamed(d16->Outputs, "Q15"), &d16->Out(0));
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(d16->Out(i).Value, kLow);

    // the stop returns to the start values, so the next run writes again
    d16->SimStop();
    EXPECT_EQ(d16->Code, -1);
    EXPECT_EQ(d16->Out(0).Value, kLow);
}

TEST(Mux, RecordHasNoOwnFieldsAndRefusesForeignPinCounts)
{
    auto m = MakeObject<TBTMUX4>();
    TStream s;
    TWriter w(s);
    m->SaveToStream(w);
    // the record ends with the label: tag 6, length, the characters
    const std::string label = "4-Kanal Multiplexer";
    const auto& bytes = s.bytes();
    // Guards the unsigned subtraction below, which would wrap around if the record were shorter
    // than the label plus its tag and length.
    ASSERT_GT(bytes.size(), label.size() + 2);
    const size_t tail = bytes.size() - label.size() - 2;
    EXPECT_EQ(bytes[tail], 6);
    EXPECT_EQ(bytes[tail + 1], label.size());
    EXPECT_EQ(std::string(bytes.begin() + long(tail) + 2, bytes.end()), label);

    // The same reader r is reused after each rewind, so each load starts at the first byte of the
    // record.
    s.seek(0);
    TReader r(s);
    auto copy = MakeObject<TBTMUX4>();
    copy->LoadFromStream(r, 46);
    // Nothing is left over: the load consumed exactly the saved record, which holds no fields of
    // the class's own.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(copy->InputCount, 7);

    // a 4-channel record read as an 8-channel multiplexer is damaged
    s.seek(0);
    auto other = MakeObject<TBTMUX8>();
    // The 8-channel class expects 12 inputs but the record says 7, so the load throws; the
    // 4-channel demultiplexer, with 3 inputs and 4 outputs, fails the same way.
    EXPECT_THROW(other->LoadFromStream(r, 46), StreamError);
    s.seek(0);
    auto demux = MakeObject<TBTDMUX4>();
    EXPECT_THROW(demux->LoadFromStream(r, 46), StreamError);
}
