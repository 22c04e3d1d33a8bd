/*
 * Implements the integer components, which read pin values, work on them as fixed-width integers
 * and write the result back as ordinary pin values. ToWord32 is the one way a pin value becomes a
 * 32-bit word for the bitwise operation, the byte split and join and the bit test. TIntBase zeroes
 * outputs at start and draws the centred symbol text that each class picks through GlyphText and
 * PaintExtra. Dialog edits and stream loads clamp bit widths and bit numbers to the same ranges,
 * so a run never sees one outside them.
 */
#include "components/IntConv.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

constexpr int32_t kHelpContext = 18465;
// 2^32 is one more than the largest word; adding it to a negative value gives that value's two's
// complement.
constexpr Extended kTwo32 = 4294967296.0L;

// A NaN x fails both comparisons and is returned unchanged.
Extended clampTo(Extended x, Extended lo, Extended hi)
{
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

// A damaged stream may carry any number; keep it inside what the step can use.
int32_t clampInt(int32_t v, int32_t lo, int32_t hi)
{
    return std::min(std::max(v, lo), hi);
}

TColor glyphColour(const TIOBauteil& b)
{
    return b.Selected ? kSelectedColor : b.Colour;
}

} // namespace

// Worked values: 2.5 gives 2, 5e9 saturates to 4294967295, and -1 gives 4294967295 through the
// negative branch.
uint32_t ToWord32(Extended x)
{
    // NaN is handled first because every comparison below is false for it.
    if (std::isnan(x))
        return 0;
    if (x > kTwo32 - 1)
        x = kTwo32 - 1;
    if (x >= 0)
        return uint32_t(RoundHalfEven(x));
    // -3000000000 clamps to -2147483648 and becomes 2147483648, the word with only bit 31 set.
    x = clampTo(x, -2147483648.0L, 2147483647.0L) + kTwo32;
    const long long r = RoundHalfEven(x);
    // A small negative value such as -0.4 becomes 4294967295.6 and rounds up to 2^32, which does
    // not fit in 32 bits; 0 is the same result as rounding -0.4 to zero.
    return r >= 4294967296LL ? 0u : uint32_t(r);
}

// ---- common part ----

namespace {
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

// Each row gives the class name, name prefix, pin counts and pin names; only rows with HasDialog
// set offer a property dialog.
const TComponentRow kIntFormatRow{
    .ClassName = "TBTIntConv", .Prefix = {"INTC"}, .DefaultName = {"Integer Format", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "INT", .OutputNames = "INT",
    .HasDialog = true};
const TComponentRow kIntOperationRow{
    .ClassName = "TBTIntOp", .Prefix = {"INTOP"}, .DefaultName = {"Integer Operation", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "INT INT", .OutputNames = "INT",
    .HasDialog = true};
// Output 0 carries the highest byte; the symbol draws it at the bottom.
const TComponentRow kIntToBytesRow{
    .ClassName = "TBTIntToBytes", .Prefix = {"Int2Byt"}, .DefaultName = {"Integer to Bytes", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 4, .InputNames = "INT", .OutputNames = "B3..0"};
const TComponentRow kBytesToIntRow{
    .ClassName = "TBTIntFromBytes", .Prefix = {"Byt2Int"}, .DefaultName = {"Bytes to Integer", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 4, .Outputs = 1, .InputNames = "B0..3", .OutputNames = "INT"};
const TComponentRow kIntBitRow{
    .ClassName = "TBTIntBit", .Prefix = {"INTBIT"}, .DefaultName = {"Integer Bit", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "EN", .OutputNames = "INT",
    .HasDialog = true};
const TComponentRow kCheckBitRow{
    .ClassName = "TBTIntCheckBit", .Prefix = {"CHKB"}, .DefaultName = {"Check Bit", nullptr, nullptr, kNone},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "INT", .OutputNames = "D",
    .HasDialog = true};

// Every output starts a run at 0, whatever the last run left.
void TIntBase::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputValue(i, 0);
}

void TIntBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TColor c = glyphColour(*this);
    canvas.Pen.Color = c;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    const auto [cx, cy] = BodyCentre();
    const std::string text = GlyphText();
    if (!text.empty()) {
        // The main text is 30 high and placed 18 above the body centre; PaintExtra runs afterwards
        // and may change the font.
        canvas.Font.Height = 30;
        canvas.TextOut(cx - canvas.TextWidth(text) / 2, cy - 18, text);
    }
    PaintExtra(canvas, cx, cy);
}

// ---- format converter ----

Extended TBTIntConv::Convert(Extended x) const
{
    // ldexp gives 2^bits, for example 256 for 8 bits.
    const Extended inRange = std::ldexp(1.0L, InBits);
    const Extended outRange = std::ldexp(1.0L, OutBits);
    if (InSigned) {
        // Signed 8 to unsigned 8: -1 stays in [-128, 127], then 256 is added, giving 255.
        x = clampTo(x, -inRange / 2, inRange / 2 - 1);
        if (!OutSigned && x < 0)
            x += inRange;
    } else {
        x = clampTo(x, 0, inRange - 1);
    }
    if (OutSigned) {
        // Unsigned 8 to signed 8: 200 is above 127, so 256 is subtracted, giving -56; values
        // outside either range saturate.
        if (!InSigned && x > outRange / 2 - 1)
            x -= outRange;
        x = clampTo(x, -outRange / 2, outRange / 2 - 1);
    } else {
        x = clampTo(x, 0, outRange - 1);
    }
    return x;
}

void TBTIntConv::Calculate()
{
    SetOutputValue(0, Convert(InputValue(0)));
}

std::string TBTIntConv::FormatName(bool isSigned, int bits)
{
    return (isSigned ? "INT" : "UINT") + std::to_string(bits);
}

void TBTIntConv::PaintExtra(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Height = 22;
    // The input format goes top left in a smaller font, the output format right-aligned lower
    // down.
    canvas.TextOut(Body.left + 8, cy - 34, FormatName(InSigned != 0, InBits));
    const std::string out = FormatName(OutSigned != 0, OutBits);
    canvas.TextOut(Body.right - 8 - canvas.TextWidth(out), cy - 10, out);
}

int TBTIntConv::EditProperties()
{
    // The dialog edits local copies; the fields receive them afterwards.
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    const TStringList kinds = {"Unsigned", "Signed"};
    int inSigned = InSigned != 0, outSigned = OutSigned != 0;
    int inBits = InBits, outBits = OutBits;
    box.AddCaption("Input Integer Format");
    box.AddCombo("Signed/Unsigned", inSigned, kinds, 80);
    box.AddSpin("Bits", inBits, 2, 32, 80);
    box.AddCaption("Output Integer Format");
    box.AddCombo("Signed/Unsigned", outSigned, kinds, 80);
    box.AddSpin("Bits", outBits, 2, 32, 80);
    const int result = dlg.ShowModal();
    // The copies are written back whatever ShowModal returns; the clamp matches the spin limits of
    // 2 to 32.
    InSigned = inSigned != 0;
    OutSigned = outSigned != 0;
    InBits = clampInt(inBits, 2, 32);
    OutBits = clampInt(outBits, 2, 32);
    return result;
}

void TBTIntConv::SaveToStream(TWriter& w) const
{
    // The fields are written in this order, and LoadFromStream must read them in the same order.
    TIntBase::SaveToStream(w);
    w.WriteInteger(InBits);
    w.WriteInteger(OutBits);
    w.WriteInteger(InSigned);
    w.WriteInteger(OutSigned);
}

void TBTIntConv::LoadFromStream(TReader& r, int version)
{
    TIntBase::LoadFromStream(r, version);
    InBits = clampInt(r.ReadInteger(), 2, 32);
    OutBits = clampInt(r.ReadInteger(), 2, 32);
    InSigned = r.ReadInteger() != 0;
    OutSigned = r.ReadInteger() != 0;
}

// ---- bitwise operation ----

uint32_t TBTIntOp::Apply(int32_t operation, uint32_t a, uint32_t b)
{
    // NAND and NOR complement all 32 bits, so NAND of 0 and 0 is 4294967295; an unknown operation
    // gives 0.
    switch (operation) {
    case opAnd: return a & b;
    case opOr: return a | b;
    case opNand: return ~(a & b);
    case opNor: return ~(a | b);
    case opXor: return a ^ b;
    default: return 0;
    }
}

void TBTIntOp::Calculate()
{
    SetOutputValue(0, Apply(Operation, ToWord32(InputValue(0)), ToWord32(InputValue(1))));
}

// The order must follow the enum, because the combo index is stored directly as Operation.
static const char* const kOperationNames[] = {"AND", "OR", "NAND", "NOR", "XOR"};

std::string TBTIntOp::GlyphText() const
{
    // Only indices 0 to opXor are looked up in the table; others draw no text.
    return Operation >= 0 && Operation <= opXor ? kOperationNames[Operation] : "";
}

int TBTIntOp::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int op = Operation;
    box.AddCaption("Integer Operation");
    // The combo lists the same table, so the position picked is the operation number.
    box.AddCombo("Operation", op, TStringList(std::begin(kOperationNames), std::end(kOperationNames)), 80);
    const int result = dlg.ShowModal();
    Operation = op;
    return result;
}

void TBTIntOp::SaveToStream(TWriter& w) const
{
    TIntBase::SaveToStream(w);
    w.WriteInteger(Operation);
}

void TBTIntOp::LoadFromStream(TReader& r, int version)
{
    TIntBase::LoadFromStream(r, version);
    Operation = r.ReadInteger();   // an unknown operation gives 0 in the step
}

// ---- word to bytes and back ----

void TBTIntToBytes::Calculate()
{
    const uint32_t w = ToWord32(InputValue(0));
    // Byte i goes to output 3 - i: for 0x12345678, output 0 gets 0x12 and output 3 gets 0x78.
    for (int i = 0; i < 4; ++i)
        SetOutputValue(3 - i, (w >> (8 * i)) & 0xFF);
}

void TBTIntFromBytes::Calculate()
{
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= (ToWord32(InputValue(i)) & 0xFF) << (8 * i);
    SetOutputValue(0, w);
}

// ---- single bits ----

int TIntBitBase::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TStringList bits;
    // The combo entries are BIT0 to BIT31, so the picked index is the bit number itself.
    for (int i = 0; i < 32; ++i)
        bits.push_back("BIT" + std::to_string(i));
    int bit = BitNumber;
    box.AddCaption("Integer Bit");
    box.AddCombo("Bit #", bit, bits, 80);
    const int result = dlg.ShowModal();
    // Clamping keeps the shifts in Calculate within 0 to 31.
    BitNumber = clampInt(bit, 0, 31);
    return result;
}

void TIntBitBase::SaveToStream(TWriter& w) const
{
    TIntBase::SaveToStream(w);
    w.WriteInteger(BitNumber);
}

void TIntBitBase::LoadFromStream(TReader& r, int version)
{
    TIntBase::LoadFromStream(r, version);
    BitNumber = clampInt(r.ReadInteger(), 0, 31);
}

void TBTIntBit::Calculate()
{
    // The shift is done on an unsigned word, so bit 31 gives 2147483648 rather than a negative
    // value.
    SetOutputValue(0, InputHigh(0) ? Extended(uint32_t(1) << BitNumber) : 0.0L);
}

std::string TBTIntBit::GlyphText() const
{
    return "BIT" + std::to_string(BitNumber);
}

void TBTIntCheckBit::Calculate()
{
    // Negative inputs are tested in two's complement, so -1 has every bit set.
    SetOutputHigh(0, ((ToWord32(InputValue(0)) >> BitNumber) & 1u) != 0);
}

std::string TBTIntCheckBit::GlyphText() const
{
    return "BIT" + std::to_string(BitNumber) + "?";
}

// Registers the six integer classes with the class registry.
void RegisterIntConvClasses()
{
    RegisterClass<TBTIntConv>();
    RegisterClass<TBTIntOp>();
    RegisterClass<TBTIntToBytes>();
    RegisterClass<TBTIntBit>();
    RegisterClass<TBTIntCheckBit>();
    RegisterClass<TBTIntFromBytes>();
}

} // namespace vk
