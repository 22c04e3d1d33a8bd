/*
 * Tests the integer-format components: the ToWord32 helper, the TBTIntConv width and sign
 * conversion, TBTIntOp bitwise operations, the byte split and join, bit set and bit check, their
 * registered class values and pins, their stream fields and their property dialogs. Computation
 * tests wire values through IntConvBench, which feeds each input from a free output and then calls
 * Calculate. Stream tests round-trip through saved and reloaded. Dialog tests replace
 * DialogHooks().RunModal so EditProperties returns without user input, and reset the hooks
 * afterwards.
 */
#include "components/IntConv.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "support/ComponentKit.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vk;
using namespace vk::test;

namespace {

// Drives a component's inputs from free outputs as wires would; NaN leaves
// an input unconnected.
struct IntConvBench {
    // Owns the driving components, so the Driver pointers set on the tested inputs stay valid
    // until the next drive.
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    void drive(TIOBauteil& c, const std::vector<Extended>& values)
    {
        // Clearing first frees the previous drive's sources; the loop then gives every input a new
        // Driver or null before Calculate, so no input is left pointing at a freed source.
        sources.clear();
        for (int i = 0; i < c.InputCount; ++i) {
            // Inputs beyond the given values count as NaN, so drive(c, {}) leaves every input
            // unconnected.
            const Extended v = i < int(values.size()) ? values[size_t(i)] : NAN;
            if (std::isnan(v)) {
                c.In(i).Driver = nullptr;
                continue;
            }
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            s->Out(0).Value = v;
            c.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
        }
        c.Calculate();
    }
};

using Bytes = std::vector<uint8_t>;

// The bytes a class writes after the inherited component record.

template <class T>
std::unique_ptr<T> reloaded(const Bytes& bytes)
{
    TStream s(bytes, false);
    TReader r(s);
    auto c = MakeObject<T>();
    // Loads as version 46; the round trips below expect this to read exactly what SaveToStream
    // writes.
    c->LoadFromStream(r, 46);
    return c;
}

template <class T>
Bytes saved(const T& c)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    // The result holds the whole record, the inherited component data included, so it can be fed
    // straight to reloaded.
    return s.bytes();
}

} // namespace

// Pins rounding half to even (2.5 gives 2, 3.5 gives 4) and saturation to 4294967295 above range.
// Negatives wrap by adding 2^32, so -2.5 gives 4294967293.5, which rounds to 4294967294. NaN gives
// 0.
TEST(IntConv, WordConversion)
{
    const Extended two32 = 4294967296.0L;
    struct Case { Extended x; uint32_t w; } cases[] = {
        {0, 0}, {2.5L, 2}, {3.5L, 4}, {1e12L, 4294967295u}, {4294967295.4L, 4294967295u},
        {-1, 4294967295u}, {-2, 4294967294u}, {-2.5L, 4294967294u},   // 2^32 - 2.5 rounds to even
        {-0.2L, 0},                              // just below zero rounds to 2^32: 0
        {-5e9L, 2147483648u}, {-2147483648.0L, 2147483648u},
        {std::numeric_limits<Extended>::quiet_NaN(), 0}, {two32 * 4, 4294967295u},
    };
    // The cases are copied by value; the double cast in the message shows which case failed.
    for (auto c : cases)
        EXPECT_EQ(ToWord32(c.x), c.w) << double(c.x);
}

TEST(IntConv, FormatConversions)
{
    // Each case sets sign and width on both sides. Worked examples: signed 8-bit -1 read as
    // unsigned 8-bit is 255; unsigned 16-bit 40000 read as signed is 40000 - 65536 = -25536. The
    // expected values fix where clamping or wrapping applies.
    struct Case { int inSigned, inBits, outSigned, outBits; Extended x, y; } cases[] = {
        {1, 8, 0, 8, -1, 255}, {1, 8, 0, 8, -128, 128}, {1, 8, 0, 8, 200, 127},
        {0, 16, 1, 16, 40000, -25536}, {0, 16, 1, 16, 65535, -1}, {0, 16, 1, 16, -5, 0},
        {0, 32, 1, 16, 70000, 4464}, {0, 32, 1, 16, 4e9L, 32767},
        {0, 16, 0, 16, 3.7L, 3.7L},                  // fractions pass through
        {1, 16, 1, 8, -300, -128}, {1, 32, 1, 32, -3e9L, -2147483648.0L},
        {0, 8, 0, 4, 200, 15}, {0, 2, 1, 2, 3, -1},
    };
    // One bench serves every case; each drive replaces the sources of the previous case.
    IntConvBench b;
    for (auto c : cases) {
        // A fresh converter per case keeps one case's settings from carrying into the next.
        auto conv = MakeObject<TBTIntConv>();
        conv->InSigned = c.inSigned;
        conv->InBits = c.inBits;
        conv->OutSigned = c.outSigned;
        conv->OutBits = c.outBits;
        b.drive(*conv, {c.x});
        EXPECT_EQ(conv->Out(0).Value, c.y) << c.inSigned << "/" << c.inBits << " -> " << c.outSigned << "/"
                                           << c.outBits << " of " << double(c.x);
    }
}

TEST(IntConv, BitwiseBytesAndBits)
{
    IntConvBench b;
    // 12 AND 10 is 8 and 12 OR 10 is 14. The inputs pass through the same word conversion, so XOR
    // of -1 with 1 gives 0xFFFFFFFF ^ 1 = 4294967294. The operation numbers 7 and -1 lie outside
    // the named operations and both give 0.
    struct OpCase { int op; Extended a, b, y; } ops[] = {
        {TBTIntOp::opAnd, 12, 10, 8}, {TBTIntOp::opOr, 12, 10, 14}, {TBTIntOp::opNand, 0, 0, 4294967295.0L},
        {TBTIntOp::opNor, 4294967295.0L, 0, 0}, {TBTIntOp::opXor, -1, 1, 4294967294.0L}, {7, 1, 1, 0},
        {-1, 1, 1, 0},
    };
    for (auto c : ops) {
        auto op = MakeObject<TBTIntOp>();
        op->Operation = c.op;
        b.drive(*op, {c.a, c.b});
        EXPECT_EQ(op->Out(0).Value, c.y) << "operation " << c.op;
    }

    // Output 0 is "B3"; the lowest byte comes out of the last output.
    auto split = MakeObject<TBTIntToBytes>();
    // -2 converts to 0xFFFFFFFE, so B3, B2 and B1 are 255 and B0 is 254.
    b.drive(*split, {-2});
    EXPECT_EQ(split->Out(0).Value, 255);
    EXPECT_EQ(split->Out(1).Value, 255);
    EXPECT_EQ(split->Out(2).Value, 255);
    EXPECT_EQ(split->Out(3).Value, 254);
    // 2.5 rounds to even before the split, giving 2 in the lowest byte.
    b.drive(*split, {2.5L});
    EXPECT_EQ(split->Out(3).Value, 2);
    b.drive(*split, {0x12345678});
    EXPECT_EQ(split->Out(0).Value, 0x12);
    EXPECT_EQ(split->Out(3).Value, 0x78);

    auto join = MakeObject<TBTIntFromBytes>();
    // Inputs run from B0 upward. A byte input of 300 contributes only its low 8 bits: 300 & 0xFF =
    // 44.
    b.drive(*join, {300, 0, 0, 0});
    EXPECT_EQ(join->Out(0).Value, 44);
    b.drive(*join, {0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(join->Out(0).Value, 0x12345678);
    // Each -1 byte becomes 255, so all 32 bits end up set.
    b.drive(*join, {-1, -1, -1, -1});
    EXPECT_EQ(join->Out(0).Value, 4294967295.0L);

    auto bit = MakeObject<TBTIntBit>();
    // With bit 31 chosen, a high EN gives 2^31. An EN of 5 counts as high and 0 as low.
    bit->BitNumber = 31;
    b.drive(*bit, {5});
    EXPECT_EQ(bit->Out(0).Value, 2147483648.0L);
    b.drive(*bit, {0});
    EXPECT_EQ(bit->Out(0).Value, 0);
    b.drive(*bit, {NAN});   // unconnected "EN" reads high
    EXPECT_EQ(bit->Out(0).Value, 2147483648.0L);

    auto check = MakeObject<TBTIntCheckBit>();
    check->BitNumber = 31;
    // Each of these values has bit 31 set after word conversion. For example, -0.6 becomes
    // 4294967295.4 and rounds to 4294967295, and -1e20 maps to 2147483648.
    for (Extended x : {-1.0L, -0.6L, -2147483648.0L, -1e20L}) {
        b.drive(*check, {x});
        EXPECT_EQ(check->Out(0).Value, kHigh) << double(x);
    }
    // 2147483647 has bits 0 to 30 set but not bit 31.
    b.drive(*check, {2147483647});
    EXPECT_EQ(check->Out(0).Value, kLow);
    // Bit 2 is set in 4 (binary 100) and clear in 3 (binary 011).
    check->BitNumber = 2;
    b.drive(*check, {4});
    EXPECT_EQ(check->Out(0).Value, kHigh);
    b.drive(*check, {3});
    EXPECT_EQ(check->Out(0).Value, kLow);
}

TEST(IntConv, ClassValuesAndPins)
{
    // Registration must come before CreateObjectByName can resolve these class names.
    RegisterIntConvClasses();
    struct Case {
        const char* cls, *prefix, *name;
        std::vector<std::string> ins, outs;
        bool dialog;
    } cases[] = {
        {"TBTIntConv", "INTC", "Integer Format", {"INT"}, {"INT"}, true},
        {"TBTIntOp", "INTOP", "Integer Operation", {"INT", "INT"}, {"INT"}, true},
        {"TBTIntToBytes", "Int2Byt", "Integer to Bytes", {"INT"}, {"B3", "B2", "B1", "B0"}, false},
        {"TBTIntBit", "INTBIT", "Integer Bit", {"EN"}, {"INT"}, true},
        {"TBTIntCheckBit", "CHKB", "Check Bit", {"INT"}, {"D"}, true},
        {"TBTIntFromBytes", "Byt2Int", "Bytes to Integer", {"B0", "B1", "B2", "B3"}, {"INT"}, false},
    };
    for (auto& c : cases) {
        auto obj = CreateObjectByName(c.cls);
        // Every registered name here is a TIOBauteil subclass, which the static_cast relies on.
        auto& p = static_cast<TIOBauteil&>(*obj);
        EXPECT_EQ(p.Prefix, c.prefix);
        EXPECT_EQ(p.HelpContext, 18465);
        EXPECT_EQ(p.HasDialog, c.dialog) << c.cls;
        EXPECT_FALSE(p.WantsTicks);
        EXPECT_EQ(p.Label, c.name);
        ASSERT_EQ(p.InputCount, int(c.ins.size())) << c.cls;
        ASSERT_EQ(p.OutputCount, int(c.outs.size())) << c.cls;
        for (int i = 0; i < p.InputCount; ++i)
            EXPECT_EQ(p.In(i).Name, c.ins[size_t(i)]);
        for (int i = 0; i < p.OutputCount; ++i)
            EXPECT_EQ(p.Out(i).Name, c.outs[size_t(i)]);
        // Languages 1 and 2 both yield the English default name, while language 3 yields an empty
        // one. Language 0 is restored so later tests see the default.
        for (int lang : {1, 2}) {
            SetUiLanguage(lang);
            EXPECT_EQ(p.GetDefaultName(), c.name);
        }
        SetUiLanguage(3);
        EXPECT_EQ(p.GetDefaultName(), "") << c.cls;
        SetUiLanguage(0);

        // A run starts with zeros on every output.
        for (int i = 0; i < p.OutputCount; ++i)
            p.Out(i).Value = 7;
        // The outputs are preset to 7 so that the check proves SimStart zeroes them.
        p.SimStart();
        for (int i = 0; i < p.OutputCount; ++i)
            EXPECT_EQ(p.Out(i).Value, 0) << c.cls;
    }
}

TEST(IntConv, StreamFields)
{
    auto conv = MakeObject<TBTIntConv>();
    // Defaults are 16 bits in and out, both unsigned. The bytes below show the fields written in
    // the order InBits, OutBits, InSigned, OutSigned.
    EXPECT_EQ(ownFields(*conv), (Bytes{2, 16, 2, 16, 2, 0, 2, 0}));
    conv->InBits = 32;
    conv->OutBits = 8;
    conv->InSigned = 1;
    EXPECT_EQ(ownFields(*conv), (Bytes{2, 32, 2, 8, 2, 1, 2, 0}));
    auto back = reloaded<TBTIntConv>(saved(*conv));
    EXPECT_EQ(back->InBits, 32);
    EXPECT_EQ(back->OutBits, 8);
    EXPECT_EQ(back->InSigned, 1);
    EXPECT_EQ(back->OutSigned, 0);

    auto op = MakeObject<TBTIntOp>();
    op->Operation = TBTIntOp::opXor;
    // Only the Operation field is written; opXor shows up as 4.
    EXPECT_EQ(ownFields(*op), (Bytes{2, 4}));
    EXPECT_EQ(reloaded<TBTIntOp>(saved(*op))->Operation, TBTIntOp::opXor);

    auto bit = MakeObject<TBTIntCheckBit>();
    bit->BitNumber = 17;
    EXPECT_EQ(ownFields(*bit), (Bytes{2, 17}));
    EXPECT_EQ(reloaded<TBTIntCheckBit>(saved(*bit))->BitNumber, 17);

    // The byte components write nothing of their own.
    EXPECT_TRUE(ownFields(*MakeObject<TBTIntToBytes>()).empty());
    EXPECT_TRUE(ownFields(*MakeObject<TBTIntFromBytes>()).empty());

    // Widths and bit numbers out of range in a damaged file are pulled back
    // into range, so no shift or power can run away.
    Bytes damaged = saved(*MakeObject<TBTIntConv>());
    // Replaces the converter's own 8 trailing bytes with InBits 99, OutBits 1 and InSigned 5. On
    // load these are clamped to 32, 2 and 1.
    damaged.resize(damaged.size() - 8);
    for (uint8_t b : {2, 99, 2, 1, 2, 5, 2, 0})
        damaged.push_back(b);
    auto fixed = reloaded<TBTIntConv>(damaged);
    EXPECT_EQ(fixed->InBits, 32);
    EXPECT_EQ(fixed->OutBits, 2);
    EXPECT_EQ(fixed->InSigned, 1);
    Bytes badBit = saved(*MakeObject<TBTIntBit>());
    // The last byte of a saved TBTIntBit is its bit number; 40 is clamped to 31.
    badBit.back() = 40;
    EXPECT_EQ(reloaded<TBTIntBit>(badBit)->BitNumber, 31);

    // A record cut short is an error, not a guess.
    Bytes cut = saved(*conv);
    // Dropping the final byte makes the load throw StreamError instead of filling in a default.
    cut.pop_back();
    EXPECT_THROW(reloaded<TBTIntConv>(cut), StreamError);
}

TEST(IntConv, Dialogs)
{
    struct Case { bool ok; } cases[] = {{true}, {false}};
    for (auto c : cases) {
        auto conv = MakeObject<TBTIntConv>();
        std::vector<std::string> labels;
        std::string caption;
        // The hook runs in place of the modal loop. Rows 0 and 3 are headers, rows 1 and 4 are the
        // sign combos, and rows 2 and 5 are the bit spin boxes. The clicked button sets the result
        // that EditProperties returns: 1 for OK and 2 for Cancel.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            auto combo = [&](int row) { return dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(row)->Editor)->Combo; };
            auto spin = [&](int row) { return dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(row)->Editor)->Spin; };
            EXPECT_EQ(combo(1)->count(), 2);
            EXPECT_EQ(combo(1)->itemText(1), "Signed");
            EXPECT_EQ(spin(2)->minimum(), 2);
            EXPECT_EQ(spin(2)->maximum(), 32);
            combo(1)->setCurrentIndex(1);
            spin(2)->setValue(8);
            spin(5)->setValue(12);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(conv->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(caption, "Integer Format");
        EXPECT_EQ(labels, (std::vector<std::string>{"Input Integer Format", "Signed/Unsigned", "Bits",
                                                    "Output Integer Format", "Signed/Unsigned", "Bits"}));
        // After Cancel the converter keeps its defaults, unsigned and 16 bits, even though the
        // editors were changed.
        EXPECT_EQ(conv->InSigned, c.ok ? 1 : 0);
        EXPECT_EQ(conv->InBits, c.ok ? 8 : 16);
        EXPECT_EQ(conv->OutBits, c.ok ? 12 : 16);
    }

    auto op = MakeObject<TBTIntOp>();
    // The operation combo offers five items; index 3 is NOR and maps to opNor.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor)->Combo;
        EXPECT_EQ(combo->count(), 5);
        EXPECT_EQ(combo->itemText(3), "NOR");
        combo->setCurrentIndex(3);
        dlg.OKBtn->click();
        return dlg.result();
    };
    op->EditProperties();
    EXPECT_EQ(op->Operation, TBTIntOp::opNor);

    auto bit = MakeObject<TBTIntBit>();
    // The bit combo lists BIT0 to BIT31, so the item index equals the bit number.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        EXPECT_EQ(dlg.PropScrollbox->Rows.at(1)->Label, "Bit #");
        auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor)->Combo;
        EXPECT_EQ(combo->count(), 32);
        EXPECT_EQ(combo->itemText(31), "BIT31");
        combo->setCurrentIndex(31);
        dlg.OKBtn->click();
        return dlg.result();
    };
    bit->EditProperties();
    EXPECT_EQ(bit->BitNumber, 31);
    // Resets the hooks so later tests do not reuse lambdas that capture this test's locals.
    DialogHooks() = TDialogHooks{};
}

TEST(IntConv, FormatNames)
{
    // Unsigned formats take a "U" prefix before "INT" and the bit count.
    EXPECT_EQ(TBTIntConv::FormatName(false, 16), "UINT16");
    EXPECT_EQ(TBTIntConv::FormatName(true, 8), "INT8");
}
