/*
 * Implements the string components on TStrBT, which paints each one as its body with the caption
 * from its row. Most Calculate methods read the UTF-8 input texts, turn them into Windows-1252
 * bytes with Bytes so that lengths and 1-based positions count characters, work on those bytes,
 * and turn the result back with Text before setting the output. Position and count pins taken as 0
 * are mostly treated as 1 or as nothing to do, and positions past the end clip. The buffer and
 * hold keep texts across steps and save and restore them in the state file under a per-sheet
 * section; the buffer acts on falling edges detected against levels kept from the previous step.
 * The multiplexer's input count follows from its select count, and each select pin is one bit of
 * the channel number.
 */
#include "components/Strings.h"

#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace vk {

namespace {

// One help topic shared by every string component.
constexpr int32_t kHelpContext = 35010;

// Pin texts live as UTF-8; the string operations count one character per
// byte of its Windows-1252 form, so they work on that form.
std::string Bytes(const std::string& utf8) { return Utf8ToCp1252(utf8); }
// The inverse of Bytes, used for every text result that was worked on as bytes.
std::string Text(const std::string& bytes) { return Cp1252ToUtf8(bytes); }

// Upper case of a Windows-1252 byte, used for matching without regard to case.
unsigned char Upper1252(unsigned char c)
{
    // Lower-case a..z sit 32 codes above their capitals.
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // In the upper accented range the small letters also sit 32 above their capitals; 0xF7 is
    // skipped because it is no letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    // The remaining small letters have capitals elsewhere and are mapped one by one; every other
    // byte stays as it is.
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

// k select pins choose among 2^k channels: k = 3 gives 8.
int32_t ChannelsOfSelects(int k) { return 1 << k; }

} // namespace

// ---------------------------------------------------------------- common ground

// Every one has the same help topic; the names are the same in every
// language but for the multiplexer's French one.
const TComponentRow kStrFestRow{
    .ClassName = "TBT_Str_Fest", .Prefix = {"$CNST"}, .DefaultName = {"$Const"}, .Caption = {"CNST"},
    .HelpContext = kHelpContext, .Inputs = 0, .Outputs = 1, .InputNames = "", .OutputNames = "$",
    .HasDialog = true};
const TComponentRow kStrValueRow{
    .ClassName = "TBT_Str_Value", .Prefix = {"$VAL"}, .DefaultName = {"$Value"}, .Caption = {"VAL"},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "$", .OutputNames = "V"};
// The join takes between TBTStrPlus::kMinInputs and kMaxInputs texts.
const TComponentRow kStrPlusRow{
    .ClassName = "TBTStrPlus", .Prefix = {"$ADD"}, .DefaultName = {"$Add"}, .Caption = {"ADD"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "$1..16", .OutputNames = "$",
    .MinInputs = TBTStrPlus::kMinInputs, .MaxInputs = TBTStrPlus::kMaxInputs, .HasDialog = true};
const TComponentRow kStrCopyRow{
    .ClassName = "TBTStrCopy", .Prefix = {"$C"}, .DefaultName = {"$Copy"}, .Caption = {"COPY"},
    .HelpContext = kHelpContext, .Inputs = 3, .Outputs = 1, .InputNames = "$ P N", .OutputNames = "$"};
const TComponentRow kStrReplaceRow{
    .ClassName = "TBTStrReplace", .Prefix = {"$RPL"}, .DefaultName = {"$Replace"}, .Caption = {"RPLCE"},
    .HelpContext = kHelpContext, .Inputs = 5, .Outputs = 1, .InputNames = "$ $Old $New All CS",
    .OutputNames = "$"};
const TComponentRow kStrCompareRow{
    .ClassName = "TBTStrCompare", .Prefix = {"$CMP"}, .DefaultName = {"$Compare"}, .Caption = {"CMP"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 3, .InputNames = "$A $B",
    .OutputNames = "A>B A=B A<B"};
const TComponentRow kStrChrRow{
    .ClassName = "TBTStrChr", .Prefix = {"$CHR"}, .DefaultName = {"$Character"}, .Caption = {"CHR"},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "ASC", .OutputNames = "$CHR"};
const TComponentRow kStrASCIIRow{
    .ClassName = "TBTStrASCII", .Prefix = {"$ASC"}, .DefaultName = {"$ASCII"}, .Caption = {"ASC"},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "$CHR", .OutputNames = "ASC"};
const TComponentRow kStrInsertRow{
    .ClassName = "TBTStrInsert", .Prefix = {"$INS"}, .DefaultName = {"$Insert"}, .Caption = {"INS"},
    .HelpContext = kHelpContext, .Inputs = 3, .Outputs = 1, .InputNames = "$ $Ins Pos", .OutputNames = "$"};
const TComponentRow kStrLengthRow{
    .ClassName = "TBTStrLength", .Prefix = {"$LEN"}, .DefaultName = {"$Length"}, .Caption = {"LEN"},
    .HelpContext = kHelpContext, .Inputs = 1, .Outputs = 1, .InputNames = "$", .OutputNames = "L"};
const TComponentRow kStrPosRow{
    .ClassName = "TBTStrPos", .Prefix = {"$POS"}, .DefaultName = {"$Position"}, .Caption = {"POS"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "$M $S", .OutputNames = "Pos"};
const TComponentRow kStrTrimRow{
    .ClassName = "TBTStrTrim", .Prefix = {"$TRM"}, .DefaultName = {"$Trim"}, .Caption = {"TRIM"},
    .HelpContext = kHelpContext, .Inputs = 3, .Outputs = 1, .InputNames = "$ L R", .OutputNames = "$"};
const TComponentRow kStrUpperRow{
    .ClassName = "TBTStrUpper", .Prefix = {"$UPP"}, .DefaultName = {"$Upper"}, .Caption = {"UPP"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "$ U/L", .OutputNames = "$"};
const TComponentRow kStrIndexRow{
    .ClassName = "TBTStrIndex", .Prefix = {"$Idx"}, .DefaultName = {"$Index"}, .Caption = {"INDX"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "$ [i]", .OutputNames = "$Chr"};
const TComponentRow kStrDeleteRow{
    .ClassName = "TBTStrDelete", .Prefix = {"$DEL"}, .DefaultName = {"$Delete"}, .Caption = {"DEL"},
    .HelpContext = kHelpContext, .Inputs = 3, .Outputs = 1, .InputNames = "$ P N", .OutputNames = "$"};
// Inputs in the order Calculate reads them: text, write, read, clear, count.
const TComponentRow kStrBufferRow{
    .ClassName = "TBTStrBuffer", .Prefix = {"$BUF"}, .DefaultName = {"$Buffer"}, .Caption = {"BUFFER"},
    .HelpContext = kHelpContext, .Inputs = 5, .Outputs = 2, .InputNames = "$ |W |R /CLR N",
    .OutputNames = "$Buf $Data"};
// One enable input, then the selects, then 2^k channels: with k selects 1 + k + 2^k inputs.
const TComponentRow kStrMuxRow{
    .ClassName = "TBTStrMux", .Prefix = {"$MUX"}, .DefaultName = {"$Multiplexer", nullptr, "$Multipléxeur"},
    .Caption = {"MUX"}, .HelpContext = kHelpContext,
    .Inputs = 1 + TBTStrMux::kDefaultSelects + (1 << TBTStrMux::kDefaultSelects), .Outputs = 1, .OutputNames = "$",
    .HasDialog = true};
const TComponentRow kStrHoldRow{
    .ClassName = "TBTStrHold", .Prefix = {"$HLD"}, .DefaultName = {"$Hold"}, .Caption = {"HOLD"},
    .HelpContext = kHelpContext, .Inputs = 2, .Outputs = 1, .InputNames = "$ /Hld", .OutputNames = "$"};

std::string TStrBT::Caption() const
{
    // Without a row the caption is empty.
    return Row ? Row->Caption.Pick() : std::string();
}

void TStrBT::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TColor c = Selected ? kSelectedColor : Colour;
    canvas.Pen.Color = c;
    canvas.Font.Color = c;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 38;
    const auto [cx, cy] = BodyCentre();
    const std::string glyph = Caption();
    // The caption is centred horizontally on the body.
    canvas.TextOut(cx - canvas.TextWidth(glyph) / 2, cy - 24, glyph);
}

// ---------------------------------------------------------------- constant

void TBT_Str_Fest::SimStart() { SetOutputText(0, Constant); }

std::string TBT_Str_Fest::GetHintText() const
{
    // The hint adds the constant in quotes after the common hint.
    return TStrBT::GetHintText() + "\r= \"" + Constant + "\"";
}

void TBT_Str_Fest::SaveToStream(TWriter& w) const
{
    TStrBT::SaveToStream(w);
    // The constant follows the TStrBT fields, the order LoadFromStream reads.
    w.WriteString(Constant);
}

void TBT_Str_Fest::LoadFromStream(TReader& r, int version)
{
    TStrBT::LoadFromStream(r, version);
    Constant = r.ReadString();
}

int TBT_Str_Fest::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // The edit works on a copy, which is written back after the dialog closes.
    std::string text = Constant;
    box.AddEdit(Translate("String"), text, 0, 200);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The rows write back on OK only; only the next run start shows the text.
    Constant = text;
    optionRows.Apply(*this);
    return result;
}

// ---------------------------------------------------------------- value

void TBT_Str_Value::Calculate() { SetOutputValue(0, TextToValue(InputText(0))); }

// ---------------------------------------------------------------- join

void TBTStrPlus::Calculate()
{
    // Joined is cleared each step and then holds the inputs in index order.
    Joined.clear();
    for (int i = 0; i < InputCount; ++i)
        Joined += InputText(i);
    SetOutputText(0, Joined);
}

int TBTStrPlus::EditProperties()
{
    // The dialog only edits the input count.
    return EditInputCount(*this);
}

// ---------------------------------------------------------------- copy

void TBTStrCopy::Calculate()
{
    const std::string s = Bytes(InputText(0));
    size_t p = size_t(InputWord(1));
    const size_t n = size_t(InputWord(2));
    // A position of 0 is treated as 1.
    if (p == 0)
        p = 1;
    // A start past the end or a count of 0 gives an empty text; substr clips the count at the end:
    // "Hello" with P = 2, N = 10 gives "ello".
    if (s.size() < p || n == 0) {
        SetOutputText(0, {});
        return;
    }
    SetOutputText(0, Text(s.substr(p - 1, n)));
}

// ---------------------------------------------------------------- replace

void TBTStrReplace::Calculate()
{
    const std::string s = Bytes(InputText(0));
    std::string oldText = Bytes(InputText(1));
    const std::string newText = Bytes(InputText(2));
    const bool all = InputHigh(3);
    const bool caseSensitive = InputHigh(4);
    // An empty pattern leaves the text unchanged.
    if (oldText.empty()) {
        SetOutputText(0, Text(s));
        return;
    }
    // The search runs on a copy folded to upper case, while the pieces copied out come from s, so
    // the unmatched text keeps its case; folding maps one byte to one byte, so the positions
    // agree.
    std::string hay = s;
    if (!caseSensitive) {
        for (char& c : hay)
            c = char(Upper1252((unsigned char)c));
        for (char& c : oldText)
            c = char(Upper1252((unsigned char)c));
    }
    // Searching the unchanged text from behind each match never meets an
    // inserted text again, so a replacement that contains the pattern ends.
    std::string result;
    size_t from = 0;
    // Example with all set: s = "aXaX", old "a", new "aa" gives "aaXaaX", each search starting
    // behind the last match in s.
    while (from <= hay.size()) {
        const size_t at = hay.find(oldText, from);
        if (at == std::string::npos)
            break;
        result.append(s, from, at - from);
        result += newText;
        from = at + oldText.size();
        if (!all)
            break;
    }
    // Whatever follows the last match is copied unchanged.
    if (from < s.size())
        result.append(s, from, std::string::npos);
    SetOutputText(0, Text(result));
}

// ---------------------------------------------------------------- compare

void TBTStrCompare::Calculate()
{
    // Byte codes compare as unsigned, which std::string::compare does.
    const int c = Bytes(InputText(0)).compare(Bytes(InputText(1)));
    SetOutputHigh(0, c > 0);
    SetOutputHigh(1, c == 0);
    SetOutputHigh(2, c < 0);
}

// ---------------------------------------------------------------- character codes

void TBTStrChr::Calculate()
{
    // Codes wrap at 256: 321 gives code 65.
    const char c = char(InputWord(0) % 256);
    SetOutputText(0, Text(std::string(1, c)));
}

void TBTStrASCII::Calculate()
{
    const std::string s = Bytes(InputText(0));
    // The code of the first character, or 0 for an empty text.
    SetOutputValue(0, s.empty() ? 0 : Extended((unsigned char)s[0]));
}

// ---------------------------------------------------------------- insert, length, position

void TBTStrInsert::Calculate()
{
    std::string s = Bytes(InputText(0));
    size_t p = size_t(InputWord(2));
    // A position of 0 is treated as 1.
    if (p == 0)
        p = 1;
    // A position past the end appends: "abc" with position 10 gives "abc" plus the insert.
    s.insert(std::min(p - 1, s.size()), Bytes(InputText(1)));
    SetOutputText(0, Text(s));
}

// Counts Windows-1252 characters, so "ä" counts as 1 although it takes two UTF-8 bytes.
void TBTStrLength::Calculate() { SetOutputValue(0, Extended(Bytes(InputText(0)).size())); }

void TBTStrPos::Calculate()
{
    const std::string sub = Bytes(InputText(1));
    // An empty search text gives 0; a match gives its 1-based position, no match gives 0.
    const size_t at = sub.empty() ? std::string::npos : Bytes(InputText(0)).find(sub);
    SetOutputValue(0, at == std::string::npos ? 0 : Extended(at + 1));
}

// ---------------------------------------------------------------- trim, case, index, delete

void TBTStrTrim::Calculate()
{
    const std::string s = Bytes(InputText(0));
    size_t b = 0, e = s.size();
    // Input L strips leading bytes up to 32, that is controls and space.
    if (InputHigh(1))
        while (b < e && (unsigned char)s[b] <= 32)
            ++b;
    // Input R strips trailing ones the same way; e never passes b, so a text of only spaces gives
    // an empty result.
    if (InputHigh(2))
        while (e > b && (unsigned char)s[e - 1] <= 32)
            --e;
    SetOutputText(0, Text(s.substr(b, e - b)));
}

void TBTStrUpper::Calculate()
{
    // Only the letters a..z and A..Z change; pin texts are UTF-8, whose
    // multi-byte characters never contain these bytes.
    std::string s = InputText(0);
    // A high second input converts to upper case, a low one to lower case.
    if (InputHigh(1)) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
    } else {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
    }
    SetOutputText(0, s);
}

void TBTStrIndex::Calculate()
{
    const std::string s = Bytes(InputText(0));
    const size_t i = size_t(InputWord(1));
    // A 1-based index; 0 or past the end gives an empty text.
    SetOutputText(0, i >= 1 && i <= s.size() ? Text(s.substr(i - 1, 1)) : std::string());
}

void TBTStrDelete::Calculate()
{
    std::string s = Bytes(InputText(0));
    const size_t p = size_t(InputWord(1));
    const size_t n = size_t(InputWord(2));
    // A start outside the text leaves it unchanged; erase clips the count at the end.
    if (p >= 1 && p <= s.size())
        s.erase(p - 1, n);
    SetOutputText(0, Text(s));
}

// ---------------------------------------------------------------- buffer

void TBTStrBuffer::SimStart()
{
    // Clears both texts and the kept levels and shows them; Calculate uses it for the clear input
    // too.
    Buffer.clear();
    Data.clear();
    WLevel = false;
    RLevel = false;
    SetOutputText(0, Buffer);
    SetOutputText(1, Data);
}

void TBTStrBuffer::Calculate()
{
    const bool w = InputHigh(1);
    const bool r = InputHigh(2);
    const size_t n = size_t(InputWord(4));
    // While input 3 is low the buffer is cleared every step, before any edge is looked at.
    if (!InputHigh(3)) {
        SimStart();
        return;
    }
    // A falling edge of the write input appends the current input text to the buffer.
    if (w != WLevel) {
        WLevel = w;
        if (!w)
            Buffer += InputText(0);
    }
    // A falling edge of the read input moves the first N characters to Data: buffer "abcdef" with
    // N = 4 leaves Data "abcd" and buffer "ef"; an N above the length takes everything.
    if (r != RLevel) {
        RLevel = r;
        if (!r) {
            const std::string bytes = Bytes(Buffer);
            const size_t take = std::min(n, bytes.size());
            Data = Text(bytes.substr(0, take));
            Buffer = Text(bytes.substr(take));
            SetOutputText(1, Data);
        }
    }
    SetOutputText(0, Buffer);
}

void TBTStrBuffer::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Both texts go into the component's own section, where LoadState reads them back with empty
    // defaults.
    const std::string section = StateSection(sheetPath);
    ini.WriteString(section, "Buffer", Buffer);
    ini.WriteString(section, "Data", Data);
}

// The mode argument is not used here.
void TBTStrBuffer::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const std::string section = StateSection(sheetPath);
    Buffer = ini.ReadString(section, "Buffer", "");
    Data = ini.ReadString(section, "Data", "");
    SetOutputText(0, Buffer);
    SetOutputText(1, Data);
}

// ---------------------------------------------------------------- multiplexer

int TBTStrMux::SelectsOf(int32_t inputs)
{
    // Returns the select count k for which the input count equals 1 + k + 2^k, or 0 for none: 12
    // inputs give 3.
    for (int k = 1; k <= 4; ++k)
        if (inputs == 1 + k + ChannelsOfSelects(k))
            return k;
    return 0;
}

void TBTStrMux::SetSelects(int k)
{
    // 1 to 4 selects, so 2 to 16 channels.
    k = std::clamp(k, 1, 4);
    SetOutputCount(1);
    SetInputCount(1 + k + ChannelsOfSelects(k));
    NameInputs();
    NameOutputs();
}

void TBTStrMux::NameInputs()
{
    const int k = Selects();
    // An input count that fits no layout leaves the names as they are.
    if (k == 0)
        return;
    // Enable at index 0, then the select run from index 1, then the channel run after it.
    In(0).SetName("EN");
    NameRun(true, 1, "S", k);
    NameRun(true, 1 + k, "$", ChannelsOfSelects(k));
}

void TBTStrMux::SimStart() { SetOutputText(0, {}); }

void TBTStrMux::Calculate()
{
    const int k = Selects();
    // An unknown layout or a low enable gives an empty output.
    if (k == 0 || !InputHigh(0)) {
        SetOutputText(0, {});
        return;
    }
    // Select i is bit i of the channel: with only S1 high the channel is 1, read from input 1 + k
    // + 1.
    int channel = 0;
    for (int i = 0; i < k; ++i)
        if (InputHigh(1 + i))
            channel |= 1 << i;
    SetOutputText(0, InputText(1 + k + channel));
}

int TBTStrMux::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Prefix, HelpContext);
    // Combo index k - 1 lines up with the channel counts 2, 4, 8, 16.
    int index = std::max(Selects(), 1) - 1;
    const TStringList counts{"2", "4", "8", "16"};
    dlg.PropScrollbox->AddCombo(Translate("Kanäle"), index, counts, 64);
    const int result = dlg.ShowModal();
    // The select count is applied whatever the dialog's result.
    SetSelects(index + 1);
    return result;
}

// ---------------------------------------------------------------- hold

void TBTStrHold::SimStart()
{
    Held.clear();
    SetOutputText(0, Held);
}

void TBTStrHold::Calculate()
{
    // A high second input copies the current text; while it is low the held text stays.
    if (InputHigh(1))
        Held = InputText(0);
    SetOutputText(0, Held);
}

void TBTStrHold::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // The held text is stored under its own per-sheet section and read back by LoadState.
    ini.WriteString(StateSection(sheetPath), "Hold", Held);
}

void TBTStrHold::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // A missing entry restores an empty text, which is shown at once.
    Held = ini.ReadString(StateSection(sheetPath), "Hold", "");
    SetOutputText(0, Held);
}

} // namespace vk

#include "core/ClassRegistry.h"

namespace vk {

// Registers every string component class with the class registry.
void RegisterStringClasses()
{
    RegisterClass<TBT_Str_Fest>();
    RegisterClass<TBT_Str_Value>();
    RegisterClass<TBTStrPlus>();
    RegisterClass<TBTStrCopy>();
    RegisterClass<TBTStrReplace>();
    RegisterClass<TBTStrCompare>();
    RegisterClass<TBTStrChr>();
    RegisterClass<TBTStrASCII>();
    RegisterClass<TBTStrInsert>();
    RegisterClass<TBTStrLength>();
    RegisterClass<TBTStrPos>();
    RegisterClass<TBTStrTrim>();
    RegisterClass<TBTStrUpper>();
    RegisterClass<TBTStrIndex>();
    RegisterClass<TBTStrDelete>();
    RegisterClass<TBTStrBuffer>();
    RegisterClass<TBTStrMux>();
    RegisterClass<TBTStrHold>();
}

} // namespace vk
