/*
 * Implements the hex digit selector. Stand holds the value, and each change from the buttons,
 * keys, wheel, hotkeys, state file, stream or web goes through SetStand, which wraps one step past
 * either end and repaints. Paint turns Stand into ShownChar and draws it above the two buttons,
 * whose size LayoutButtons derives from the element size on each resize. ColourButtons keeps the
 * button text colour in step with the transparency mode, and web requests run on the element's
 * thread through RunOnThreadOf.
 */
#include "panel/controls/FP_HEX_Eingabe.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWheelEvent>

namespace vk {

THexInput::THexInput()
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    // The starting size; the button geometry set below is replaced by LayoutButtons at the end of
    // the constructor.
    resize(27, 41);
    HintergrundFarbe = 0;
    Color = 0;
    auto makeButton = [this](const char* name, const char* caption, int x) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(name);
        b->setGeometry(x, 27, 14, 14);
        // The buttons never take focus, so keys keep reaching the element; a click moves focus to
        // the element through TakeFocus.
        b->setFocusPolicy(Qt::NoFocus);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };
    PlusButton = makeButton("PlusButton", "+", 0);
    MinusButton = makeButton("MinusButton", "-", 13);
    QObject::connect(PlusButton, &QPushButton::clicked, this, [this] { StepUp(); });
    QObject::connect(MinusButton, &QPushButton::clicked, this, [this] { StepDown(); });
    SetHint(ByLanguage("Einsteller (HEX)", "HEX selector", "Sélecteur HEX"));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    // These are the action names for the hotkey rows; HotkeyHandler acts on numbers 1..5.
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
    LayoutButtons();
    ColourButtons();
}

void THexInput::SetStand(int32_t v)
{
    // Example: in decimal mode -1 gives 9 and 10 gives 0, while 11 or -2 would be stored as given.
    const int32_t top = TopDigit();
    if (v == -1)
        v = top;
    else if (v == top + 1)
        v = 0;
    // When Stand has no character, Paint keeps showing the previous one.
    Stand = v;
    update();
}

char THexInput::CharFor(int32_t v) const
{
    if (v >= 0 && v <= 9)
        return char('0' + v);
    if (v >= 10 && v <= 15)
        return char('A' + v - 10);
    return ShownChar;
}

void THexInput::ColourButtons()
{
    // The button text takes the digit colour only in transparent mode, and black otherwise.
    const QColor c = TColorToQColor(GetBisteTransparent() ? ZeichenFarbe : TColor(0));
    for (QPushButton* b : {PlusButton, MinusButton}) {
        QPalette pal = b->palette();
        // The palette is set only when it changes, because Paint calls this on every repaint.
        if (pal.color(QPalette::ButtonText) != c) {
            pal.setColor(QPalette::ButtonText, c);
            b->setPalette(pal);
        }
    }
}

void THexInput::SetZeichenFarbe(TColor c)
{
    ZeichenFarbe = c;
    ColourButtons();
    update();
}

void THexInput::SetBisteTransparent(bool on)
{
    TFP_Element::SetBisteTransparent(on);
    // The buttons are null until the constructor creates them, and before that only the base flag
    // is set.
    if (PlusButton) {
        // Flat buttons lose their face in transparent mode; applying the colour again switches the
        // text colour to match.
        PlusButton->setFlat(on);
        MinusButton->setFlat(on);
        SetZeichenFarbe(ZeichenFarbe);
    }
}

void THexInput::TakeFocus()
{
    // Focus is requested only for an enabled and visible element.
    if (isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

void THexInput::StepUp()
{
    TakeFocus();
    SetStand(Stand + 1);
}

void THexInput::StepDown()
{
    TakeFocus();
    SetStand(Stand - 1);
}

void THexInput::KeyDownHandler(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: StepUp(); break;
    case Qt::Key_PageDown: StepDown(); break;
    case Qt::Key_End: SetStand(TopDigit()); break;
    case Qt::Key_Home: SetStand(0); break;
    default: break;
    }
}

void THexInput::HotkeyHandler(THotkey& h)
{
    switch (h.Action) {
    case 1: SetStand(0); break;
    case 2: SetStand(TopDigit()); break;
    case 3: SetStand(DefaultValue); break;
    case 4: SetStand(Stand + 1); break;
    case 5: SetStand(Stand - 1); break;
    default: break;
    }
}

void THexInput::ApplyDefaultState()
{
    SetStand(DefaultValue);
}

void THexInput::keyPressEvent(QKeyEvent* e)
{
    KeyDownHandler(e->key());
    // After handling, the key is still passed to the base class.
    TFP_Element::keyPressEvent(e);
}

void THexInput::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    // One step per event whatever the size of the delta; a positive delta, wheel turned away from
    // the user, steps up.
    if (dy > 0)
        StepUp();
    else if (dy < 0)
        StepDown();
    e->accept();
}

void THexInput::LayoutButtons()
{
    const int f = FrameWidth();
    const int w = width(), h = height();
    // Each button gets half the inner width less one pixel and is square unless the inner height
    // is smaller. Example: 27 × 41 with a frame of 1 gives bw = bh = 11 and puts the buttons at y
    // 29.
    const int bw = std::max(0, (w - 2 * f) / 2 - 1);
    const int bh = std::max(0, h - 2 * f > bw ? bw : h - 2 * f);
    const int top = h - f - bh;
    MinusButton->setGeometry(f + 1, top, bw, bh);
    // Minus sits on the left and plus one pixel to its right.
    PlusButton->setGeometry(f + 1 + bw + 1, top, bw, bh);
    for (QPushButton* b : {PlusButton, MinusButton}) {
        QFont font = b->font();
        font.setPixelSize(std::max(1, bh));
        b->setFont(font);
    }
}

void THexInput::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    LayoutButtons();
}

void THexInput::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    // Called here so the button colour also follows transparency changes made without
    // SetBisteTransparent.
    ColourButtons();
    const int f = FrameWidth();
    const int w = width(), h = height();
    const int bh = PlusButton->height();
    const bool focused = hasFocus();
    // Focus shows as the highlight colour behind the digit, with highlight-coloured text.
    const TColor fill = focused ? clHighlight : HintergrundFarbe;
    // In transparent mode without focus, the area above the buttons is left unfilled.
    if (focused || !GetBisteTransparent()) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = fill;
        canvas.Pen.Style = psSolid;
        canvas.Pen.Width = 1;
        canvas.Pen.Color = fill;
        canvas.Rectangle(f, f, w - f, h - bh - f - 1);
    }
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Style = fsBold;
    // The digit height is the inner height above the buttons; for example, 41 with a frame of 1
    // and buttons of 11 gives 28.
    canvas.Font.Height = std::max(1, h - 2 * f - bh);
    canvas.Font.Color = focused ? clHighlightText : ZeichenFarbe;
    // ShownChar is updated here, so CharFor falls back to whatever the last paint drew.
    ShownChar = CharFor(Stand);
    const std::string text(1, ShownChar);
    const int tw = canvas.TextWidth(text);
    const int th = canvas.TextHeight(text);
    // Centred vertically in the area above the buttons.
    canvas.TextOut((w - tw) / 2, f + (h - 2 * f - bh) / 2 - th / 2, text);
    canvas.Font.Style = 0;
}

// ---- retained state ----

void THexInput::SaveState(TIniFile& ini, const std::string& prefix)
{
    ini.WriteInteger(prefix + "." + ElementName, "Value", Stand);
}

bool THexInput::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    // Goes through SetStand, using the default value when the key is missing.
    SetStand(ini.ReadInteger(section, "Value", DefaultValue));
    return true;
}

// ---- record ----

void THexInput::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw32(w, ZeichenFarbe);
    WriteRaw32(w, HintergrundFarbe);
    w.WriteInteger(DefaultValue);
    // Decimal comes last; ReadData reads it only from version 3 on, so older records keep the
    // current setting.
    w.WriteBoolean(Decimal);
}

void THexInput::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    ZeichenFarbe = ReadRaw32(r);
    HintergrundFarbe = ReadRaw32(r);
    DefaultValue = r.ReadInteger();
    SetStand(DefaultValue);
    if (version >= 3)
        Decimal = r.ReadBoolean();
    update();
}

// ---- dialog ----

int THexInput::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18120);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddColor(Translate("Farbe"), ZeichenFarbe);
    if (!BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    // Combo index 0 is the decimal range 0..9, and 1 is the hex range.
    int range = Decimal ? 0 : 1;
    box.AddCombo(Translate("Bereich"), range, {"0..9", "0..15"}, 64);
    box.AddSpin(Translate("Vorgabe"), DefaultValue, 0, 15, 64);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    Decimal = range == 0;
    if (result == 1)
        SetHint(hint);
    return result;
}

// ---- web ----

void THexInput::WebPageSnapshot(TStringList& lines)
{
    // Built on the element's thread: the title and head, a refresh every 3 seconds, the clickable
    // map and the foot.
    RunOnThreadOf(this, [&] {
        WebTitle(lines);
        lines.insert(lines.end(), WebHead.begin(), WebHead.end());
        lines.push_back("<meta http-equiv=\"refresh\" content=\"3\">");
        WebExtras(lines);
        lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
    });
}

void THexInput::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void THexInput::WebExtras(TStringList& lines)
{
    RunOnThreadOf(this, [&] {
        WebSnapshotMapOpen(lines);
        // Area codes 4 and 5 are the ones WebAction turns into a step up or down; code 0 covers
        // the whole element and carries the hint.
        lines.push_back(WebAreaRect(4, ControlRect(PlusButton), PlusButton->toolTip().toStdString()));
        lines.push_back(WebAreaRect(5, ControlRect(MinusButton), MinusButton->toolTip().toStdString()));
        lines.push_back(WebAreaRect(0, {0, 0, width(), height()}, Hint));
        lines.push_back("</map>");
    });
}

void THexInput::WebAction(int code)
{
    if (code == 4)
        RunOnThreadOf(this, [this] { StepUp(); });
    else if (code == 5)
        RunOnThreadOf(this, [this] { StepDown(); });
}

} // namespace vk
