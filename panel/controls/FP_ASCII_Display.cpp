/*
 * Runs a scrolling text terminal in a read-only, non-wrapping QPlainTextEdit that fills the
 * element inside its frame. AddChar keeps lines_ as the Windows-1252 bytes of each line and
 * mirrors every change into the memo's text blocks one for one, so both hold the same number of
 * lines. At most kMaxLines lines are kept, the oldest dropped first. Font and colours are rebuilt
 * by ApplyFont and SetHintergrundFarbe, and five hotkeys map to HotkeyAction.
 */
#include "panel/controls/FP_ASCII_Display.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace vk {

namespace {

// The memo forwards double clicks to its element.
class TMemo : public QPlainTextEdit {
public:
    TMemo(TFP_Element& owner)
        : QPlainTextEdit(&owner)
        , owner_(owner)
    {
    }

protected:
    // Double clicks go to the element and never reach the memo's own word selection.
    void mouseDoubleClickEvent(QMouseEvent*) override { owner_.DoDblClick(); }

private:
    TFP_Element& owner_;
};

QString LineText(const std::string& bytes)
{
    // lines_ holds Windows-1252 bytes, and the memo needs them as UTF-8 text.
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

} // namespace

TASCII_Display::TASCII_Display()
{
    Memo = new TMemo(*this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setTabChangesFocus(false);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each hotkey passes its configured action to HotkeyAction, where index 1 of HotkeyActions, "=
    // CLR", clears the text.
    for (int i = 0; i < 5; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= CLR"});
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BorderWidth = 0;
    BevelWidth = 3;
    resize(160, 64);
    SetHint("ASCII-Display");
    ApplyFont();
    SetHintergrundFarbe(0x09EAB7);
}

void TASCII_Display::ApplyFont()
{
    QFont f(QString::fromStdString(TCanvas::MapFontName(FontName)));
    // A negative FontHeight stands for a pixel height, so -11 gives 11 pixels; 1 is the floor.
    f.setPixelSize(std::max(1, std::abs(int(FontHeight))));
    f.setBold(FontStyle & fsBold);
    f.setItalic(FontStyle & fsItalic);
    f.setUnderline(FontStyle & fsUnderline);
    f.setStrikeOut(FontStyle & fsStrikeOut);
    Memo->setFont(f);
    const int fw = FrameWidth();
    Memo->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
    // The palette is rebuilt so the memo takes up FontColor along with the current background.
    SetHintergrundFarbe(HintergrundFarbe);
}

void TASCII_Display::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int fw = FrameWidth();
    Memo->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

void TASCII_Display::SetHintergrundFarbe(TColor c)
{
    TFP_Element::SetHintergrundFarbe(c);
    QPalette pal = Memo->palette();
    pal.setColor(QPalette::Base, TColorToQColor(c));
    pal.setColor(QPalette::Text, TColorToQColor(FontColor));
    // setPalette runs only when a colour actually changes.
    if (pal != Memo->palette())
        Memo->setPalette(pal);
}

bool TASCII_Display::HasText() const
{
    // A single empty line counts as no text; AddChar(7) on an empty display leaves exactly that
    // state.
    return lines_.size() > 1 || (lines_.size() == 1 && !lines_[0].empty());
}

std::string TASCII_Display::MemoText() const
{
    return Memo->toPlainText().toStdString();
}

void TASCII_Display::Clear()
{
    lines_.clear();
    Memo->clear();
}

void TASCII_Display::AddChar(uint8_t code)
{
    // The first character sets up line one and empties the memo, keeping lines_ and the memo's
    // blocks paired.
    if (lines_.empty()) {
        lines_.emplace_back();
        Memo->setPlainText(QString());
    }
    std::string& t = lines_.back();
    QTextCursor cursor(Memo->document());
    switch (code) {
    case 7:
        // The bell changes no text.
        QApplication::beep();
        return;
    case 8:
        // A backspace at the start of a line does nothing, since it cannot join the line to the
        // one before.
        if (t.empty())
            return;
        t.pop_back();
        break;
    case 10:
        // Line feeds are dropped, so CR LF gives one line break.
        return;
    case 13:
        lines_.emplace_back();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        // The 501st line drops the oldest from lines_ and from the memo, by selecting from the
        // start of the first block to the start of the next and removing that.
        if (lines_.size() > kMaxLines) {
            lines_.erase(lines_.begin());
            QTextCursor first(Memo->document()->firstBlock());
            first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            first.removeSelectedText();
        }
        Memo->moveCursor(QTextCursor::End);
        Memo->ensureCursorVisible();
        return;
    case 18:
        Clear();
        return;
    default:
        t.push_back(char(code));
        break;
    }
    // The last line takes its new text.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(LineText(t));
    Memo->moveCursor(QTextCursor::End);
    Memo->ensureCursorVisible();
}

void TASCII_Display::HotkeyAction(int action)
{
    // Action 0 and any other value do nothing.
    if (action == 1)
        Clear();
}

void TASCII_Display::WebPageSnapshot(TStringList& lines)
{
    WebTitle(lines);
    // Each line is converted to UTF-8, escaped and ended with a break.
    for (const std::string& l : lines_)
        lines.push_back(HtmlEscape(Cp1252ToUtf8(l)) + "</BR>");
    lines.push_back("</BR>");
}

// ---- stream ----

void TASCII_Display::WriteData(TWriter& w) const
{
    // ReadData reads these fields back in exactly this order.
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteString(FontName);
    w.WriteInteger(FontHeight);
    WriteRaw8(w, FontStyle);
    WriteRaw32(w, FontColor);
    WriteRaw32(w, HintergrundFarbe);
}

void TASCII_Display::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    resize(std::clamp(w, 0, 10000), std::clamp(h, 0, 10000));
    FontName = r.ReadString();
    FontHeight = int16_t(r.ReadInteger());
    // Only the four style bits are kept.
    FontStyle = uint8_t(ReadRaw8(r) & 0x0F);
    const int32_t colour = int32_t(ReadRaw32(r));
    // A negative stored colour leaves the current text colour in place.
    if (colour >= 0)
        FontColor = TColor(colour);
    const int32_t memo = int32_t(ReadRaw32(r));
    // ApplyFont applies the current background first, and a non-negative stored background then
    // replaces it.
    ApplyFont();
    if (memo >= 0)
        SetHintergrundFarbe(TColor(memo));
}

// ---- dialog ----

int TASCII_Display::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TColor text = FontColor;
    TColor background = HintergrundFarbe;
    QFont font = Memo->font();
    std::string hint = Hint;
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Text"), text);
    // The background row appears only when the element has a background of its own.
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Schriftart"));
    box.AddFontName(Translate("Schriftart"), font);
    box.AddFontStyle(Translate("Stil"), font);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        FontColor = text;
        const std::string family = font.family().toStdString();
        // The family is stored only when it differs from what FontName maps to, so a mapped name
        // does not replace the stored one.
        if (family != TCanvas::MapFontName(FontName))
            FontName = family;
        if (font.pixelSize() > 0)
            FontHeight = int16_t(-font.pixelSize());
        else if (font.pointSizeF() > 0)
            FontHeight = int16_t(-std::lround(font.pointSizeF() * 96 / 72));
        FontStyle = uint8_t((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                            (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
        SetHint(hint);
        ApplyFont();
        // This also runs when the dialog offered no background row, and then reapplies the
        // unchanged colour.
        SetHintergrundFarbe(background);
    }
    return result;
}

} // namespace vk
