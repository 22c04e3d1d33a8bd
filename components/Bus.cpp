/*
 * Implements the digital bus driver and the address decoder. Both use a width kind from 0 to 3
 * that indexes kBusWidths. Kind() reads the kind back from the pin counts, and SetKind resizes and
 * renames the pins, so each dialog passes through these two. The driver copies its data inputs to
 * the outputs in reverse order while its last input is high, and otherwise falls back to its
 * SimStart levels. The decoder compares the address on its inputs with Low and High, which the
 * dialog edits as hexadecimal text and files keep as raw 32-bit words.
 */
#include "components/Bus.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <cstdio>

namespace vk {

namespace {

// Combo items in kBusWidths order, so the selected index is the kind itself: "2", "4", "8", "16".
TStringList widthItems()
{
    TStringList items;
    for (int w : kBusWidths)
        items.push_back(std::to_string(w));
    return items;
}

// Keeps a kind inside kBusWidths: -1 gives 0 and 7 gives 3.
int clampKind(int kind)
{
    return kind < 0 ? 0 : kind > 3 ? 3 : kind;
}

} // namespace

uint16_t HexText4ToWord(const std::string& text)
{
    uint32_t result = 0, weight = 1;
    const size_t n = text.size();
    // Walks from the end of the text, so only the last four characters count: "12345" gives
    // 0x2345, and an empty text gives 0.
    for (size_t i = 0; i < 4 && i < n; ++i) {
        const char c = text[n - 1 - i];
        // A character that is not a hex digit leaves d at 0 but still takes a digit place: "1G"
        // gives 0x10.
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = uint32_t(c - 'a' + 10);
        result += d * weight;
        weight *= 16;
    }
    return uint16_t(result);
}

std::string WordToHex4(int32_t v)
{
    char buf[16];
    // The cast to unsigned prints a negative value as eight digits (-1 gives FFFFFFFF), because
    // %04X only pads to at least four.
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

// The bus driver names its pins by its width.
const TComponentRow kBusDriverRow{
    .ClassName = "TBTBustreiber", .Prefix = {"DBus"},
    .DefaultName = {"Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital", TOtherLanguage::Empty},
    .Caption = {"DBus"}, .HelpContext = 18360, .Inputs = 3, .Outputs = 2, .HasDialog = true};
const TComponentRow kAddressDecoderRow{
    .ClassName = "TBTAdressdekoder", .Prefix = {"ADEC"},
    .DefaultName = {"Adressdekoder", "Address decoder", "Décodeur\rd\u00B4adresses", TOtherLanguage::Empty},
    .Caption = {"ADEC"}, .HelpContext = 18365, .Inputs = 2, .Outputs = 1, .InputNames = "A0..15",
    .OutputNames = "CS", .HasDialog = true};

// ---- bus driver ----

void TBTBustreiber::NameInputs()
{
    // The last input is EN, so the data width is one less: with 9 inputs the data pins are D0..D7
    // and EN has index 8.
    const int w = InputCount - 1;
    NameRun(true, 0, "D", w);
    // With no inputs the EN index would be -1, so naming EN is skipped.
    if (InputCount > 0)
        In(w).SetName("EN");
}

void TBTBustreiber::NameOutputs()
{
    NameRun(false, 0, "D", OutputCount, true);
}

int TBTBustreiber::Kind() const
{
    // Input counts are the width plus one: 3, 5 and 17 give kinds 0, 1 and 3, and any other count,
    // 9 included, reads as kind 2.
    switch (InputCount) {
    case 3: return 0;
    case 5: return 1;
    case 17: return 3;
    default: return 2;
    }
}

void TBTBustreiber::SetKind(int kind)
{
    // Kind 1 gives width 4: five inputs (four data and EN) and four outputs.
    const int w = kBusWidths[clampKind(kind)];
    SetInputCount(w + 1);
    SetOutputCount(w);
    // Naming comes after resizing so that pins added by the new counts get names too.
    NameInputs();
    NameOutputs();
}

bool TBTBustreiber::AcceptsPinCounts(int32_t in, int32_t out) const
{
    // Accepts only the pairings that SetKind can produce: 9 inputs with 8 outputs is accepted, 9
    // with 4 is refused.
    for (int w : kBusWidths)
        if (in == w + 1 && out == w)
            return true;
    return false;
}

void TBTBustreiber::Calculate()
{
    const int w = OutputCount;
    if (InputHigh(InputCount - 1)) {
        // Output pin i is "D<w-1-i>".
        for (int i = 0; i < w; ++i)
            SetOutputHigh(i, InputHigh(w - 1 - i));
    } else {
        // While disabled, each step puts the outputs back to their start levels.
        SimStart();
    }
}

void TBTBustreiber::SimStart()
{
    // The pin's own inversion flag as the level: 0.0 on the pin either way.
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, Out(i).Inverted);
}

int TBTBustreiber::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int kind = Kind();
    // The combo row is bound to kind and writes the selected index back into it.
    dlg.PropScrollbox->AddCombo(Translate("Kanäle"), kind, widthItems(), 64);
    const int result = dlg.ShowModal();
    // The row writes back on OK only, so Cancel re-applies the same kind.
    if (kind != Kind())
        SetKind(kind);
    return result;
}

// ---- address decoder ----

int TBTAdressdekoder::Kind() const
{
    // Here the input count is the width itself: 2, 4 and 16 give kinds 0, 1 and 3, and other
    // counts read as kind 2.
    switch (InputCount) {
    case 2: return 0;
    case 4: return 1;
    case 16: return 3;
    default: return 2;
    }
}

void TBTAdressdekoder::SetKind(int kind)
{
    SetInputCount(kBusWidths[clampKind(kind)]);
    SetOutputCount(1);
    NameInputs();
    NameOutputs();
}

bool TBTAdressdekoder::AcceptsPinCounts(int32_t in, int32_t out) const
{
    // The address is a 16-bit word at most.
    return in >= 1 && in <= 16 && out == 1;
}

void TBTAdressdekoder::Calculate()
{
    // CS is high only for Low <= address <= High, so a range with Low > High never selects.
    const int32_t address = int32_t(InputBits(0, InputCount));
    SetOutputHigh(0, Low <= address && address <= High);
}

std::string TBTAdressdekoder::GetHintText() const
{
    // With Low 0x100 and High 0x1FF, the second line reads "h0100 - h01FF".
    return TBoxedBlock::GetHintText() + "\rh" + WordToHex4(Low) + " - h" + WordToHex4(High);
}

void TBTAdressdekoder::SaveToStream(TWriter& w) const
{
    TBoxedBlock::SaveToStream(w);
    // Two raw 32-bit little-endian integers, without type tags.
    WriteRaw32(w, uint32_t(Low));
    WriteRaw32(w, uint32_t(High));
}

void TBTAdressdekoder::LoadFromStream(TReader& r, int version)
{
    TBoxedBlock::LoadFromStream(r, version);
    // Reads the fields in the order SaveToStream wrote them: base data, then Low, then High.
    const auto low = int32_t(ReadRaw32(r));
    const auto high = int32_t(ReadRaw32(r));
    Low = low;
    High = high;
}

int TBTAdressdekoder::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // If option rows are not allowed, the width combo is left out and the kind is never changed.
    const bool options = OptionRowsAllowed();
    int kind = Kind();
    std::string low = WordToHex4(Low), high = WordToHex4(High);
    if (options)
        box.AddCombo(Translate("Eingänge"), kind, widthItems(), 64);
    box.AddRange(Translate("Adressbereich") + " [hex]", low, high);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // Rows write back on OK only; converting only then also keeps a range
    // read from a file that four hexadecimal digits cannot show.
    if (result == 1) {
        if (options && kind != Kind())
            SetKind(kind);
        optionRows.Apply(*this);
        // Only the last four hex digits survive: "12345" stores 0x2345.
        Low = HexText4ToWord(low);
        High = HexText4ToWord(high);
    }
    return result;
}

void RegisterBusClasses()
{
    RegisterClass<TBTBustreiber>();
    RegisterClass<TBTAdressdekoder>();
}

} // namespace vk
