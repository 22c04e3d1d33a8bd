/*
 * Implements the text conversion components. Every operation that counts characters first maps the
 * UTF-8 pin text to Windows-1252 bytes and, for text results, maps back, so one character is one
 * byte. Parts and CSV share TStrSeparatorBase, which holds the separator code, edits it together
 * with the count of the variable pin side, and streams it after the TStrBT fields; their separator
 * is turned into UTF-8 when used. The CRC is a bit-serial register run least significant bit
 * first, with width, polynomial, start value, three reflection choices and final XOR all read from
 * pins each step. The byte component converts both ways in the same step.
 */
#include "components/StrConvert.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vk {

namespace {

constexpr int32_t kHelpText = 35010;
constexpr int32_t kHelpCRC = 35012;
// Field counts offered by the parts and CSV dialogs.
constexpr int32_t kMinFields = 2, kMaxFields = 16, kDefaultFields = 4;
// Byte counts offered per side by the bytes dialog, not counting the text pin.
constexpr int32_t kMinBytes = 1, kMaxBytes = 64, kDefaultBytes = 8;

// Reverses the lowest width bits of v and drops the bits above them: reflect(0b0011, 4) gives
// 0b1100.
uint32_t reflect(uint32_t v, int width)
{
    uint32_t r = 0;
    for (int i = 0; i < width; ++i) {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

uint32_t lowBits(uint32_t v, int width)
{
    // Width 32 is handled apart, since shifting a 32-bit one by 32 places is undefined.
    return width >= 32 ? v : v & ((uint32_t(1) << width) - 1);
}

} // namespace

// ---- common part ----

const TComponentRow kStrFormatRow{
    .ClassName = "TBTStrFormat", .Prefix = {"$FMT"}, .DefaultName = {"$Format"}, .Caption = {"FMT"},
    .HelpContext = kHelpText, .Inputs = 1, .Outputs = 1, .InputNames = "V", .OutputNames = "$", .HasDialog = true};
// The parts count down from the top: "$n" .. "$1".
const TComponentRow kStrPartsRow{
    .ClassName = "TBTStrParts", .Prefix = {"$Part"}, .DefaultName = {"$Part"}, .Caption = {"PART"},
    .HelpContext = kHelpText, .Inputs = 1, .Outputs = kDefaultFields, .InputNames = "$", .HasDialog = true};
// The CSV's input count can vary between kMinFields and kMaxFields.
const TComponentRow kStrCSVRow{
    .ClassName = "TBTStrCSV", .Prefix = {"$CSV"}, .DefaultName = {"$CSV"}, .Caption = {"$CSV"},
    .HelpContext = kHelpText, .Inputs = kDefaultFields, .Outputs = 1, .InputNames = "$1..16",
    .OutputNames = "$", .MinInputs = kMinFields, .MaxInputs = kMaxFields, .HasDialog = true};
// Eight inputs in the order of TBTStrCRC's enum, inData first; there is no dialog.
const TComponentRow kStrCRCRow{
    .ClassName = "TBTStrCRC", .Prefix = {"$CRC"}, .DefaultName = {"$CRC"}, .Caption = {"CRC"},
    .HelpContext = kHelpCRC, .Inputs = 8, .Outputs = 1, .InputNames = "$D C P I /R1 /R2 /R3 FX",
    .OutputNames = "CRC"};
// One text pin plus kDefaultBytes byte pins on each side; NameInputs and NameOutputs give the
// names.
const TComponentRow kStrBytesRow{
    .ClassName = "TBTStrBytes", .Prefix = {"$BYTES"}, .DefaultName = {"$Bytes"}, .Caption = {"$Bytes"},
    .HelpContext = kHelpText, .Inputs = kDefaultBytes + 1, .Outputs = kDefaultBytes + 1, .HasDialog = true};

// ---- number as text ----

void TBTStrFormat::Calculate()
{
    // FormatValue takes a double, so the Extended input is narrowed first.
    SetOutputText(0, Format.FormatValue(double(InputValue(0))));
}

int TBTStrFormat::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddFormat(Translate("Format"), Format);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // Only a result of 1 applies the option rows.
    if (result == 1)
        optionRows.Apply(*this);
    return result;
}

void TBTStrFormat::SaveToStream(TWriter& w) const
{
    TStrBT::SaveToStream(w);
    Format.SaveToStream(w);
}

void TBTStrFormat::LoadFromStream(TReader& r, int version)
{
    TStrBT::LoadFromStream(r, version);
    Format.LoadFromStream(r);
}

// ---- separator field shared by parts and CSV ----

std::string TStrSeparatorBase::SeparatorItem(int code)
{
    char hex[4];
    // Masking to one byte keeps the result at two hex digits, which with the terminator fits
    // hex[4]: code 59 gives "3B".
    std::snprintf(hex, sizeof hex, "%02X", unsigned(code) & 0xFFu);
    std::string item = std::string("$") + hex + " - ";
    AppendCp1252AsUtf8(item, uint8_t(code));
    return item;
}

int TStrSeparatorBase::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TStringList separators;
    // All 256 codes in order, so the combo index equals the character code.
    for (int i = 0; i < 256; ++i)
        separators.push_back(SeparatorItem(i));
    int separator = Separator;
    box.AddCombo(Translate("Trennzeichen"), separator, separators, 64);
    const bool counts = OptionRowsAllowed();
    // The combo index is the count minus kMinFields: 4 fields is index 2.
    int index = std::clamp(VariableCount(), kMinFields, kMaxFields) - kMinFields;
    if (counts) {
        TStringList items;
        for (int n = kMinFields; n <= kMaxFields; ++n)
            items.push_back(std::to_string(n));
        box.AddCombo(Translate(CountLabel()), index, items, 64);
    }
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The count and the separator are taken from the dialog whatever its result; only the option
    // rows wait for a result of 1.
    if (counts && index + kMinFields != VariableCount())
        SetVariableCount(std::clamp(index + kMinFields, kMinFields, kMaxFields));
    Separator = std::clamp(separator, 0, 255);
    if (result == 1)
        optionRows.Apply(*this);
    return result;
}

void TStrSeparatorBase::SaveToStream(TWriter& w) const
{
    TStrBT::SaveToStream(w);
    // Written after the TStrBT fields, the order LoadFromStream reads back.
    w.WriteInteger(Separator);
}

void TStrSeparatorBase::LoadFromStream(TReader& r, int version)
{
    TStrBT::LoadFromStream(r, version);
    // One character code; a damaged file cannot make it anything else.
    Separator = r.ReadInteger() & 0xFF;
}

// ---- text split into parts ----

void TBTStrParts::NameOutputs()
{
    // The top output, index 0, gets the highest number: with 4 outputs the indices 0 to 3 are
    // named $4, $3, $2, $1.
    for (int i = 0; i < OutputCount; ++i)
        Out(i).SetName("$" + std::to_string(OutputCount - i));
}

void TBTStrParts::Calculate()
{
    if (OutputCount <= 0)
        return;
    const std::string text = InputText(0);
    // The separator is a 1252 character; its UTF-8 form is found only at a
    // character boundary of the UTF-8 text, so splitting there splits the
    // 8-bit text at the same characters.
    std::string sep;
    AppendCp1252AsUtf8(sep, uint8_t(Separator));
    size_t pos = 0;   // start of the rest of the text
    std::string part;
    // Field j goes to output index n - j: "$1" is the highest index.
    for (int j = 1; j <= OutputCount; ++j) {
        // Once the text is used up, the remaining fields are empty.
        if (pos >= text.size()) {
            part.clear();
            pos = text.size();
        } else {
            // Each field ends at the next separator; without one it runs to the end of the text.
            const size_t at = text.find(sep, pos);
            if (at == std::string::npos) {
                part.assign(text, pos, std::string::npos);
                pos = text.size();
            } else {
                part.assign(text, pos, at - pos);
                pos = at + sep.size();
            }
        }
        // Example with separator ";", text "a;b;c;d;e" and 4 outputs: $1 = "a", $2 = "b", $3 =
        // "c", and $4 = "d" plus ";e", that is "d;e".
        if (j == OutputCount && pos < text.size()) {
            // The last output holds everything from its field to the end.
            part += sep;
            part.append(text, pos, std::string::npos);
        }
        // Field j lands on index OutputCount - j, so $1 is the bottom pin.
        SetOutputText(OutputCount - j, part);
    }
}

// ---- texts joined ----

void TBTStrCSV::Calculate()
{
    std::string sep;
    AppendCp1252AsUtf8(sep, uint8_t(Separator));
    std::string s;
    // The separator goes only between inputs, and empty inputs still get theirs: "a", "", "b" join
    // to "a;;b".
    for (int i = 0; i < InputCount; ++i) {
        if (i > 0)
            s += sep;
        s += InputText(i);
    }
    SetOutputText(0, s);
}

// ---- CRC ----

uint32_t TBTStrCRC::Low32(Extended x)
{
    // Infinity and NaN both give 0.
    if (!std::isfinite(x))
        return 0;
    // Reduce first so that huge values keep their low bits exactly.
    constexpr Extended two32 = 4294967296.0L;
    // Reducing modulo 2^64 keeps the later steps within a range where the low 32 bits stay exact.
    x = std::fmod(x, two32 * two32);
    const Extended r = std::nearbyint(x);   // default rounding: halves to even
    Extended m = std::fmod(r, two32);
    // fmod keeps the sign of x, so negatives wrap into 0..2^32-1: -1 becomes 4294967295.
    if (m < 0)
        m += two32;
    return uint32_t(uint64_t(m));
}

uint32_t TBTStrCRC::Compute(const std::string& data, int width, uint32_t poly, uint32_t init,
                            bool reflectIn, bool polyReflected, bool reflectOut, uint32_t xorOut)
{
    width = std::clamp(width, 1, 32);
    // The register runs least significant bit first.
    uint32_t reg = reflect(init, width);
    // A polynomial term above the width would leak bits out of the register.
    const uint32_t p = polyReflected ? lowBits(poly, width) : reflect(poly, width);
    for (unsigned char ch : data) {
        // The register takes each byte's low bit first; with reflectIn the byte is used as is,
        // otherwise it is reversed so its top bit enters first.
        uint32_t b = reflectIn ? ch : reflect(ch, 8);
        for (int k = 0; k < 8; ++k) {
            // When the incoming bit differs from the register's low bit, the shifted register is
            // XORed with the polynomial.
            if ((b ^ reg) & 1u)
                reg = (reg >> 1) ^ p;
            else
                reg >>= 1;
            b >>= 1;
        }
    }
    // The register holds the result reversed; without output reflection it is reversed back to the
    // usual order.
    if (!reflectOut)
        reg = reflect(reg, width);
    return reg ^ xorOut;
}

void TBTStrCRC::Calculate()
{
    if (InputCount < 8 || OutputCount < 1)
        return;
    Extended c = InputValue(inWidth);
    // The negated test also catches NaN, which fails every comparison.
    if (!(c >= 1))
        c = 1;   // below 1 or not a number
    if (c > 32)
        c = 32;
    // c is now within 1..32 and is rounded half to even: 8.5 gives width 8.
    const int width = int(RoundHalfEven(c));
    // The CRC runs over the 8-bit characters, as the text is stored and sent.
    const uint32_t crc = Compute(Utf8ToCp1252(InputText(inData)), width, Low32(InputValue(inPoly)), Low32(InputValue(inInit)),
                                 !InputHigh(inReflectIn), !InputHigh(inPolyReflected), !InputHigh(inReflectOut),
                                 Low32(InputValue(inXorOut)));
    // The CRC is output as a number from 0 to 2^32 - 1.
    SetOutputValue(0, Extended(crc));
}

// ---- text to bytes and back ----

void TBTStrBytes::NameInputs()
{
    // Input 0 is the text "$IN"; the byte inputs are B1 to Bk from the top.
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName(i == 0 ? std::string("$IN") : "B" + std::to_string(i));
}

void TBTStrBytes::NameOutputs()
{
    const int m = ByteOutputs();
    // With m = 3 the outputs from the top are B3, B2, B1 and, at index m, "$OUT".
    for (int i = 0; i < OutputCount; ++i)
        Out(i).SetName(i == m ? std::string("$OUT") : "B" + std::to_string(m - i));
}

void TBTStrBytes::Calculate()
{
    if (InputCount > 0 && OutputCount > 0) {
        const std::string in = Utf8ToCp1252(InputText(0));
        const int m = ByteOutputs();
        for (int i = 1; i <= m; ++i) {
            // Byte i of the text goes to pin Bi at index m - i; missing bytes give 0, and
            // characters past the m-th are dropped.
            const Extended code = size_t(i) <= in.size() ? Extended(uint8_t(in[size_t(i - 1)])) : 0.0L;
            SetOutputValue(m - i, code);
        }
    }
    if (OutputCount > 0) {
        std::string out;
        const int k = ByteInputs();
        out.reserve(size_t(k) * 3);   // a 1252 character takes up to 3 UTF-8 bytes
        for (int i = 1; i <= k; ++i) {
            Extended v = InputValue(i);
            // The negated test also catches NaN.
            if (!(v >= 0))
                v = 0;   // below 0 or not a number
            if (v > 255)
                v = 255;
            // Rounded half to even within 0..255: 65.5 gives 66, 64.5 gives 64.
            AppendCp1252AsUtf8(out, uint8_t(RoundHalfEven(v)));
        }
        // The text is built from B1 to Bk in order and goes out on "$OUT".
        SetOutputText(ByteOutputs(), out);
    }
}

// The parts and the CSV fields: any count the dialog offers on their side.
bool TBTStrParts::AcceptsPinCounts(int32_t in, int32_t out) const
{
    // The input count must stay as it is; only the outputs may change, within 2..16.
    return in == InputCount && out >= kMinFields && out <= kMaxFields;
}

bool TBTStrBytes::AcceptsPinCounts(int32_t in, int32_t out) const
{
    // Each side takes its text pin plus 1 to 64 bytes, so 2 to 65 pins.
    return in >= kMinBytes + 1 && in <= kMaxBytes + 1 && out >= kMinBytes + 1 && out <= kMaxBytes + 1;
}

int TBTStrBytes::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    const bool counts = OptionRowsAllowed();
    int k = std::clamp(ByteInputs(), kMinBytes, kMaxBytes);
    int m = std::clamp(ByteOutputs(), kMinBytes, kMaxBytes);
    if (counts) {
        box.AddSpin(Translate("Eingänge"), k, kMinBytes, kMaxBytes, 80);
        box.AddSpin(Translate("Ausgänge"), m, kMinBytes, kMaxBytes, 80);
    }
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    if (counts) {
        // Both counts are written back whatever the dialog's result, each with one pin added for
        // the text.
        SetOutputCount(std::clamp(m, kMinBytes, kMaxBytes) + 1);
        SetInputCount(std::clamp(k, kMinBytes, kMaxBytes) + 1);
    }
    if (result == 1)
        optionRows.Apply(*this);
    return result;
}

// Registers the five conversion classes.
void RegisterStrConvertClasses()
{
    RegisterClass<TBTStrFormat>();
    RegisterClass<TBTStrParts>();
    RegisterClass<TBTStrCRC>();
    RegisterClass<TBTStrCSV>();
    RegisterClass<TBTStrBytes>();
}

} // namespace vk
