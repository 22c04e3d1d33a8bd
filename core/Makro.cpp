/*
 * Implements the macro component. Its pin count is kept even and split into inputs and outputs,
 * and macro pin numbers 1..PinCount map onto those pins. Pin names and the macro's name are cut to
 * 10 characters. The macro's own sheet is built on demand with its parent's hooks. The stream code
 * writes the panel record in its -2 form and reads all three forms. It writes an empty designer
 * section and checks it by version gates. A macro is saved as its component data, then its name,
 * then its contents.
 */
#include "core/Makro.h"

#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Cuts a UTF-8 text to n characters (the stream stores one byte each).
std::string cutChars(const std::string& s, size_t n)
{
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; each other byte starts one. For "äbc"
        // with n 2, the cut comes at 'c', the third character's first byte, and gives "äb".
        if ((uint8_t(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

} // namespace

// ---- panel record ----

void TMacroPanelRecord::Write(TWriter& w) const
{
    // The -2 marker tells Read that the panel number follows at the end.
    w.WriteInteger(-2);
    w.WriteInteger(ElementId);
    w.WriteBoolean(BisteTransparent);
    w.WriteInteger(Left);
    w.WriteInteger(Top);
    w.WriteInteger(Width);
    w.WriteInteger(Height);
    w.WriteInteger(FrontplattenNR);
}

TMacroPanelRecord TMacroPanelRecord::Read(TReader& r)
{
    TMacroPanelRecord rec;
    const int32_t first = r.ReadInteger();
    // The -1 form has the element id and transparency but no panel number.
    if (first == -2 || first == -1) {
        rec.Form = first;
        rec.ElementId = r.ReadInteger();
        rec.BisteTransparent = r.ReadBoolean();
        rec.Left = r.ReadInteger();
    } else {
        // The oldest form starts with the panel's Left.
        rec.Form = 0;
        rec.Left = first;
    }
    rec.Top = r.ReadInteger();
    rec.Width = r.ReadInteger();
    rec.Height = r.ReadInteger();
    if (rec.Form == -2)
        rec.FrontplattenNR = r.ReadInteger();
    return rec;
}

// ---- designer section of an empty designer ----

void WriteEmptyDesignerSection(TWriter& w)
{
    w.WriteInteger(0);                    // decorations
    for (int i = 0; i < 6; ++i)
        w.WriteInteger(0);                // border, bevels, colours
    w.WriteBoolean(false);                // colour follows the panel
    w.WriteBoolean(false);                // background follows the panel
    w.WriteInteger(0);                    // web sort
    w.WriteBoolean(false);                // published
    w.WriteBoolean(false);                // web title shown
    w.WriteInteger(0);                    // web head lines
    w.WriteInteger(0);                    // web foot lines
}

void ReadEmptyDesignerSection(TReader& r, int version)
{
    // The position is kept so that a failure points at the count itself.
    size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    if (n != 0)
        r.fail("designer section holds " + std::to_string(n) +
                   " decorations, which need the front-panel designer", at);
    // Versions from 40 add six integers and two booleans. Versions from 43 add the web sort, two
    // booleans and two lists of lines, in the order the writer uses.
    if (version >= 40) {
        for (int i = 0; i < 6; ++i)
            r.ReadInteger();
        r.ReadBoolean();
        r.ReadBoolean();
    }
    if (version >= 43) {
        r.ReadInteger();
        r.ReadBoolean();
        r.ReadBoolean();
        for (int list = 0; list < 2; ++list) {
            at = r.stream().position();
            const int32_t lines = r.ReadInteger();
            // A negative count, or one above half the bytes left, is refused before any string is
            // read.
            if (lines < 0 || size_t(lines) > r.stream().remaining() / 2)
                r.fail("line count " + std::to_string(lines) + " out of range", at);
            for (int32_t i = 0; i < lines; ++i)
                r.ReadString();
        }
    }
}

// ---- macro ----

TMakro::TMakro() = default;

TMakro::~TMakro()
{
    // The contents go first: their removal may still ask for the macro.
    ownSheet_.reset();
}

void TMakro::AfterConstruction()
{
    TIOBauteil::AfterConstruction();
    // One input and one output, matching the pin count of 2.
    SetInputCount(1);
    SetOutputCount(1);
    PinCount = 2;
    HasDialog = true;
    Prefix = "MCR";
    HelpContext = 13010;
}

void TMakro::SetPinCount(int32_t n)
{
    if (n < 0)
        n = 0;
    // An odd count is rounded up: 5 gives 6, as 3 inputs and 3 outputs. A negative count gives no
    // pins.
    PinCount = n + (n % 2);
    SetInputCount(PinCount / 2);
    SetOutputCount(PinCount / 2);
}

TBauteilPin* TMakro::MacroPin(int32_t n)
{
    // With PinCount 6, numbers 1..3 give Inputs[0..2] and 4..6 give Outputs[0..2]. The size checks
    // give null when fewer pins exist than the count implies.
    const int32_t half = PinCount / 2;
    if (n >= 1 && n <= half && size_t(n - 1) < Inputs.size())
        return Inputs[size_t(n - 1)].get();
    if (n > half && n <= PinCount && size_t(n - half - 1) < Outputs.size())
        return Outputs[size_t(n - half - 1)].get();
    return nullptr;
}

void TMakro::SetPinName(int32_t n, const std::string& text)
{
    if (TBauteilPin* p = MacroPin(n))
        p->SetName(cutChars(text, 10));
}

void TMakro::SetName(const std::string& name)
{
    MacroName = cutChars(name, 10);
}

std::string TMakro::GetDefaultName() const
{
    if (!MacroName.empty())
        return MacroName;
    // Without a name of its own, English and French show "Macro" and other languages "Makro".
    return UiLanguage() == LangEnglish || UiLanguage() == LangFrench ? "Macro" : "Makro";
}

std::string TMakro::GetHintText() const
{
    // A set name appears twice: as the default name and after the carriage return.
    return GetDefaultName() + " " + std::to_string(Number) + "\r" + MacroName;
}

TPlatine& TMakro::EnsureSheet(TPlatine& parent)
{
    // The sheet is built only once; later calls return it whatever parent is passed. It takes the
    // parent's clipboard stream, palette and read, write and removal hooks.
    if (!ownSheet_) {
        auto sheet = std::make_unique<TPlatine>();
        sheet->ParentSheet = &parent;
        sheet->OwnerMacro = this;
        sheet->ClipboardStream = parent.ClipboardStream;
        sheet->Palette = parent.Palette;
        sheet->OnComponentRead = parent.OnComponentRead;
        sheet->OnWriteElement = parent.OnWriteElement;
        sheet->OnMacroRead = parent.OnMacroRead;
        sheet->OnComponentRemoved = parent.OnComponentRemoved;
        SetOwnSheet(std::move(sheet));
    }
    return *ownSheet_;
}

void TMakro::SetOwnSheet(std::unique_ptr<TPlatine> sheet)
{
    // The old sheet is freed only after ownSheet_ and Sheet refer to the new one.
    std::unique_ptr<TPlatine> old = std::move(ownSheet_);
    ownSheet_ = std::move(sheet);
    Sheet = ownSheet_.get();
    old.reset();
}

void TMakro::SaveToStream(TWriter& w) const
{
    TIOBauteil::SaveToStream(w);
    // LoadFromStream reads back in this order: component data, name, contents. A write hook
    // replaces the sheet's own macro data writer.
    w.WriteString(MacroName);
    if (WriteHook)
        WriteHook(*this, w);
    else
        TPlatine::WriteMacroData(*this, w);
}

void TMakro::LoadFromStream(TReader& r, int version)
{
    TIOBauteil::LoadFromStream(r, version);
    SetName(r.ReadString());
    if (ReadHook)
        ReadHook(*this, r, version);
    else
        TPlatine::ReadMacroData(*this, r, version, nullptr);
}

} // namespace vk
