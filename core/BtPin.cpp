/*
 * TBTPin is the macro pin: one unnamed input, no outputs, and a label of up to five characters.
 * The label is shown centred in the body, added to the hint and stored after the base stream data.
 * SetPinLabel is the one place that cuts the label and calls OnLabelChanged; loading cuts the
 * label without notifying. The default name and the dialog caption depend on the user-interface
 * language.
 */
#include "core/BtPin.h"

#include "core/PropertyRequest.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Counts UTF-8 lead bytes and cuts before the (n + 1)th character: cutChars("Größe1", 5) gives
// "Größe". Shorter strings come back whole.
std::string cutChars(const std::string& s, size_t n)
{
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((uint8_t(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                return s.substr(0, i);
            ++chars;
        }
    return s;
}

} // namespace

TBTPin::TBTPin()
{
    MacroPinStates = true;
}

void TBTPin::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    SetInputCount(1);
    SetOutputCount(0);
    SetFrontElement(nullptr);
    Prefix = "Pin";
    HasDialog = true;
    HelpContext = 18520;
}

void TBTPin::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

void TBTPin::SetPinLabel(const std::string& s)
{
    // The callback runs on every call, even when the label is unchanged.
    PinLabel = cutChars(s, 5);
    if (OnLabelChanged)
        OnLabelChanged(*this);
}

void TBTPin::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(PinLabel);
}

void TBTPin::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    // Loading cuts the label directly rather than through SetPinLabel, so no change notice is
    // sent.
    PinLabel = cutChars(r.ReadString(), 5);
}

std::string TBTPin::GetDefaultName() const
{
    const int lang = UiLanguage();
    // 1 and 2 select the English and French names; any other value selects the German one.
    if (lang == 1)
        return "Macro pin";
    if (lang == 2)
        return "Broche macro";
    return "Pin (Makros)";
}

std::string TBTPin::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    if (!PinLabel.empty())
        hint += "\r" + PinLabel;
    return hint;
}

int TBTPin::EditProperties()
{
    std::string label = PinLabel;
    TPropRequest req;
    req.caption = GetDefaultName();
    req.helpContext = 18520;
    TPropRequestRow row;
    row.kind = TPropRequestRow::Text;
    row.caption = Tr("Bezeichnung");
    row.text = &label;
    row.editWidth = 64;
    row.maxLength = 5;
    req.rows.push_back(row);
    const int result = ShowPropertyRequest(req);
    // The label is applied, and the notice sent, whatever the dialog returns.
    SetPinLabel(label);
    return result;
}

void TBTPin::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = 0;
    canvas.Font.Color = Selected ? kSelectedColor : Colour;
    canvas.Brush.Style = bsClear;
    const int32_t cx = (Body.left + Body.right) / 2;
    const int32_t cy = (Body.top + Body.bottom) / 2;
    // Centred horizontally; the top of the text sits 24 units above the body centre.
    canvas.TextOut(cx - canvas.TextWidth(PinLabel) / 2, cy - 24, PinLabel);
}

} // namespace vk
