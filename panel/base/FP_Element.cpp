/*
 * Gives every panel element its shared base behaviour: where new elements are placed, the binary
 * record written to and read from project files, the bevelled frame and transparent painting,
 * number formatting, names, the HTML fragments of the web pages, and JPEG snapshots for those
 * pages. All elements share one TPanelGlobals, which holds the panel color, the next placement
 * point, the root panel name, the web client number and the web folder. ReadData must read the
 * fields in the order WriteData wrote them, and the hotkeys must already be in HotkeyList before a
 * record is read. The web helpers name an element by the FullName that the last IsNamed call
 * stored.
 */
#include "panel/base/FP_Element.h"

#include "panel/base/ElementRepaints.h"
#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Iobt.h"
#include "core/NumberFormat.h"
#include "core/ui/PanelDlg.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"
#include "platform/UiThread.h"

#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <csetjmp>

namespace vk {

TPanelGlobals& PanelGlobals()
{
    // A function-local static: it is built on first use, and every element reads and changes this
    // one instance.
    static TPanelGlobals g;
    return g;
}

std::string WebRoot()
{
    const std::string& f = PanelGlobals().WebRootFolder;
    if (f.empty())
        return GetWebServerFolder();
    // A set folder always ends in a slash, so "www" becomes "www/" and the callers can append file
    // names directly.
    return f.back() == '/' ? f : f + "/";
}

std::string HtmlEscape(std::string_view text)
{
    // Only these four characters are replaced; every other byte, multi-byte text included, is
    // copied unchanged.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

THotkey& AddHotkey(TFP_Element& e)
{
    // The list owns the new hotkey. The order of the calls fixes the order in which WriteData
    // saves hotkeys and ReadData loads them.
    e.HotkeyList.push_back(std::make_unique<THotkey>());
    return *e.HotkeyList.back();
}

// ---- construction ----

TFP_Element::TFP_Element(QWidget* parent)
    : QWidget(parent)
{
    // New elements take the current panel color for both background and face.
    HintergrundFarbe = PanelGlobals().PanelColor;
    Color = HintergrundFarbe;
    TPoint& next = PanelGlobals().NextElementPos;
    // The shared placement point is raised to at least 32 each way before use, so a point that was
    // never set still places the element inside the panel.
    next.x = std::max(next.x, 32);
    next.y = std::max(next.y, 32);
    // The class library's panel starts 185 x 41.
    setGeometry(next.x, next.y, 185, 41);
    // Advances the shared point at once, so the next element does not land on top of this one.
    NextPlacement();
    setFocusPolicy(Qt::ClickFocus);
    // The count goes up here and down in the destructor, once per element.
    CountElements(1);
}

TFP_Element::~TFP_Element()
{
    // Pending repaints of this element are dropped before it is freed.
    ForgetElementRepaint(*this);
    CountElements(-1);
}

void TFP_Element::ShowChange() { RepaintElement(*this); }

void TFP_Element::NextPlacement()
{
    TPoint& p = PanelGlobals().NextElementPos;
    // The point steps right by 32 through x = 32, 64, 96, 128 and 160; the step to 192 wraps x
    // back to 32 and moves y down by 32. Past y = 160 it starts again at (32, 32), so at most 25
    // places are used.
    p.x += 32;
    if (p.x >= 161) {
        p.x = 32;
        p.y += 32;
        if (p.y >= 161)
            p = {32, 32};
    }
}

void TFP_Element::SetHint(const std::string& h)
{
    Hint = h;
    // The tooltip always mirrors Hint, so the hint should be set through here.
    setToolTip(QString::fromStdString(h));
}

// ---- element record ----

void TFP_Element::WriteData(TWriter& w) const
{
    // The field order is the record format and must match ReadData. Adding fields anywhere but the
    // end breaks older readers unless ReadData gets a matching version check.
    w.WriteInteger(ElementId);
    w.WriteBoolean(GetBisteTransparent());
    // The panel number is stored minus 10000, so it reads back negative; ReadData takes a negative
    // number as the sign that a width and height follow. Panel 3 is written as -9997.
    w.WriteInteger(FrontplattenNR - 10000);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    w.WriteString(Hint);
    w.WriteBoolean(RuntimeAdjustable);
    w.WriteInteger(BorderWidth);
    w.WriteInteger(BevelWidth);
    w.WriteInteger(BevelInner);
    w.WriteInteger(BevelOuter);
    w.WriteInteger(int32_t(HintergrundFarbe));
    w.WriteInteger(int32_t(Color));
    w.WriteBoolean(ColorFollowsPanel);
    w.WriteBoolean(BackgroundFollowsPanel);
    // Hotkeys carry no count of their own: the reader must have the same number of hotkeys in
    // HotkeyList.
    for (const auto& h : HotkeyList)
        h->SaveToStream(w);
    w.WriteInteger(WebSort);
    w.WriteBoolean(GetPublished());
    w.WriteBoolean(ShowWebTitle);
    w.WriteInteger(int32_t(WebHead.size()));
    for (const auto& l : WebHead)
        w.WriteString(l);
    w.WriteInteger(int32_t(WebFoot.size()));
    for (const auto& l : WebFoot)
        w.WriteString(l);
}

namespace {

// A line count must fit in what is left of the stream (each line takes at
// least two bytes), so a damaged count fails here instead of allocating.
int32_t ReadLineCount(TReader& r)
{
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    // A negative count is rejected as well, and the error names the stream position where the
    // count started.
    if (n < 0 || size_t(n) * 2 > r.stream().remaining())
        r.fail("line count " + std::to_string(n) + " out of range", at);
    return n;
}

int32_t ReadBevel(TReader& r)
{
    const size_t at = r.stream().position();
    const int32_t v = r.ReadInteger();
    // A bevel kind outside bvNone..bvRaised stops the read here instead of reaching the frame
    // painting.
    if (v < bvNone || v > bvRaised)
        r.fail("bevel kind " + std::to_string(v) + " out of range", at);
    return v;
}

} // namespace

void TFP_Element::ReadData(TReader& r, int version)
{
    ElementId = r.ReadInteger();
    SetBisteTransparent(r.ReadBoolean());
    // Records before version 43 carry no sort key: the id stands in for it.
    if (version <= 42)
        WebSort = ElementId;
    if (version <= 2)
        return;
    const int32_t nr = r.ReadInteger();
    // A negative number is the current layout with a size, e.g. -9997 gives panel 3 and is
    // followed by two 16-bit values. A non-negative number is used as the panel number as it
    // stands, with no size after it.
    if (nr < 0) {
        SetFrontplattenNR(nr + 10000);
        const int16_t cw = ReadRaw16(r);
        const int16_t ch = ReadRaw16(r);
        resize(cw, ch);
    } else {
        SetFrontplattenNR(nr);
    }
    SetHint(r.ReadString());
    RuntimeAdjustable = r.ReadBoolean();
    if (version <= 39)
        return;
    BorderWidth = r.ReadInteger();
    BevelWidth = r.ReadInteger();
    BevelInner = ReadBevel(r);
    BevelOuter = ReadBevel(r);
    HintergrundFarbe = TColor(r.ReadInteger());
    Color = TColor(r.ReadInteger());
    ColorFollowsPanel = r.ReadBoolean();
    BackgroundFollowsPanel = r.ReadBoolean();
    // Loads into the hotkeys that already exist; the count is not stored, so a different number of
    // hotkeys than at writing puts the stream out of step.
    for (auto& h : HotkeyList)
        h->LoadFromStream(r);
    if (version <= 42)
        return;
    WebSort = r.ReadInteger();
    WebPublished = r.ReadBoolean();
    ShowWebTitle = r.ReadBoolean();
    WebHead.clear();
    for (int32_t i = 0, n = ReadLineCount(r); i < n; ++i)
        WebHead.push_back(r.ReadString());
    WebFoot.clear();
    for (int32_t i = 0, n = ReadLineCount(r); i < n; ++i)
        WebFoot.push_back(r.ReadString());
    // Repaints once, after all the fields are in place.
    update();
}

// ---- geometry and simple helpers ----

int32_t TFP_Element::FrameWidth() const
{
    // Border plus one bevel width for each bevel that is drawn; e.g. border 2, bevel width 1 and
    // both bevels drawn give 4.
    int32_t w = BorderWidth;
    if (BevelOuter != bvNone)
        w += BevelWidth;
    if (BevelInner != bvNone)
        w += BevelWidth;
    return w;
}

void TFP_Element::FitAspect()
{
    const double ratio = AspectRatio();
    // A ratio of zero or less leaves the size unchanged.
    if (ratio <= 0)
        return;
    const int32_t w = FrameWidth();
    // The inner height times the ratio gives the inner width, and the frame is added back on both
    // sides. Height 41, frame 4 and ratio 2 give (41 - 8) * 2 = 66, so the width becomes 74.
    const int32_t inner = int32_t(RoundHalfEven(Extended(height() - 2 * w) * Extended(ratio)));
    resize(inner + 2 * w, height());
}

std::string TFP_Element::FormatValue(double v)
{
    // General format: 8 significant digits, fixed notation unless the
    // exponent is 8 or more or the value is below 1E-5; an exponent shows
    // at least 4 digits.
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? "0" : (std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF"));
    // The exponent decides the notation, and in fixed notation 7 - exponent decimals keep 8
    // significant digits: 1234.5678 has exponent 3 and is written with 4 decimals. A value under
    // 1E-5, such as 0.00000123, takes the E form with a minus sign.
    const ScientificParts sci = ToScientific(v, 7);
    const int exponent = sci.exponent;
    auto strip = [](std::string s) {
        // Zeros are stripped only when there is a point, so "100" keeps its zeros while "2.500"
        // becomes "2.5" and "3.0" becomes "3".
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    std::string s;
    if (exponent >= 8 || std::fabs(v) < 1E-5) {
        s = strip(sci.mantissa) + "E" + (exponent < 0 ? "-" : "+") + PadDigits(unsigned(std::abs(exponent)), 4);
    } else {
        s = strip(ToFixed(v, std::max(0, 7 - exponent)));
    }
    const std::string sep = DecimalSeparator();
    // The point is switched to the locale's separator only at the end, after the stripping that
    // looks for '.'.
    if (sep != ".")
        if (auto p = s.find('.'); p != std::string::npos)
            s.replace(p, 1, sep);
    return s;
}

double TFP_Element::ParseValue(const std::string& text)
{
    std::string t = text;
    // Only the first comma becomes a point, so "3,5" parses as 3.5.
    if (auto p = t.find(','); p != std::string::npos)
        t[p] = '.';
    // Like Val: the longest leading number; the error position is ignored.
    return ParseLeadingNumber(t);
}

TColor TFP_Element::BackgroundColor() const
{
    return BackgroundFollowsPanel ? PanelGlobals().PanelColor : HintergrundFarbe;
}

void TFP_Element::SetHintergrundFarbe(TColor c)
{
    // An unchanged color returns early, so no repaint and no change to Color.
    if (c == HintergrundFarbe)
        return;
    HintergrundFarbe = c;
    update();
    // Color is set to the new background as well, so a caller that wants a different face color
    // must set Color after this call.
    Color = c;
}

void TFP_Element::SetBisteTransparent(bool on)
{
    transparent_ = on;
    update();
}

// ---- painting ----

namespace {

void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width)
{
    // Each pass draws a one-pixel ring and shrinks the rectangle by one pixel on every side. The
    // loop stops early once the rectangle is empty, and the caller's rectangle is left at the
    // inner edge.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

void Bevel(QPainter& p, QRect& r, int kind, int width)
{
    const QColor shadow = TColorToQColor(clBtnShadow);
    const QColor light = TColorToQColor(clBtnHighlight);
    // Lowered puts the shadow at the top left and raised puts the highlight there; any other kind
    // draws nothing and leaves the rectangle as it is.
    if (kind == bvLowered)
        Frame3D(p, r, shadow, light, width);
    else if (kind == bvRaised)
        Frame3D(p, r, light, shadow, width);
}

} // namespace

void TFP_Element::PaintPanel(QPainter& p)
{
    QRect r = rect();
    const QColor face = TColorToQColor(Color);
    p.fillRect(r, face);
    // Outer bevel, border and inner bevel are drawn from the outside in, each shrinking the same
    // rectangle, so their widths add up to FrameWidth.
    Bevel(p, r, BevelOuter, BevelWidth);
    Frame3D(p, r, face, face, BorderWidth);
    Bevel(p, r, BevelInner, BevelWidth);
}

void TFP_Element::Paint(TCanvas& canvas)
{
    // A transparent element shows only the captured background, and nothing at all if no capture
    // was taken. An element on the hidden panel is painted normally even when transparent.
    if (GetBisteTransparent() && parentWidget() != PanelGlobals().HiddenPanel) {
        if (!BackgroundCapture.isNull())
            canvas.Draw(0, 0, BackgroundCapture);
        return;
    }
    const TColor panel = PanelGlobals().PanelColor;
    // Color is updated while painting, so an element that follows the panel picks up a new panel
    // color at its next paint.
    if (ColorFollowsPanel && Color != panel)
        Color = panel;
    PaintPanel(*canvas.Painter());
    const int32_t w = FrameWidth();
    const TColor bk = BackgroundColor();
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = bk;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = bk;
    // Fills the inside of the frame with the background color.
    canvas.Rectangle(w, w, width() - w, height() - w);
    // Records the color actually shown, so HintergrundFarbe holds the panel color when the
    // background follows the panel.
    SetHintergrundFarbe(bk);
}

void TFP_Element::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    Paint(canvas);
}

void TFP_Element::DrawFocusMark(TCanvas& canvas) const
{
    canvas.Pen.Color = clRed;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Color = clRed;
    canvas.Brush.Style = bsSolid;
    // A small filled red triangle in the top-left corner.
    const TPoint tri[3] = {{3, 0}, {5, 5}, {0, 3}};
    canvas.Polygon(tri);
}

QSize TFP_Element::MaxElementSize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize v = s ? s->virtualSize() : QSize();
    // At least 4096 each way, or the virtual screen size when larger; with no screen it is 4096.
    return QSize(std::max(v.width(), 4096), std::max(v.height(), 4096));
}

void TFP_Element::BoundSize()
{
    const QSize m = MaxElementSize();
    // Negative sizes are clamped to 0 as well; resize is called only when something changed.
    const int w = std::clamp(width(), 0, m.width()), h = std::clamp(height(), 0, m.height());
    if (w != width() || h != height())
        resize(w, h);
}

QSize TFP_Element::ShownSize() const
{
    // Beyond its parent's right and bottom edges nothing of an element is
    // ever seen: a damaged size need not be drawn there.
    QSize s(std::max(width(), 1), std::max(height(), 1));
    if (const QWidget* parent = parentWidget())
        s = s.boundedTo(QSize(std::max(parent->width() - x(), 1), std::max(parent->height() - y(), 1)));
    return s;
}

void TFP_Element::CaptureBackground()
{
    // What lies behind the element: its parent drawn without it (and so
    // without its children), at the element's place.
    QWidget* parent = parentWidget();
    const QSize shown = ShownSize();
    BackgroundCapture = QImage(shown, QImage::Format_RGB32);
    // Filled with the panel color first, so this color stays where rendering draws nothing, and
    // all of the image when there is no parent.
    BackgroundCapture.fill(TColorToQColor(PanelGlobals().PanelColor));
    if (!parent)
        return;
    const bool wasHidden = isHidden();
    // Hidden for the render so the parent draws without it. Visibility is restored only if the
    // element was visible, so a hidden element stays hidden.
    if (!wasHidden)
        setVisible(false);
    // geometry() is in parent coordinates, so the part under the element lands at the image's
    // origin.
    parent->render(&BackgroundCapture, QPoint(), QRegion(geometry()),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!wasHidden)
        setVisible(true);
}

// ---- events ----

void TFP_Element::DoDblClick()
{
    // A double click edits only when editing is allowed or the element is adjustable at runtime.
    if (userEdit || RuntimeAdjustable) {
        EditProperties();
        update();
    }
}

void TFP_Element::mouseDoubleClickEvent(QMouseEvent*)
{
    DoDblClick();
}

void TFP_Element::mousePressEvent(QMouseEvent* e)
{
    // Takes focus only when enabled and visible, then lets QWidget's default handling continue.
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

void TFP_Element::focusInEvent(QFocusEvent*)
{
    // Focus changes repaint, so any drawing that depends on focus is brought up to date.
    update();
}

void TFP_Element::focusOutEvent(QFocusEvent*)
{
    update();
}

// ---- hotkeys ----

void TFP_Element::HotkeyDown(uint16_t key, uint8_t shift)
{
    for (auto& h : HotkeyList)
        h->KeyDown(key, shift);
}

void TFP_Element::HotkeyUp(uint16_t key, uint8_t shift)
{
    for (auto& h : HotkeyList)
        h->KeyUp(key);
}

// ---- names ----

bool TFP_Element::IsNamed(const std::string& prefix, const std::string& target)
{
    // Stores the full name as a side effect; GetWebName and the web helpers use the name from the
    // last call.
    FullName = prefix + "." + ElementName;
    return FullName == target;
}

std::string TFP_Element::GetWebName() const
{
    // Only the root panel's own segment goes; a macro or element whose name
    // merely contains the root name keeps it.
    const std::string& root = PanelGlobals().RootPanelName;
    std::string name = FullName;
    if (root.empty())
        return name;
    const std::string seg = root + ".";
    size_t at = 0;
    // Only the first occurrence that starts the name or follows a dot is removed. With root
    // "Main", "Main.Tank.Level" becomes "Tank.Level", while "MyMain.x" is skipped because 'y'
    // comes before the match.
    while ((at = name.find(seg, at)) != std::string::npos) {
        if (at == 0 || name[at - 1] == '.') {
            name.erase(at, seg.size());
            break;
        }
        ++at;
    }
    return name;
}

std::string TFP_Element::SnapshotName() const
{
    std::string n = GetWebName();
    // Colons become spaces, so a name "A:B" gives the file "A B.jpg".
    for (char& c : n)
        if (c == ':')
            c = ' ';
    return n;
}

std::string TFP_Element::SnapshotPath() const
{
    // The same spelling as the pages link, so a case-sensitive server finds it.
    return WebRoot() + "TempFiles/" + SnapshotName() + ".jpg";
}

// ---- property pages ----

void TFP_Element::AddWebPage()
{
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.SetCaption(Hint);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // The boxes are bound to the element's fields, and the sort spin box allows -1 to 10000.
    box.AddCaption("Web");
    box.AddCheck(Translate("Veröffentlichen"), WebPublished);
    box.AddCheck(Translate("Titel"), ShowWebTitle);
    box.AddSpin(Translate("Sortierung"), WebSort, -1, 10000, 60);
    box.AddMemo("HTML (" + Translate("Kopf") + ")", WebHead, 250, 150);
    box.AddMemo("HTML (" + Translate("Fuss") + ")", WebFoot, 250, 150);
}

int TFP_Element::ShowPropertyDialog()
{
    TDefault_Dlg& dlg = Default_Dlg();
    dlg.HelpContext = 48100;
    return dlg.ShowModal();
}

void TFP_Element::EditFrame()
{
    TPanelDlg& dlg = PanelDlg();
    // The title is extended with the hint and name for this edit and restored afterwards, whatever
    // the dialog's result.
    const QString oldCaption = dlg.windowTitle();
    dlg.setWindowTitle(oldCaption + " - " + QString::fromStdString(Hint) + " " +
                       QString::fromStdString(ElementName));
    dlg.cb_Transparent->setChecked(GetBisteTransparent());
    dlg.cb_Inner->setCurrentIndex(BevelInner);
    dlg.cb_Outer->setCurrentIndex(BevelOuter);
    dlg.se_Border->setValue(BorderWidth);
    dlg.se_Bevel->setValue(BevelWidth);
    dlg.ColorShape->SetColor(Color);
    dlg.BK_Shape->SetColor(HintergrundFarbe);
    (ColorFollowsPanel ? dlg.rb_Anpassen : dlg.rb_Individuell)->setChecked(true);
    (BackgroundFollowsPanel ? dlg.rb_BK_Anpassen : dlg.rb_BK_Individuell)->setChecked(true);
    dlg.UpdatePreview();
    // The element changes only when the dialog returns 1.
    if (DlgRunModal(dlg) == 1) {
        SetBisteTransparent(dlg.cb_Transparent->isChecked());
        // Bevel indices are clamped to 0..2, like the range ReadBevel accepts.
        BevelInner = std::clamp(dlg.cb_Inner->currentIndex(), 0, 2);
        BevelOuter = std::clamp(dlg.cb_Outer->currentIndex(), 0, 2);
        BorderWidth = dlg.se_Border->value();
        BevelWidth = dlg.se_Bevel->value();
        // The follow flag is set before the background, and Color is assigned last, because
        // SetHintergrundFarbe overwrites Color whenever the background changes.
        BackgroundFollowsPanel = dlg.rb_BK_Anpassen->isChecked();
        SetHintergrundFarbe(dlg.BK_Shape->Color());
        ColorFollowsPanel = dlg.rb_Anpassen->isChecked();
        Color = dlg.ColorShape->Color();
    }
    dlg.setWindowTitle(oldCaption);
    update();
}

bool TFP_Element::CanBePublished(TFP_Element* e)
{
    if (!e)
        return false;
    if (e->GetPublished())
        return true;
    const bool was = e->WebPublished;
    // GetPublished may have more conditions than the flag, so the flag is set only for the
    // question and then put back.
    e->WebPublished = true;
    const bool would = e->GetPublished();
    e->WebPublished = was;
    return would;
}

TRect TFP_Element::ControlRect(const QWidget* child) const
{
    // mapTo needs this element to be an ancestor of the child; the result is in this element's
    // coordinates.
    const QPoint tl = child->mapTo(this, QPoint(0, 0));
    return {tl.x(), tl.y(), tl.x() + child->width(), tl.y() + child->height()};
}

// ---- web ----

std::string TFP_Element::WebDetailsQuery(int action) const
{
    // E.g. client 2, panel 1, name "Tank" and action 1 give
    // "ClientNo=2&FPLNo=1&Control=Tank&Action=1".
    return "ClientNo=" + std::to_string(PanelGlobals().WebClientNo) + "&FPLNo=" +
           std::to_string(FrontplattenNR) + "&Control=" + GetWebName() +
           "&Action=" + std::to_string(action);
}

std::string TFP_Element::WebImageLink(const std::string& source, const std::string& alt,
                                      int action) const
{
    return "<A HREF=\"/Details?" + WebDetailsQuery(action) + "\"><IMG BORDER=\"0\" SRC=\"" + source +
           "\" Alt=\"" + HtmlEscape(alt) + "\"></A> ";
}

std::string TFP_Element::WebAreaRect(int action, const TRect& r, const std::string& text) const
{
    const std::string t = HtmlEscape(text);
    return "<area shape=\"rect\" coords=\"" + std::to_string(r.left) + "," + std::to_string(r.top) +
           "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "\" HREF=\"/Details?" +
           WebDetailsQuery(action) + "\"alt=\"" + t + "\" title=\"" + t + "\">";
}

std::string TFP_Element::WebAreaPoly(int action, const TPoint (&p)[3], const std::string& text) const
{
    const std::string t = HtmlEscape(text);
    std::string coords;
    for (int i = 0; i < 3; ++i) {
        if (i)
            coords += ",";
        coords += std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    }
    return "<area shape=\"poly\" coords=\"" + coords + "\" HREF=\"/Details?" +
           WebDetailsQuery(action) + "\"alt=\"" + t + "\" title=\"" + t + "\">";
}

void TFP_Element::WebSelect(TStringList& lines, const TStringList& items, int current,
                            int comboWidth, const std::string& comboHint, char letter) const
{
    // The list box is 1.5 times the combo width. Its name joins client, panel and web name so the
    // submitted value finds its element.
    lines.push_back("<select style=\"width:" +
                    std::to_string(RoundHalfEven(Extended(comboWidth) * 1.5L)) +
                    "px;\" name=\"Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                    std::to_string(FrontplattenNR) + "." + GetWebName() + "\">");
    for (size_t i = 0; i < items.size(); ++i) {
        // Option values are the letter plus the index, e.g. "B0", "B1" for letter 'B'. A current
        // index outside the list selects no option.
        const std::string value = std::string(1, letter) + std::to_string(i);
        lines.push_back("<option VALUE=\"" + value + (int(i) == current ? "\"selected>" : "\">") +
                        HtmlEscape(items[i]));
    }
    lines.push_back("</select> " + HtmlEscape(comboHint) + "</BR>");
}

namespace {

const char* kTitleOpen =
    "</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\">"
    "<col width=\"100\"><col width=\"150\"></colgroup><tr>";

std::string TitleCell(const std::string& text)
{
    return "<th><div align=\"left\"><FONT SIZE=\"2\">" + HtmlEscape(text) + "</div></th>";
}

} // namespace

void TFP_Element::WebTitle(TStringList& lines)
{
    lines.push_back(kTitleOpen);
    // While the program runs, the name and owner cells are left empty and only the hint shows.
    if (Program().Running) {
        lines.push_back(TitleCell(""));
        lines.push_back(TitleCell(""));
    } else {
        lines.push_back(TitleCell(ElementName));
        if (OwnerComponent)
            lines.push_back(TitleCell(OwnerComponent->GetLabel()));
    }
    lines.push_back(TitleCell(Hint));
    lines.push_back("</tr></table></BR>");
}

void TFP_Element::WebPage(TStringList& lines)
{
    // The page is built as title (if enabled), head lines, body and foot lines, in that order.
    if (ShowWebTitle)
        WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    WebBody(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TFP_Element::WebBody(TStringList& lines)
{
    // The picture is saved fresh before its link is written, so the page shows the current state;
    // clicking sends action 1.
    SaveSnapshot();
    lines.push_back(WebImageLink("\\TempFiles\\" + SnapshotName() + ".jpg", Hint, 1));
    WebExtras(lines);
}

void TFP_Element::WebPageSnapshot(TStringList& lines)
{
    // The title is always written here, whatever ShowWebTitle says. The page reloads every 3
    // seconds, and this method does not save a new snapshot itself.
    WebTitle(lines);
    lines.insert(lines.end(), WebHead.begin(), WebHead.end());
    lines.push_back("<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/" +
                    SnapshotName() + ".jpg\" Alt=\"" + HtmlEscape(Hint) + "\"> ");
    WebExtras(lines);
    lines.insert(lines.end(), WebFoot.begin(), WebFoot.end());
}

void TFP_Element::WebSnapshotMapOpen(TStringList& lines)
{
    SaveSnapshot();
    const std::string n = HtmlEscape(SnapshotName());
    lines.push_back("<img src=\"\\TempFiles\\" + n + ".jpg\" border=\"0\" alt=\"" + HtmlEscape(Hint) +
                    "\" usemap=\"#" + n + "\">");
    // The map is left open for area lines such as WebAreaRect and WebAreaPoly; the closing tag is
    // up to the caller.
    lines.push_back("<map name=\"" + n + "\">");
}

void TFP_Element::WebAction(int code)
{
    // Action 1 only refreshes the snapshot; other codes do nothing at this level.
    if (code == 1)
        SaveSnapshot();
}

// ---- JPEG snapshot ----

namespace {

struct JpegError {
    // mgr must stay the first member, because the error handler casts the library's error pointer
    // back to this struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Jumps back into EncodeJpeg rather than returning, since the library expects error_exit never
    // to return.
    std::longjmp(err->jump, 1);
}

// Encodes an RGB888 image with the encoder's default settings.
std::vector<unsigned char> EncodeJpeg(const QImage& rgb)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A library error lands here: the compressor is destroyed, its memory buffer freed, and the
    // message rethrown as an exception.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG encoding failed: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    // The library allocates and grows the buffer; it is released with free on both paths.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Each row is fed as 3 bytes per pixel, which is why the image must be RGB888.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace

void TFP_Element::SaveControlAsJpeg(const std::string& fileName, QWidget* control)
{
    // Widgets paint only on the user-interface thread: a call from another
    // thread (the web link) waits there for the picture.
    QImage image;
    auto grab = [&] {
        image = QImage(std::max(control->width(), 1), std::max(control->height(), 1),
                       QImage::Format_RGB888);
        // White shows wherever the widget paints nothing.
        image.fill(Qt::white);
        control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    };
    RunOnThreadOf(control, grab);

    const std::vector<unsigned char> bytes = EncodeJpeg(image);
    const QString path = QString::fromStdString(fileName);
    // The folder is created if missing, and QSaveFile replaces the file only when commit succeeds,
    // so a failed write leaves any old file in place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()) ||
        !file.commit())
        throw std::runtime_error("Cannot write " + fileName + ": " + file.errorString().toStdString());
}

void TFP_Element::SaveSnapshot()
{
    // Writes under the name the web pages link to; encoding and write errors reach the caller as
    // exceptions.
    SaveControlAsJpeg(SnapshotPath(), this);
}

} // namespace vk
