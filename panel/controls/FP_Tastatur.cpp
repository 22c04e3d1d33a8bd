/*
 * Backs the ASCII input field. A borderless text box fills the element's frame and reports each
 * character typed and each key released to the element. From these the element keeps LastCode, the
 * last character as one byte, and KeyDown, whether a key is still held. The text box keeps its own
 * text, only LastCode is saved as state, and a hotkey can clear the text. Font and colours live in
 * TextFont and HintergrundFarbe and are pushed to the text box by ApplyFont and
 * SetHintergrundFarbe.
 */
#include "panel/controls/FP_Tastatur.h"

#include "panel/controls/FP_PanelLED.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace vk {

namespace {

// The text box: every character typed and every key released reach the element.
class TTastaturMemo : public QPlainTextEdit {
public:
    explicit TTastaturMemo(TTastatur* owner) : QPlainTextEdit(owner), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const QString t = e->text();
        // Only printable characters (code 32 and up) and carriage return, tab, backspace and
        // escape are recorded; other control characters are not, but every key still goes on to
        // the text box.
        if (!t.isEmpty() && (t[0].unicode() >= 32 || t[0] == '\r' || t[0] == '\t' || t[0] == '\b' || t[0].unicode() == 27))
            owner_->CharTyped(t.toStdString());
        QPlainTextEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // Auto-repeat releases are ignored, so KeyDown stays true for as long as a key is held.
        if (!e->isAutoRepeat())
            owner_->KeyReleased();
        QPlainTextEdit::keyReleaseEvent(e);
    }
    // A double click goes to the element instead of the text box and never reaches the base
    // handler.
    void mouseDoubleClickEvent(QMouseEvent*) override { owner_->DoDblClick(); }

private:
    TTastatur* owner_;
};

} // namespace

TTastatur::TTastatur()
{
    resize(128, 32);
    BevelInner = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0xFFFFFF;
    Color = 0xFFFFFF;
    setFocusPolicy(Qt::StrongFocus);
    TextFont.Name = "Arial";
    TextFont.Height = -13;
    auto* memo = new TTastaturMemo(this);
    memo->setObjectName("Memo");
    memo->setFrameShape(QFrame::NoFrame);
    memo->setTabChangesFocus(true);
    Memo = memo;
    SetHint(ByLanguage("ASCII-Eingabefeld", "ASCII input field", "Entrée de saisie ASCII"));
    for (int i = 0; i < 5; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= CLR"});
    ApplyFont();
    SetHintergrundFarbe(0xFFFFFF);
}

void TTastatur::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int f = FrameWidth();
    // The text box takes the whole inside of the frame; the max keeps its size from going negative
    // when the frame is wider than the element.
    Memo->setGeometry(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
}

void TTastatur::ApplyFont()
{
    Memo->setFont(LedFontToQFont(TextFont));
    QPalette pal = Memo->palette();
    pal.setColor(QPalette::Text, TColorToQColor(TextFont.Color));
    Memo->setPalette(pal);
}

void TTastatur::SetHintergrundFarbe(TColor c)
{
    QPalette pal = Memo->palette();
    // The palette is set only when the base colour actually changes.
    if (pal.color(QPalette::Base) != TColorToQColor(c)) {
        pal.setColor(QPalette::Base, TColorToQColor(c));
        Memo->setPalette(pal);
    }
    TFP_Element::SetHintergrundFarbe(c);
}

void TTastatur::SetZeichenFarbe(TColor c)
{
    ZeichenFarbe = c;
    update();
}

void TTastatur::CharTyped(const std::string& utf8)
{
    const QString s = QString::fromStdString(utf8);
    if (s.isEmpty())
        return;
    // Only the first code point counts: below 128 it is the code itself, and any other goes
    // through UnicodeToCp1252 and is cut to one byte.
    const char32_t c = s.toUcs4().value(0);
    LastCode = c < 128 ? uint8_t(c) : uint8_t(UnicodeToCp1252(c));
    KeyDown = true;
}

void TTastatur::KeyReleased()
{
    KeyDown = false;
}

void TTastatur::ClearText()
{
    Memo->clear();
}

void TTastatur::HotkeyHandler(THotkey& h)
{
    if (h.Action == 1)
        ClearText();
}

void TTastatur::SaveState(TIniFile& ini, const std::string& prefix)
{
    // Only the last code is stored, not the text in the box.
    ini.WriteInteger(prefix + "." + ElementName, "Value", LastCode);
}

bool TTastatur::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    // A missing key gives 0, and the stored integer is cut to a byte.
    LastCode = uint8_t(ini.ReadInteger(section, "Value", 0));
    return true;
}

void TTastatur::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteString(TextFont.Name);
    w.WriteInteger(int16_t(TextFont.Height));
    WriteRaw8(w, TextFont.Style);
    WriteRaw32(w, TextFont.Color);
    WriteRaw32(w, HintergrundFarbe);
}

void TTastatur::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    resize(std::max(w, 0), std::max(h, 0));
    TextFont.Name = r.ReadString();
    TextFont.Height = int16_t(r.ReadInteger());
    // Only the low four style bits are kept.
    TextFont.Style = ReadRaw8(r) & 0x0F;
    const uint32_t colour = ReadRaw32(r);
    const uint32_t back = ReadRaw32(r);
    // A negative value names a system colour, which is not taken.
    if (int32_t(colour) >= 0)
        TextFont.Color = colour;
    ApplyFont();
    if (int32_t(back) >= 0)
        SetHintergrundFarbe(back);
    update();
}

int TTastatur::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Translate("Farbe"));
    // The dialog edits copies of the colours and the font; they reach the element only when it
    // returns 1.
    TColor textColour = TextFont.Color;
    box.AddColor(Translate("Text"), textColour);
    TColor back = HintergrundFarbe;
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), back);
    box.AddCaption(Translate("Schriftart"));
    QFont font = LedFontToQFont(TextFont);
    box.AddFontName(Translate("Schriftart"), font);
    box.AddFontStyle(Translate("Stil"), font);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        QFontToLedFont(font, TextFont);
        TextFont.Color = textColour;
        ApplyFont();
        SetHintergrundFarbe(back);
        SetHint(hint);
    }
    return result;
}

} // namespace vk
