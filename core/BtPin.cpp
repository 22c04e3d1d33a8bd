#include "core/BtPin.h"

#include "core/Schaltung.h"
#include "platform/Filer.h"

namespace vk {

namespace {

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

TBTPin::TBTPin() = default;

void TBTPin::AfterConstruction()
{
    TIOBauteil::AfterConstruction();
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
    PinLabel = cutChars(s, 5);
    if (OnLabelChanged)
        OnLabelChanged(*this);
}

void TBTPin::SaveToStream(TWriter& w) const
{
    TIOBauteil::SaveToStream(w);
    w.WriteString(PinLabel);
}

void TBTPin::LoadFromStream(TReader& r, int version)
{
    TIOBauteil::LoadFromStream(r, version);
    PinLabel = cutChars(r.ReadString(), 5);
}

std::string TBTPin::GetDefaultName() const
{
    const int lang = SheetHooks().Language ? SheetHooks().Language() : 0;
    if (lang == 1)
        return "Macro pin";
    if (lang == 2)
        return "Broche macro";
    return "Pin (Makros)";
}

std::string TBTPin::GetHintText() const
{
    std::string hint = TIOBauteil::GetHintText();
    if (!PinLabel.empty())
        hint += "\r" + PinLabel;
    return hint;
}

int TBTPin::EditProperties()
{
    // The label dialog belongs to the property dialog framework.
    return 0;
}

} // namespace vk
