/*
 * Supplies the shared input field of the numeric and text entry elements, plus the two parsers for
 * typed or submitted numbers and the picture on the accept button. The element owns a private
 * QLineEdit subclass that reports Enter, other keys, double clicks and loss of focus back to it.
 * Text changes set the edited flag and swap in the inverted colours, while ShowNormalColours
 * restores the element's own. The layout keeps the field and a 17-pixel button inside the frame,
 * and the web methods build a submit form and an image map on the element's thread.
 */
#include "panel/controls/EntryField.h"

#include "panel/base/PanelGlobals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/NumberText.h"
#include "platform/UiThread.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include <cerrno>
#include <cstdlib>

namespace vk {

bool ParseEnteredNumber(const std::string& text, double& out)
{
    // A working copy is needed because the comma is rewritten and the text trimmed; only the first
    // comma is turned into a point, so "1,5" parses as 1.5 but "1,5,0" leaves a comma and fails.
    std::string t = text;
    if (auto p = t.find(','); p != std::string::npos)
        t[p] = '.';
    // Only spaces and tabs count as blanks here, and a text made only of them is no number.
    const size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const size_t last = t.find_last_not_of(" \t");
    t = t.substr(first, last - first + 1);
    size_t used = 0;
    const double v = ParseLeadingNumber(t, &used);
    // The whole trimmed text must have been consumed, so "12abc" fails; infinities and NaN are
    // refused as well.
    if (used != t.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseWholeNumber(const std::string& text, int32_t& out)
{
    // Only plain spaces are trimmed, unlike ParseEnteredNumber, which also trims tabs.
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A "$" after the optional sign switches to base 16, so "-$1F" gives -31.
    const bool hex = i < n && text[i] == '$';
    if (hex)
        ++i;
    // An empty text, a lone sign or a lone "$" has no digits and fails here.
    if (i >= n)
        return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        // Decimal digits come first, and the isxdigit branch therefore only ever sees a to f in
        // either case.
        if (std::isdigit(c))
            digit = c - '0';
        else if (hex && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        // The 64-bit sum is checked after each digit against 2^31, the magnitude of INT32_MIN, so
        // it can never overflow and "-2147483648" still passes.
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // The positive side is one smaller: "2147483648" passes the loop check but fails here.
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    out = int32_t(v);
    return true;
}

QImage ReturnGlyph()
{
    // A bent arrow: down from the top right, then left to the arrow head.
    QImage img(16, 16, QImage::Format_ARGB32);
    // A transparent fill lets the button's own background show around the arrow.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawLine(12, 3, 12, 10);
    p.drawLine(12, 10, 5, 10);
    const QPoint head[3] = {QPoint(2, 10), QPoint(6, 6), QPoint(6, 14)};
    p.setBrush(QColor(0, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(head, 3);
    return img;
}

// The field: Enter and leaving it confirm, entering it selects nothing.
class TEntryEdit : public QLineEdit {
public:
    // The widget parent is the element, so Qt frees the field together with it.
    TEntryEdit(TEntryElement* owner) : QLineEdit(owner), owner_(owner) {}
    // The element is being freed: the field's last focus change must not
    // reach it any more.
    void Detach() { owner_ = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!owner_) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // Enter confirms and is swallowed, so QLineEdit never sees it and raises no returnPressed.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            owner_->Accept();
            e->accept();
            return;
        }
        // The element hears of the key before the field inserts it.
        owner_->EditKeyDown();
        QLineEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        // Qt selects the whole text when a field is reached by tab; clearing the selection keeps a
        // first keystroke from replacing it.
        deselect();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        // Leaving the field confirms it as Enter does, unless Detach has cut the link during
        // destruction.
        if (owner_)
            owner_->Accept();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // The double click goes to the element instead of QLineEdit, so no word gets selected.
        if (owner_)
            owner_->DoDblClick();
    }

private:
    TEntryElement* owner_;
};

TEntryElement::TEntryElement()
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    BorderWidth = 0;
    HintergrundFarbe = 0;
    Color = 0;
    // Both child widgets are parented to the element and are deleted by Qt with it.
    auto* edit = new TEntryEdit(this);
    edit->setObjectName("Edit");
    edit->setFrame(false);
    QFont f(QString::fromStdString(TCanvas::MapFontName("Arial")));
    edit->setFont(f);
    Edit = edit;
    AcceptButton = new QToolButton(this);
    AcceptButton->setObjectName("AcceptButton");
    AcceptButton->setIcon(QIcon(QPixmap::fromImage(ReturnGlyph())));
    AcceptButton->setIconSize(QSize(16, 16));
    AcceptButton->setFocusPolicy(Qt::NoFocus);
    // A click on the button confirms, and its NoFocus policy keeps the field from losing focus and
    // confirming a second time.
    QObject::connect(AcceptButton, &QToolButton::clicked, this, [this] { Accept(); });
    QObject::connect(Edit, &QLineEdit::textChanged, this, [this] { MarkEdited(); });
    // fieldBackground_ and HintergrundFarbe are both 0 here, but autoFillBackground is still
    // false, so SetFieldColours does not return early and the palette really gets set.
    SetFieldColours(HintergrundFarbe, TextColor);
}

TEntryElement::~TEntryElement()
{
    // Leaving the field while it is destroyed confirms nothing.
    static_cast<TEntryEdit*>(Edit)->Detach();
    // Blocked signals keep the clearing of the text during destruction from reaching MarkEdited.
    Edit->blockSignals(true);
    OnSetWert = nullptr;
}

std::string TEntryElement::FieldText() const
{
    return Edit->text().toStdString();
}

void TEntryElement::SetFieldText(const std::string& text)
{
    Edit->setText(QString::fromStdString(text));
}

void TEntryElement::SetFieldColours(TColor background, TColor text)
{
    const QPalette& now = Edit->palette();
    // The change is skipped only when the stored background, the palette's text colour and
    // background filling all match already.
    if (fieldBackground_ == background && Edit->autoFillBackground() &&
        now.color(QPalette::Text) == TColorToQColor(text))
        return;
    fieldBackground_ = background;
    QPalette pal = Edit->palette();
    pal.setColor(QPalette::Base, TColorToQColor(background));
    pal.setColor(QPalette::Text, TColorToQColor(text));
    Edit->setPalette(pal);
    // Without autoFillBackground the Base colour would not be painted behind the frameless field.
    Edit->setAutoFillBackground(true);
}

void TEntryElement::MarkEdited()
{
    edited_ = true;
    // With the default text colour 0xFFFF00 the waiting field turns 0x0000FF.
    SetFieldColours(~TextColor & 0xFFFFFF, TextColor);
}

void TEntryElement::ShowNormalColours()
{
    edited_ = false;
    SetFieldColours(HintergrundFarbe, TextColor);
}

void TEntryElement::FireSetWert()
{
    if (OnSetWert)
        OnSetWert(*this);
}

void TEntryElement::SetHintergrundFarbe(TColor c)
{
    // The panel paint passes the background on every paint: a field that
    // waits for confirmation keeps its marking.
    if (!edited_)
        SetFieldColours(c, TextColor);
    TFP_Element::SetHintergrundFarbe(c);
}

void TEntryElement::LayoutChildren()
{
    // The 17-pixel button sits at the right inside the frame at full inner height, and the field
    // takes the rest of the width, never less than 0.
    const int f = FrameWidth();
    const int w = width(), h = height();
    const int inner = std::max(0, h - 2 * f);
    AcceptButton->setGeometry(w - f - 17, f, 17, inner);
    Edit->setGeometry(f, f, std::max(0, w - 2 * f - 17), inner);
    // The font follows the element: a field of H - 6 with a font 4 smaller.
    QFont font = Edit->font();
    // A 21-pixel element gets an 11-pixel font, and 1 pixel is the floor for tiny heights.
    font.setPixelSize(std::max(1, h - 10));
    Edit->setFont(font);
}

void TEntryElement::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    LayoutChildren();
}

std::string TEntryElement::FormFieldName() const
{
    // With web client 2, panel 3 and web name "Speed" the name is "Client2.FPL3.Speed".
    return "Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" + std::to_string(FrontplattenNR) + "." +
           GetWebName();
}

void TEntryElement::WebPageSnapshot(TStringList& lines)
{
    // The widget's size and text are read on the element's own thread, and both the field name and
    // its value are HTML-escaped.
    RunOnThreadOf(this, [&] {
        WebTitle(lines);
        lines.push_back("</BR>");
        lines.push_back("<form action=\"/Submit\">");
        lines.push_back("<input style=\"width:" + std::to_string(width()) + "px;\" name=\"" +
                        HtmlEscape(FormFieldName()) + "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" +
                        HtmlEscape(FieldText()) + "\">");
        lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
        lines.push_back("</form>");
    });
}

void TEntryElement::WebBody(TStringList& lines)
{
    // The body holds only the clickable map that WebExtras builds.
    WebExtras(lines);
}

void TEntryElement::WebExtras(TStringList& lines)
{
    RunOnThreadOf(this, [&] {
        WebSnapshotMapOpen(lines);
        // One area with number 1 covers the whole element and carries its hint.
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
        lines.push_back("</map>");
    });
}

} // namespace vk
