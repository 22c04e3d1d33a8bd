/*
 * Holds sixteen texts, each cut to kMaxText characters, and saves and loads them in array order
 * after the base data. While simulating, the four inputs read as a binary number pick one text.
 * That text goes to the TNumDisplay element, and only when it differs from what the element shows.
 * The properties dialog edits copies of the texts and writes them back when it closes.
 */
#include "panel/controls/BT_TextDisplay.h"

#include "panel/base/FP_Element.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "panel/controls/FP_NumDisplay.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// The first n characters of a UTF-8 text.
std::string CutChars(const std::string& t, size_t n)
{
    // Counts characters, not bytes, by stepping over each UTF-8 sequence from its lead byte. For
    // example, "ü" (lead byte 0xC3) takes two bytes but counts as one character.
    size_t i = 0, chars = 0;
    while (i < t.size() && chars < n) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        ++chars;
    }
    // On a truncated final sequence i can pass the end, so it is capped at the text's size.
    return t.substr(0, std::min(i, t.size()));
}

} // namespace

void TBTTextDisplay::AfterConstruction()
{
    TFrontComponent::AfterConstruction();
    SetupFront(4, 0, "TTDisplay", "TD", 18035);
    HasDialog = true;
}

void TBTTextDisplay::NameInputs()
{
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName("E" + std::to_string(i));
}

std::string TBTTextDisplay::GetDefaultName() const
{
    return ByLanguage("Text-Display", "Text display", "Afficheur texte");
}

void TBTTextDisplay::SetText(int i, const std::string& text)
{
    // i must lie in 0..15, because Texts is indexed without a check.
    Texts[size_t(i)] = CutChars(text, kMaxText);
}

void TBTTextDisplay::SaveToStream(TWriter& w) const
{
    TFrontComponent::SaveToStream(w);
    // Each text is written as a block bounded by kMaxText; LoadFromStream reads the blocks back in
    // the same order.
    for (const std::string& t : Texts)
        WriteTextBlock(w, t, kMaxText);
}

void TBTTextDisplay::LoadFromStream(TReader& r, int version)
{
    TFrontComponent::LoadFromStream(r, version);
    for (std::string& t : Texts)
        t = ReadTextBlock(r, kMaxText);
}

void TBTTextDisplay::Calculate()
{
    // Input 0 weighs 1 and input 3 weighs 8. For example, E0 and E2 high give 1 + 4 = 5.
    const int i = (InputHigh(0) ? 1 : 0) + (InputHigh(1) ? 2 : 0) + (InputHigh(2) ? 4 : 0) + (InputHigh(3) ? 8 : 0);
    auto* d = ElementAs<TNumDisplay>();
    // Comparing first keeps the element from being set again on every cycle while the selection
    // stays the same.
    if (d && Texts[size_t(i)] != d->GetNDUserText())
        d->SetNDUserText(Texts[size_t(i)]);
}

void TBTTextDisplay::SimStart()
{
    // At start the element shows the translated word "Text" until Calculate picks a text that
    // differs from it.
    if (auto* d = ElementAs<TNumDisplay>())
        d->SetNDUserText(Translate("Text"));
}

int TBTTextDisplay::EditProperties()
{
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(GetLabel());
    dlg.HelpContext = 18035;
    TPropScrollbox& box = *dlg.PropScrollbox;
    // The dialog edits these copies, not Texts itself.
    std::array<std::string, 16> copies = Texts;
    std::string name = GetLabel();
    bool adjustable = RuntimeAdjustable;
    box.AddCaption(Translate("Text"));
    for (int i = 0; i < 16; ++i)
        box.AddEdit("E = " + std::to_string(i), copies[size_t(i)], int(kMaxText), 180);
    // Name and run-time flag can be edited only when the program is neither running nor run-only.
    const bool options = !Program().Running && !Program().RunOnly;
    if (options) {
        box.AddCaption(Translate("Optionen"));
        box.AddEdit(Translate("Name"), name, 0, 120);
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    }
    const int result = dlg.ShowModal();
    for (int i = 0; i < 16; ++i)
        SetText(i, copies[size_t(i)]);
    // The name and the flag are taken only on result 1.
    if (options && result == 1) {
        SetLabel(name);
        RuntimeAdjustable = adjustable;
    }
    return result;
}

void TBTTextDisplay::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    if (Selected) {
        canvas.Brush.Color = 255;
        canvas.Pen.Color = 255;
    } else {
        canvas.Brush.Color = 0x808080;
    }
    canvas.Rectangle(cx - 35, cy - 27, cx + 35, cy + 5);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0xC0C0C0;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 25, cy - 27, "TXT");
    canvas.Font.Style = 0;
}

} // namespace vk
