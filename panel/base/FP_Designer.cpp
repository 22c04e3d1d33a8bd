/*
 * Keeps a design surface whose elements it owns in ElementList: it creates, selects, moves,
 * aligns, reorders, copies and deletes them, and it stores its decorations and its own frame and
 * web settings in a stream. Selecting an element hands it to a TSizer frame that sits 6 pixels up
 * and to the left and draws the handles; unselecting puts the element back at the same place on
 * the designer. Drawing order is kept in ElementId, and RestoreZOrder raises widgets to match it.
 * SetAktiveFrontplatte moves elements between this designer and the hidden panel, driven by a tab
 * bar. RefreshTransparency recaptures backgrounds, and the popup menu is rebuilt before it shows.
 * State, naming and hotkeys are passed on to every element.
 */
#include "panel/base/FP_Designer.h"

#include "panel/base/ElementRegistry.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/Sizer.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QString>
#include <QTabBar>

#include <algorithm>

namespace vk {

namespace {

// Counts in a designer section; a damaged file must not make us loop or
// allocate without bound.
constexpr int32_t kMaxCount = 100000;
// Shared by every designer in the process. It is set through SetRepaintAtNextMouseUp and cleared
// by the first release of a non-right button on any designer.
bool g_repaintAtMouseUp = false;

// Widget geometry in its parent's coordinates, with right and bottom one past the last pixel:
// x=10, width=20 gives left 10, right 30.
TRect RectOf(const QWidget* w) { return {w->x(), w->y(), w->x() + w->width(), w->y() + w->height()}; }

// Saves the position before reading, so a rejected count is reported where it starts. The count is
// bounded by kMaxCount and also by the bytes still left in the stream.
int32_t ReadCount(TReader& r, const char* what)
{
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    if (n < 0 || n > kMaxCount || size_t(n) > r.stream().remaining())
        r.fail(std::string(what) + " count " + std::to_string(n) + " out of range", at);
    return n;
}

// Replaces the list's contents rather than appending to them.
void ReadLines(TReader& r, TStringList& lines)
{
    const int32_t n = ReadCount(r, "line");
    lines.clear();
    for (int32_t i = 0; i < n; ++i)
        lines.push_back(r.ReadString());
}

// Writes the count first and then each string, the layout ReadLines expects.
void WriteLines(TWriter& w, const TStringList& lines)
{
    w.WriteInteger(int32_t(lines.size()));
    for (auto& l : lines)
        w.WriteString(l);
}

} // namespace

// A single function-local slot shared by all designers. It stays empty until someone assigns it,
// so every caller tests it before calling.
std::function<void(const std::string&, TPoint)>& TDesign::HintHandler()
{
    static std::function<void(const std::string&, TPoint)> h;
    return h;
}

void TDesign::SetRepaintAtNextMouseUp(bool on) { g_repaintAtMouseUp = on; }

// The menu is rebuilt on aboutToShow so that its enabled states match the selection at that
// moment. isEditing is set before any element can be created, because CreateElement copies it into
// each new element.
TDesign::TDesign(QWidget* parent) : TFP_Element(parent)
{
    setGeometry(0, 0, 60, 90);
    isEditing = true;
    popup_ = new QMenu(this);
    QObject::connect(popup_, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    UpdatePopup();
    SetisVisible(true);
    setFocusPolicy(Qt::NoFocus);
    BackgroundFollowsPanel = true;
    setMouseTracking(true);
}

// Deleting a frame also deletes its Qt children, so each selected element is first given back to
// the designer; the unique_ptr in ElementList remains its only owner. The elements are then
// released from the last one back to the first.
TDesign::~TDesign()
{
    for (auto* s : SelectionList) {
        if (s->Element) {
            s->Element->setParent(this);
            s->Element = nullptr;
        }
        delete s;
    }
    SelectionList.clear();
    // Nested designers and elements go before the widget tree does.
    while (!ElementList.empty())
        ElementList.pop_back();
}

// ---------------------------------------------------------------------------
// Elements

TFP_Element* TDesign::CreateElement(const std::string& className)
{
    // Yields null for a class name the registry does not know; ReadDesign turns that into an
    // error.
    std::unique_ptr<TFP_Element> e = CreateElementByName(className);
    if (!e)
        return nullptr;
    e->setParent(this);
    e->Designer = this;
    // In edit mode the elements are disabled, so mouse input reaches the designer rather than the
    // element.
    e->setEnabled(!isEditing);
    e->userEdit = isEditing;
    e->SetFrontplattenNR(AktiveFrontplatte);
    // Ids start at 1, so a new element is numbered one past the current count and is drawn on top.
    e->ElementId = int32_t(ElementList.size() + 1);
    e->show();
    ElementList.push_back(std::move(e));
    return ElementList.back().get();
}

// Does nothing for an element this designer does not hold. The element is unselected first, so no
// frame is left pointing at it when it is destroyed.
void TDesign::RemoveElement(TFP_Element* e)
{
    const int i = IndexOfElement(e);
    if (i < 0)
        return;
    UnselectElement(e);
    // The pointer is taken out of the list before erasing, so the element is destroyed only once
    // the list no longer holds it.
    auto owned = std::move(ElementList[size_t(i)]);
    ElementList.erase(ElementList.begin() + i);
    owned.reset();
}

int TDesign::IndexOfElement(const TFP_Element* e) const
{
    for (size_t i = 0; i < ElementList.size(); ++i)
        if (ElementList[i].get() == e)
            return int(i);
    return -1;
}

TDesign* TDesign::ParentDesign() const { return Designer; }

// Recursive. It is true for an empty designer and for one that holds only designers which are
// empty themselves; any other element makes it false.
bool TDesign::HasOnlyDesigners() const
{
    for (auto& e : ElementList) {
        auto* d = dynamic_cast<TDesign*>(e.get());
        if (!d || !d->HasOnlyDesigners())
            return false;
    }
    return true;
}

// Exactly these five classes are the ones that WriteDesign stores, that the popup can create, and
// that Delete and Duplicate act on.
bool TDesign::IsDecoration(const TFP_Element& e)
{
    const std::string_view n = e.ClassName();
    return n == "TBeschriftung" || n == "TFlaeche" || n == "TRahmen" || n == "TLogo" || n == "TSkale";
}

// Drops the directory and the extension, as ExtractFileName and ExtractFileExt report them, and
// upper-cases what is left.
std::string TDesign::ProjectBaseName(const std::string& file)
{
    std::string name = ExtractFileName(file);
    const std::string ext = ExtractFileExt(name);
    name.resize(name.size() - ext.size());
    return QString::fromStdString(name).toUpper().toStdString();
}

void TDesign::ReadElement(TFP_Element& e, TReader& r, int version)
{
    // The element is unselected first, so that the position read next is applied in designer
    // coordinates and not inside a frame.
    UnselectElement(&e);
    const int32_t left = r.ReadInteger();
    const int32_t top = r.ReadInteger();
    e.move(left, top);
    e.ReadData(r, version);
    // BoundSize runs after ReadData, so the stored size is checked against the element's limits.
    e.BoundSize();
    // Only a read from a non-file stream, such as a memory copy, puts the element on this
    // designer's own panel number.
    if (!r.stream().isFileStream())
        e.SetFrontplattenNR(FrontplattenNR);
}

void TDesign::WriteElement(TFP_Element& e, TWriter& w)
{
    // A selected element sits in its frame; its place on the designer is
    // the frame's plus the frame's margin.
    QPoint p = e.pos();
    // The 6 is the frame margin that Select and Unselect also use.
    if (TSizer* s = SizerOf(&e))
        p = s->pos() + QPoint(6, 6);
    w.WriteInteger(p.x());
    w.WriteInteger(p.y());
    e.WriteData(w);
}

// Only decoration elements are written here, each as its class name followed by its position and
// data. After them come the frame, the colours and the web settings. ReadDesign reads the same
// fields in this order.
void TDesign::WriteDesign(TWriter& w)
{
    std::vector<TFP_Element*> decorations;
    for (auto& e : ElementList)
        if (IsDecoration(*e))
            decorations.push_back(e.get());
    w.WriteInteger(int32_t(decorations.size()));
    for (TFP_Element* e : decorations) {
        w.WriteString(std::string(e->ClassName()));
        WriteElement(*e, w);
    }
    w.WriteInteger(BorderWidth);
    w.WriteInteger(BevelWidth);
    w.WriteInteger(BevelInner);
    w.WriteInteger(BevelOuter);
    w.WriteInteger(int32_t(HintergrundFarbe));
    w.WriteInteger(int32_t(Color));
    w.WriteBoolean(ColorFollowsPanel);
    w.WriteBoolean(BackgroundFollowsPanel);
    w.WriteInteger(WebSort);
    // The published flag is written through GetPublished; ReadDesign reads it back into
    // WebPublished.
    w.WriteBoolean(GetPublished());
    w.WriteBoolean(ShowWebTitle);
    WriteLines(w, WebHead);
    WriteLines(w, WebFoot);
}

void TDesign::ReadDesign(TReader& r, int version)
{
    // The count is checked before any element is created, so a damaged value cannot make the loop
    // run without bound.
    const int32_t n = ReadCount(r, "decoration");
    for (int32_t i = 0; i < n; ++i) {
        // The position is saved before the class name is read, so that an unknown class is
        // reported where its record begins.
        const size_t at = r.stream().position();
        const std::string name = r.ReadString();
        TFP_Element* e = CreateElement(name);
        if (!e)
            throw StreamError("Klasse " + name + " nicht gefunden", at);
        // During the read, the element's class name becomes the reader's context for error
        // messages; the outer context is put back afterwards.
        const std::string outer = r.context();
        r.setContext(name);
        try {
            ReadElement(*e, r, version);
        } catch (...) {
            // A half-read element is removed before the error is rethrown, so the designer does
            // not keep it.
            RemoveElement(e);
            throw;
        }
        r.setContext(outer);
    }
    // Files older than version 40 carry no frame or colour fields, and the designer keeps its
    // current values for them.
    if (version >= 40) {
        BorderWidth = r.ReadInteger();
        BevelWidth = r.ReadInteger();
        BevelInner = r.ReadInteger();
        BevelOuter = r.ReadInteger();
        HintergrundFarbe = TColor(r.ReadInteger());
        Color = TColor(r.ReadInteger());
        ColorFollowsPanel = r.ReadBoolean();
        BackgroundFollowsPanel = r.ReadBoolean();
    }
    if (version >= 43) {
        WebSort = r.ReadInteger();
        WebPublished = r.ReadBoolean();
        ShowWebTitle = r.ReadBoolean();
        ReadLines(r, WebHead);
        ReadLines(r, WebFoot);
    } else {
        // Files older than 43 have no web order, so the element's drawing position stands in for
        // it, and WebHead and WebFoot keep what they held.
        WebSort = ElementId;
    }
    update();
}

// The stable sort keeps list order among equal ids. Raising each widget in ascending id order
// leaves the highest id on top. Selected elements are raised through their frame. Elements
// parented elsewhere, such as on the hidden panel, are left alone.
void TDesign::RestoreZOrder()
{
    std::stable_sort(ElementList.begin(), ElementList.end(),
                     [](const auto& a, const auto& b) { return a->ElementId < b->ElementId; });
    for (auto& e : ElementList) {
        if (TSizer* s = SizerOf(e.get()))
            s->raise();
        else if (e->parentWidget() == this)
            e->raise();
    }
}

// Numbers the elements 1..n in list order, which turns the current list order into the stored
// drawing order.
void TDesign::RenumberElements()
{
    int32_t id = 1;
    for (auto& e : ElementList)
        e->ElementId = id++;
}

void TDesign::DeleteDecorations()
{
    // Walks backwards, so that removing an entry does not shift the entries still to be visited.
    for (size_t i = ElementList.size(); i-- > 0;)
        if (IsDecoration(*ElementList[i]))
            RemoveElement(ElementList[i].get());
}

// Clears the selection first, so that every element is measured in designer coordinates and not at
// (6,6) inside a frame. Hidden elements count too. Rectangles (10,10,30,40) and (20,5,50,25) give
// (10,5,50,40); with no elements the result is a default TRect.
TRect TDesign::ElementsBounds()
{
    Unselect(-1);
    bool any = false;
    TRect u;
    for (auto& e : ElementList) {
        const TRect r = RectOf(e.get());
        if (!any) {
            u = r;
            any = true;
        } else {
            u.left = std::min(u.left, r.left);
            u.top = std::min(u.top, r.top);
            u.right = std::max(u.right, r.right);
            u.bottom = std::max(u.bottom, r.bottom);
        }
    }
    return any ? u : TRect{};
}

// ---------------------------------------------------------------------------
// Selection

bool TDesign::onThisDesigner(const TFP_Element* e) const { return e->parentWidget() == this; }

// A linear search of the frames. It yields null when the element is not selected.
TSizer* TDesign::SizerOf(const TFP_Element* e) const
{
    for (TSizer* s : SelectionList)
        if (s->Element == e)
            return s;
    return nullptr;
}

bool TDesign::IsSelected(const TFP_Element* e) const { return SizerOf(e) != nullptr; }

// Resize handles are enabled only while exactly one element is selected.
void TDesign::applySizeable()
{
    for (TSizer* s : SelectionList)
        s->SetSizeable(SelectionList.size() == 1);
}

void TDesign::Select(int index)
{
    // Ignores an index out of range, and also an element that is already selected, hidden, or not
    // parented to this designer.
    if (index < 0 || size_t(index) >= ElementList.size())
        return;
    TFP_Element* e = ElementList[size_t(index)].get();
    if (IsSelected(e) || e->isHidden() || !onThisDesigner(e))
        return;
    auto* s = new TSizer(this);
    QPalette pal = s->palette();
    const TColor c = BackgroundColor();
    // TColor holds red in its low byte, then green, then blue: 0x00FF8040 gives R=0x40, G=0x80,
    // B=0xFF.
    pal.setColor(QPalette::Window, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    s->setPalette(pal);
    s->OnChange = [this](TSizer* f) { MoveSelection(f->Offset().x, f->Offset().y); };
    s->OnSetMoving = [this](TSizer*) { BeginMove(); };
    s->OnResetMoving = [this](TSizer*) { EndMove(); };
    s->MachTransparent = [this](TSizer*) { RefreshTransparency(); };
    s->OnSelectRequest = [this](TSizer* f) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        return SelectRequest(f, {p.x(), p.y()});
    };
    s->OnShiftClick = [this](TSizer* f) { UnselectElement(f->Element); };
    s->OnMouseMoveForward = [this](TSizer*, TPoint p) { showHint(p); };
    // The position is read before the element is handed to the frame.
    const QPoint at = e->pos();
    s->SetElement(e);
    // The frame is 12 pixels larger and shifted 6 up and to the left, so the element at (6,6)
    // inside it keeps its place on screen. An element at (100,50) sized 40x20 gives a frame at
    // (94,44) sized 52x32.
    s->setGeometry(at.x() - 6, at.y() - 6, e->width() + 12, e->height() + 12);
    e->move(6, 6);
    s->show();
    SelectionList.push_back(s);
    applySizeable();
    // A new frame would otherwise sit on top whatever its id, so the z-order is rebuilt from the
    // ids.
    RestoreZOrder();
    update();
}

void TDesign::Unselect(int index)
{
    // -1 drops every frame. Any other index outside the selection is ignored.
    if (index < -1 || index >= int(SelectionList.size()))
        return;
    // Works from a copy, because SelectionList shrinks inside the loop.
    std::vector<TSizer*> drop;
    if (index == -1)
        drop = SelectionList;
    else
        drop.push_back(SelectionList[size_t(index)]);
    for (TSizer* s : drop) {
        if (TFP_Element* e = s->Element) {
            // The inverse of the mapping in Select: the frame's position plus its 6-pixel margin.
            const QPoint p = s->pos() + QPoint(6, 6);
            e->setParent(this);
            e->move(p);
            e->show();
            s->Element = nullptr;
        }
        SelectionList.erase(std::find(SelectionList.begin(), SelectionList.end(), s));
        // A frame may be dropped from inside its own mouse handler (a click
        // that hands the selection to another element): free it later.
        s->hide();
        s->deleteLater();
    }
    applySizeable();
    // The z-order is rebuilt only when some frame was actually dropped.
    if (!drop.empty())
        RestoreZOrder();
    update();
}

// Does nothing when the element is not selected.
void TDesign::UnselectElement(TFP_Element* e)
{
    for (size_t i = 0; i < SelectionList.size(); ++i)
        if (SelectionList[i]->Element == e) {
            Unselect(int(i));
            return;
        }
}

// Searches from the end of the list, so the topmost element wins where elements overlap. A
// selected element is hit anywhere in its frame, margin included. The edges count as inside: x=10
// with width 20 is hit for p.x from 10 to 30.
int TDesign::ElementAt(TPoint p) const
{
    auto inside = [&](const QWidget* w) {
        return p.x >= w->x() && p.x <= w->x() + w->width() && p.y >= w->y() && p.y <= w->y() + w->height();
    };
    for (size_t i = ElementList.size(); i-- > 0;) {
        const TFP_Element* e = ElementList[i].get();
        if (const TSizer* s = SizerOf(e)) {
            if (inside(s))
                return int(i);
        } else if (onThisDesigner(e) && !e->isHidden() && inside(e)) {
            return int(i);
        }
    }
    return -1;
}

// A click on an element replaces the selection, or adds to it with Shift held. A click on empty
// space clears the selection unless Shift is held, and it always starts a rubber band whose two
// corners both sit at the point.
void TDesign::ClickAt(TPoint p, bool shift)
{
    downPoint_ = p;
    const int i = ElementAt(p);
    if (i >= 0) {
        if (!shift)
            Unselect(-1);
        Select(i);
        return;
    }
    if (!SelectionList.empty() && !shift) {
        Unselect(-1);
        update();
        RefreshTransparency();
    }
    banding_ = true;
    band_ = {p.x, p.y, p.x, p.y};
}

void TDesign::SelectInRect(TRect b)
{
    // Normalising the corners lets a band dragged up or to the left work the same way.
    if (b.left > b.right)
        std::swap(b.left, b.right);
    if (b.top > b.bottom)
        std::swap(b.top, b.bottom);
    // The hits are gathered first, because each Select calls RestoreZOrder, which re-sorts
    // ElementList. The overlap test is strict: an element at (50,20,70,30) is not hit by the band
    // (10,10,50,50), since 50 < 50 fails.
    std::vector<TFP_Element*> hit;
    for (auto& e : ElementList) {
        if (!onThisDesigner(e.get()) || e->isHidden())
            continue;
        const TRect r = RectOf(e.get());
        if (r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom)
            hit.push_back(e.get());
    }
    for (TFP_Element* e : hit)
        Select(IndexOfElement(e));
}

// Called from a frame's click. It returns false when nothing is under the point or the element
// there is already selected. Otherwise the sender's element gives up its selection to that
// element.
bool TDesign::SelectRequest(TSizer* sender, TPoint p)
{
    const int i = ElementAt(p);
    if (i < 0 || IsSelected(ElementList[size_t(i)].get()))
        return false;
    if (sender && sender->Element)
        UnselectElement(sender->Element);
    Select(i);
    return true;
}

// ---------------------------------------------------------------------------
// Moving and aligning

void TDesign::MoveSelection(int dx, int dy)
{
    // One limit holds for the whole selection, so the frames move together. Left and top are
    // clamped so that no element edge passes 0: a frame at x=2 with dx=-10 gets dx=-8, leaving the
    // frame at -6 and the element at 0. Running past the right or bottom edge cancels that axis
    // entirely.
    for (TSizer* s : SelectionList) {
        if (s->x() + dx < -6)
            dx = -s->x() - 6;
        if (s->y() + dy < -6)
            dy = -s->y() - 6;
        if (s->x() + s->width() + dx > width() + 6)
            dx = 0;
        if (s->y() + s->height() + dy > height() + 6)
            dy = 0;
    }
    if (dx != 0 || dy != 0) {
        TransparencyDue = true;
        const int g = PanelGlobals().GridStep;
        for (TSizer* s : SelectionList) {
            s->move(s->x() + dx, s->y() + dy);
            TFP_Element* e = s->Element;
            // Backgrounds are recaptured only for moves that are not exactly one grid step forward
            // on that axis. With a step of 8, dx=8 skips the capture, while dx=3 or dx=-8
            // recapture. The element is hidden while it is captured, so it does not appear in its
            // own background.
            if (e && e->GetBisteTransparent() && ((dx != 0 && dx != g) || (dy != 0 && dy != g))) {
                e->hide();
                s->repaint();
                e->CaptureBackground();
                e->show();
            }
        }
    }
    for (auto& e : ElementList)
        e->update();
}

void TDesign::BeginMove()
{
    // TransparencyDue starts false at each move, and only MoveSelection sets it.
    TransparencyDue = false;
    for (TSizer* s : SelectionList)
        s->update();
    PanelGlobals().NextElementPos = {32, 32};
}

void TDesign::EndMove()
{
    for (TSizer* s : SelectionList)
        s->update();
    // A full refresh is done only when the selection actually moved since BeginMove.
    if (TransparencyDue)
        RefreshTransparency();
}

void TDesign::KeyboardMove(int dx, int dy)
{
    if (SelectionList.empty())
        return;
    // The offset is set on the first frame, and MovedByKeyboard is raised only for the length of
    // this move; every selected frame moves.
    TSizer* s = SelectionList.front();
    s->SetOffset({dx, dy});
    s->MovedByKeyboard = true;
    MoveSelection(dx, dy);
    s->MovedByKeyboard = false;
}

// Modes 0 to 5 align, in turn, the left edge, right edge, top edge, bottom edge, horizontal centre
// and vertical centre. Any other mode is ignored.
void TDesign::AlignSelection(int mode)
{
    if (SelectionList.empty() || mode < 0 || mode > 5)
        return;
    // With one element, that edge or centre snaps to the grid. A grid step below 2 makes this do
    // nothing.
    if (SelectionList.size() == 1) {
        const int g = PanelGlobals().GridStep;
        if (g < 2)
            return;
        TFP_Element* e = SelectionList.front()->Element;
        // The element is unselected first, so that x() and y() are its designer coordinates.
        Unselect(-1);
        auto N = [](Extended v) { return int(RoundHalfEven(v)); };
        const Extended G = g;
        int left = e->x(), top = e->y();
        const int w = e->width(), h = e->height();
        switch (mode) {
        // Rounding is half to even: with g=10, left 25 gives 2.5, rounded to 2, so 20; left 35
        // gives 40.
        case 0: left = N(left / G) * g; break;
        // Right edge: left 12 with w 30 gives 42/10=4.2, rounded to 4, so 40-30=10.
        case 1: left = N((left + w) / G) * g - w; break;
        case 2: top = N(top / G) * g; break;
        case 3: top = N((top + h) / G) * g - h; break;
        // Centre: left 12 with w 30 gives 27/10=2.7, rounded to 3, so 30-15=15.
        case 4: left = N((left + w / 2.0L) / G) * g - N(w / 2.0L); break;
        case 5: top = N((top + h / 2.0L) / G) * g - N(h / 2.0L); break;
        }
        e->move(left, top);
        RefreshTransparency();
        Select(IndexOfElement(e));
        return;
    }
    // With several elements, the last one selected is the reference and stays where it is. Every
    // element ends up unselected.
    TFP_Element* ref = SelectionList.back()->Element;
    Unselect(int(SelectionList.size()) - 1);
    int value = 0;
    switch (mode) {
    case 0: value = ref->x(); break;
    case 1: value = ref->x() + ref->width(); break;
    case 2: value = ref->y(); break;
    case 3: value = ref->y() + ref->height(); break;
    // Centres use integer division: a reference at x 100 with width 41 gives 120, and an element
    // of width 20 then moves to x 110.
    case 4: value = ref->x() + ref->width() / 2; break;
    case 5: value = ref->y() + ref->height() / 2; break;
    }
    while (!SelectionList.empty()) {
        TFP_Element* e = SelectionList.front()->Element;
        Unselect(0);
        switch (mode) {
        case 0: e->move(value, e->y()); break;
        case 1: e->move(value - e->width(), e->y()); break;
        case 2: e->move(e->x(), value); break;
        case 3: e->move(e->x(), value - e->height()); break;
        case 4: e->move(value - e->width() / 2, e->y()); break;
        case 5: e->move(e->x(), value - e->height() / 2); break;
        }
    }
    RefreshTransparency();
}

void TDesign::BringSelectionToFront()
{
    if (SelectionList.empty())
        return;
    // Both partitions keep their relative order. The selected elements go to the end and their
    // frames are raised in that order. Renumbering then fixes the new order in ElementId.
    std::vector<std::unique_ptr<TFP_Element>> rest, moved;
    for (auto& e : ElementList)
        (IsSelected(e.get()) ? moved : rest).push_back(std::move(e));
    ElementList = std::move(rest);
    for (auto& e : moved) {
        if (TSizer* s = SizerOf(e.get()))
            s->raise();
        ElementList.push_back(std::move(e));
    }
    RenumberElements();
}

void TDesign::SendSelectionToBack()
{
    if (SelectionList.empty())
        return;
    std::vector<std::unique_ptr<TFP_Element>> rest, moved;
    for (auto& e : ElementList)
        (IsSelected(e.get()) ? moved : rest).push_back(std::move(e));
    // Frames are lowered from the last to the first, so the first selected ends lowest.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        if (TSizer* s = SizerOf(it->get()))
            s->lower();
    for (auto& e : rest)
        moved.push_back(std::move(e));
    ElementList = std::move(moved);
    RenumberElements();
}

// Every element is unselected, but only decorations are removed; any other element stays where it
// is.
void TDesign::DeleteSelection()
{
    // The hint may name an element that goes now.
    if (HintHandler())
        HintHandler()("", {0, 0});
    while (!SelectionList.empty()) {
        TFP_Element* e = SelectionList.front()->Element;
        Unselect(0);
        // An element of a component lives and dies with its component.
        if (e && IsDecoration(*e))
            RemoveElement(e);
    }
}

void TDesign::copyOntoRestOfSelection(TFP_Element& first)
{
    // Index 0 is the source and is skipped.
    for (size_t i = 1; i < SelectionList.size(); ++i) {
        TFP_Element* e = SelectionList[i]->Element;
        // Each keeps its own place in the drawing order.
        const int32_t id = e->ElementId;
        copyRecordInto(first, *e);
        e->ElementId = id;
        e->FitAspect();
        e->update();
    }
}

// Copies through a memory stream with WriteData and ReadData at kMemoryCopyVersion. Position is
// not part of the record, so the target stays in place.
void TDesign::copyRecordInto(TFP_Element& from, TFP_Element& to)
{
    TStream s;
    TWriter w(s);
    from.WriteData(w);
    s.seek(0);
    TReader r(s);
    to.ReadData(r, kMemoryCopyVersion);
}

void TDesign::DuplicateSelection()
{
    // Elements that are not decorations are only unselected. Each copy is created last in the list
    // and offset 4 pixels down and to the right of its source.
    while (!SelectionList.empty()) {
        TFP_Element* src = SelectionList.front()->Element;
        Unselect(0);
        if (!src || !IsDecoration(*src))
            continue;
        TFP_Element* copy = CreateElement(std::string(src->ClassName()));
        if (!copy)
            continue;
        copyRecordInto(*src, *copy);
        copy->move(src->x() + 4, src->y() + 4);
    }
    BringSelectionToFront();
    // Compacts the ids to 1..n in list order.
    RenumberElements();
}

void TDesign::EditSelection()
{
    // With nothing selected, the panel dialog handler runs if one is set.
    if (SelectionList.empty()) {
        if (PanelDialogHandler)
            PanelDialogHandler();
        return;
    }
    TFP_Element* first = SelectionList.front()->Element;
    first->FitAspect();
    first->update();
    // Only a dialog result of 1 with more than one element selected offers to copy the first
    // element's properties onto the rest. The selection is always cleared at the end.
    if (first->EditProperties() == 1 && SelectionList.size() > 1) {
        if (MessageBox(Translate("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"),
                       Translate("Eigenschaften"), MB_YESNO, MB_ICONQUESTION) == IDYES) {
            copyOntoRestOfSelection(*first);
        }
    }
    Unselect(-1);
}

void TDesign::EditSelectionFrame()
{
    // With nothing selected, the designer edits its own frame. With more than one selected,
    // nothing happens.
    if (SelectionList.empty()) {
        EditFrame();
        return;
    }
    if (SelectionList.size() != 1)
        return;
    TFP_Element* e = SelectionList.front()->Element;
    e->EditFrame();
    e->FitAspect();
    RefreshTransparency();
    e->update();
}

void TDesign::EditSelectionWeb()
{
    if (SelectionList.empty())
        return;
    TFP_Element* first = SelectionList.front()->Element;
    first->FitAspect();
    first->update();
    Default_Dlg().PropScrollbox->Clear();
    first->AddWebPage();
    if (first->ShowPropertyDialog() == 1) {
        // Makes room for the first element's position by moving every element at or above it up by
        // one. Published elements are then renumbered 1..n in that order. If the first is at 2 and
        // the others are published at 1, 2 and 3, they become 1, 3 and 4, and the compaction
        // yields 1, 2, 3, 4. The WebSort of unpublished elements is shifted but not compacted.
        for (auto& e : ElementList)
            if (e.get() != first && e->WebSort >= first->WebSort)
                ++e->WebSort;
        std::vector<TFP_Element*> pub;
        for (auto& e : ElementList)
            if (e->GetPublished())
                pub.push_back(e.get());
        std::stable_sort(pub.begin(), pub.end(), [](auto* a, auto* b) { return a->WebSort < b->WebSort; });
        int32_t n = 1;
        for (auto* e : pub)
            e->WebSort = n++;
        if (SelectionList.size() > 1 &&
            MessageBox(Translate("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"),
                       Translate("Eigenschaften"), MB_YESNO, MB_ICONQUESTION) == IDYES) {
            copyOntoRestOfSelection(*first);
        }
    }
    Unselect(-1);
}

// ---------------------------------------------------------------------------
// Panels

void TDesign::SetAktiveFrontplatte(int32_t n)
{
    // Nested designers take the number too, but they stop after that; only a designer whose parent
    // is none of a designer, a frame or the hidden panel moves elements.
    AktiveFrontplatte = n;
    for (auto& e : ElementList)
        if (auto* d = dynamic_cast<TDesign*>(e.get()))
            d->SetAktiveFrontplatte(n);
    QWidget* p = parentWidget();
    const bool nested = dynamic_cast<TDesign*>(p) || dynamic_cast<TSizer*>(p) ||
                        (p && p == PanelGlobals().HiddenPanel);
    if (nested)
        return;
    QWidget* hidden = PanelGlobals().HiddenPanel;
    // Keeps the element's position across the change of parent. A nested designer is shown only if
    // its own isVisible flag is set.
    auto moveTo = [](TFP_Element* e, QWidget* parent) {
        const QPoint at = e->pos();
        e->setParent(parent);
        e->move(at);
        // A nested designer keeps its own visibility (empty ones stay hidden).
        auto* d = dynamic_cast<TDesign*>(e);
        e->setVisible(!d || d->isVisible);
    };
    for (auto& e : ElementList) {
        // Elements of other panels go to the hidden panel, when one exists, and elements of this
        // panel come back. Each is unselected before it is moved, so that no frame still holds it.
        if (e->FrontplattenNR != n) {
            if (hidden && e->parentWidget() != hidden) {
                UnselectElement(e.get());
                moveTo(e.get(), hidden);
            }
        } else if (e->parentWidget() != this) {
            UnselectElement(e.get());
            moveTo(e.get(), this);
        }
    }
    RestoreZOrder();
}

// Passes the number on to every child, so a nested designer's contents follow it.
void TDesign::SetFrontplattenNR(int32_t n)
{
    TFP_Element::SetFrontplattenNR(n);
    for (auto& e : ElementList)
        e->SetFrontplattenNR(n);
}

// Only the numbers change here. Clearing the selection puts the elements back on the designer, and
// they move to their panel when SetAktiveFrontplatte next runs.
void TDesign::SetSelectionPanel(int32_t n)
{
    for (TSizer* s : SelectionList)
        if (s->Element)
            s->Element->SetFrontplattenNR(n);
    Unselect(-1);
}

std::string TDesign::GetPanelCaption() const
{
    const int count = PanelTabs ? PanelTabs->count() : 0;
    // The caption number is one past the tab count: with 2 tabs the next caption ends in 3, and
    // with no tab bar it ends in 1.
    return std::string(ByLanguage("Frontplatte ", "Front panel ", "Panneau de contrôle ")) + std::to_string(count + 1);
}

void TDesign::AddPanel()
{
    if (!PanelTabs)
        return;
    PanelTabs->addTab(QString::fromStdString(GetPanelCaption()));
    PanelTabs->setCurrentIndex(PanelTabs->count() - 1);
}

void TDesign::MoveToNewPanel()
{
    if (!PanelTabs)
        return;
    // The new panel's index is the tab count before AddPanel, which is the index the new tab gets.
    SetSelectionPanel(PanelTabs->count());
    AddPanel();
}

void TDesign::MoveToPanel(int index)
{
    if (!PanelTabs || index < 0 || index >= PanelTabs->count())
        return;
    SetSelectionPanel(index);
    // setCurrentIndex emits nothing when the index does not change, so the signal is emitted by
    // hand to let listeners act on the moved elements.
    if (PanelTabs->currentIndex() == index)
        emit PanelTabs->currentChanged(index);
    else
        PanelTabs->setCurrentIndex(index);
}

void TDesign::SetRoot(QTabBar* tabs)
{
    // The popup is rebuilt so that the panel entries appear or disappear.
    PanelTabs = tabs;
    UpdatePopup();
}

// ---------------------------------------------------------------------------
// Modes

void TDesign::SetisEditing(bool on)
{
    // Leaving edit mode first returns every selected element from its frame.
    if (!on)
        Unselect(-1);
    isEditing = on;
    for (auto& e : ElementList) {
        e->setEnabled(!on);
        e->userEdit = on;
    }
}

void TDesign::SetisVisible(bool on)
{
    isVisible = on;
    // A designer without a place yet must not open as a window of its own.
    if (parentWidget() || !on)
        setVisible(on);
    for (auto& e : ElementList)
        if (auto* d = dynamic_cast<TDesign*>(e.get()))
            d->SetisVisible(on && !d->HasOnlyDesigners());
}

void TDesign::SetPopupEnabled(bool on) { popupEnabled_ = on; }

namespace {

// What CaptureBackground would render for the element, taken from a picture
// of its parent drawn without it.
void CutBackground(TFP_Element& e, const QImage& parentPicture)
{
    // The capture takes the element's shown size and is filled with the panel colour, which
    // remains wherever the element reaches past the picture. An element at (-5,10) has its source
    // start at x=0, drawn 5 pixels into the capture.
    QImage& c = e.BackgroundCapture;
    c = QImage(e.ShownSize(), QImage::Format_RGB32);
    c.fill(TColorToQColor(PanelGlobals().PanelColor));
    const QRect source = e.geometry() & parentPicture.rect();
    if (source.isEmpty())
        return;
    QPainter p(&c);
    p.drawImage(source.topLeft() - e.geometry().topLeft(), parentPicture, source);
}

} // namespace

void TDesign::RefreshTransparency()
{
    // Clearing RefreshPending here stops mouseMoveEvent from running this again.
    RefreshPending = false;
    // Elements about to go (a half-read project among them) are not drawn.
    if (PanelGlobals().Clearing)
        return;
    if (HintHandler())
        HintHandler()("", {});
    // Transparent elements are hidden, through their frame if selected, so that none appears in
    // the background captured for another.
    std::vector<TFP_Element*> transparent;
    for (auto& e : ElementList)
        if (e->GetBisteTransparent()) {
            transparent.push_back(e.get());
            if (TSizer* s = SizerOf(e.get()))
                s->hide();
            else
                e->hide();
        }
    // With no transparent element here, only nested designers are refreshed.
    if (transparent.empty()) {
        for (auto& e : ElementList)
            if (auto* d = dynamic_cast<TDesign*>(e.get()))
                d->RefreshTransparency();
        return;
    }
    // An element sees the transparent ones shown before it. Those that
    // overlap none of them (a grid of lamps) cut their background from one
    // picture of the panel; the others render the panel each, in order. The
    // screen follows once, at the end.
    // Only their places are drawn, as the renders one by one would: drawing
    // lets elements that follow the panel's colour take it.
    std::vector<QRect> shown;
    // Any two transparent rectangles that intersect force the slower per-element capture path.
    bool overlapping = false;
    for (TFP_Element* e : transparent) {
        const QRect r = e->geometry();
        for (const QRect& o : shown)
            overlapping = overlapping || o.intersects(r);
        shown.push_back(r);
    }
    QImage picture;
    if (!overlapping) {
        QRegion places;
        for (const QRect& r : shown)
            places += r;
        picture = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        picture.fill(TColorToQColor(PanelGlobals().PanelColor));
        render(&picture, QPoint(), places, QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Runs in list order, so each CaptureBackground sees the transparent elements shown before it.
    // An unselected element is shown again only when it belongs to the active panel.
    for (auto& e : ElementList) {
        if (e->GetBisteTransparent()) {
            if (picture.isNull())
                e->CaptureBackground();
            else
                CutBackground(*e, picture);
            if (TSizer* s = SizerOf(e.get()))
                s->show();
            else if (e->FrontplattenNR == AktiveFrontplatte)
                e->show();
        } else if (auto* d = dynamic_cast<TDesign*>(e.get())) {
            d->RefreshTransparency();
        }
    }
    update();
}

// A step of 0 or a null widget gives no offset. The offset is -(x mod step), added up through
// nested designers and frames so that the grid lines match the outermost designer's. With step 8
// and x=13 it is -5; C++ remainder keeps the sign, so x=-3 gives +3.
TPoint TDesign::GridOffset(const QWidget* w)
{
    const int step = PanelGlobals().GridStep;
    if (step == 0 || !w)
        return {0, 0};
    TPoint o{-(w->x() % step), -(w->y() % step)};
    QWidget* p = w->parentWidget();
    if (dynamic_cast<TDesign*>(p) || dynamic_cast<TSizer*>(p)) {
        const TPoint po = GridOffset(p);
        o.x += po.x;
        o.y += po.y;
    }
    return o;
}

void TDesign::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const auto& g = PanelGlobals();
    QWidget* p = parentWidget();
    // Only a designer not nested in another designer or frame draws the grid, and never while the
    // program runs.
    if (dynamic_cast<TDesign*>(p) || dynamic_cast<TSizer*>(p))
        return;
    if (!g.GridShown || g.GridStep < 2 || Program().Running || Program().RunOnly)
        return;
    canvas.Pen.Color = g.GridColor;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    const TPoint o = GridOffset(this);
    // One line past width/step covers the shift by the offset: width 100 with step 8 draws lines
    // i=0..13.
    for (int i = 0; i <= width() / g.GridStep + 1; ++i) {
        canvas.MoveTo(i * g.GridStep + o.x, 0);
        canvas.LineTo(i * g.GridStep + o.x, height());
    }
    for (int i = 0; i <= height() / g.GridStep + 1; ++i) {
        canvas.MoveTo(0, i * g.GridStep + o.y);
        canvas.LineTo(width(), i * g.GridStep + o.y);
    }
}

// ---------------------------------------------------------------------------
// Popup menu

void TDesign::UpdatePopup()
{
    // Rebuilt from nothing each time, so enabled states and panel entries follow the current
    // selection and tabs.
    popup_->clear();
    auto add = [this](const std::string& text, std::function<void()> fn, bool enabled) {
        QAction* a = popup_->addAction(QString::fromStdString(text));
        QObject::connect(a, &QAction::triggered, this, [fn] { fn(); });
        a->setEnabled(enabled);
        return a;
    };
    const size_t n = SelectionList.size();
    // oneClass turns false when the classes differ or any element is a designer. allDecorations
    // needs at least one selected element, every one a decoration.
    bool oneClass = true;
    bool allDecorations = n > 0;
    for (TSizer* s : SelectionList) {
        if (!s->Element)
            continue;
        if (s->Element->ClassName() != SelectionList.front()->Element->ClassName() ||
            s->Element->ClassName() == "TDesign")
            oneClass = false;
        if (!IsDecoration(*s->Element))
            allDecorations = false;
    }
    add(ByLanguage("Eigenschaften...", "Properties...", "Propriétés..."), [this] { EditSelection(); }, n == 0 || oneClass);
    add(ByLanguage("Rahmen && Hintergrund...", "Frame && Background...", "Cadre && Fond..."),
        [this] { EditSelectionFrame(); }, n < 2);
    add("Web...", [this] { EditSelectionWeb(); },
        n == 1 && TFP_Element::CanBePublished(SelectionList.front()->Element));
    popup_->addSeparator();
    add(ByLanguage("Nach vorne holen", "To front", "Vers l´avant"), [this] { BringSelectionToFront(); }, n > 0);
    add(ByLanguage("Nach hinten setzen", "To back", "Vers l´arrière"), [this] { SendSelectionToBack(); }, n > 0);
    popup_->addSeparator();
    // cls is a string literal, so the pointer captured in the action stays valid.
    auto create = [this](const char* cls) {
        return [this, cls] {
            if (TFP_Element* e = CreateElement(cls))
                e->update();
        };
    };
    add(ByLanguage("Neuer Text", "Add label", "Ajouter texte"), create("TBeschriftung"), true);
    add(ByLanguage("Neue Fläche", "Add shape", "Ajouter forme"), create("TFlaeche"), true);
    add(ByLanguage("Neuer Rahmen", "Add frame", "Ajouter cadre"), create("TRahmen"), true);
    add(ByLanguage("Neue Bitmap", "Add bitmap", "Ajouter image"), create("TLogo"), true);
    add(ByLanguage("Neue Skale", "Add scale", "Ajouter échelle"), create("TSkale"), true);
    popup_->addSeparator();
    add(ByLanguage("Löschen", "Delete", "Effacer"), [this] { DeleteSelection(); }, allDecorations);
    popup_->addSeparator();
    add(ByLanguage("Duplizieren", "Duplicate", "Dupliquer"), [this] { DuplicateSelection(); }, allDecorations);
    if (PanelTabs) {
        popup_->addSeparator();
        const char* addText = ByLanguage("Neue Frontplatte hinzufügen", "Add new front panel",
                                 "Ajouter nouveau panneau de contrôle");
        add(addText, [this] { AddPanel(); }, true)->setObjectName("NEUEFP");
        QMenu* sub = popup_->addMenu(QString::fromStdString(
            ByLanguage("Auf andere Frontplatte setzen...", "Move to front panel...", "Déplacer vers panneau de contrôle...")));
        sub->setObjectName("FPLSUB");
        sub->setEnabled(n > 0);
        QAction* a = sub->addAction(QString::fromStdString(addText));
        QObject::connect(a, &QAction::triggered, this, [this] { MoveToNewPanel(); });
        sub->addSeparator();
        // Each tab index is captured by value in its own action.
        for (int i = 0; i < PanelTabs->count(); ++i) {
            QAction* t = sub->addAction(PanelTabs->tabText(i));
            QObject::connect(t, &QAction::triggered, this, [this, i] { MoveToPanel(i); });
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse

void TDesign::showHint(TPoint p)
{
    if (!HintHandler())
        return;
    // The handler gets window coordinates.
    const QPoint win = mapTo(window(), QPoint(p.x, p.y));
    bool framesBusy = false;
    for (TSizer* s : SelectionList)
        if (s->Moving() || s->ResizeHandle() != 0)
            framesBusy = true;
    const int i = ElementAt(p);
    if (framesBusy || i < 0) {
        HintHandler()("", {win.x(), win.y()});
        return;
    }
    TFP_Element* e = ElementList[size_t(i)].get();
    if (IsDecoration(*e)) {
        HintHandler()("", {win.x(), win.y()});
        return;
    }
    // Hint and name are joined by a space, and the name is left out when the element is hidden. A
    // lone " " means both are empty, and the hint is cleared instead.
    const std::string text = e->Hint + " " + (e->isHidden() ? std::string() : e->ElementName);
    if (text.empty() || text == " ")
        HintHandler()("", {win.x(), win.y()});
    else
        HintHandler()(text, {win.x(), win.y()});
}

void TDesign::mousePressEvent(QMouseEvent* e)
{
    // Outside edit mode, or for any button other than the left one, the base handler takes the
    // event.
    if (!isEditing || e->button() != Qt::LeftButton) {
        TFP_Element::mousePressEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    ClickAt({p.x(), p.y()}, e->modifiers() & Qt::ShiftModifier);
    if (banding_) {
        // The rubber band is created once and reused for later bands.
        if (!rubber_)
            rubber_ = new QRubberBand(QRubberBand::Rectangle, this);
        rubber_->setGeometry(QRect(p, QSize(0, 0)));
        rubber_->show();
    }
}

void TDesign::mouseMoveEvent(QMouseEvent* e)
{
    // A pending transparency refresh runs on the next mouse move, even outside edit mode.
    if (RefreshPending)
        RefreshTransparency();
    if (!isEditing)
        return;
    const QPoint p = e->position().toPoint();
    if ((e->buttons() & Qt::LeftButton) && banding_) {
        // The band corner is kept between 2 and width-4: with width 200, x stays within 2..196.
        const int x = std::clamp(p.x(), 2, width() - 4);
        const int y = std::clamp(p.y(), 2, height() - 4);
        band_.right = x;
        band_.bottom = y;
        if (rubber_)
            rubber_->setGeometry(QRect(QPoint(band_.left, band_.top), QPoint(x, y)).normalized());
        return;
    }
    showHint({p.x(), p.y()});
}

void TDesign::mouseReleaseEvent(QMouseEvent* e)
{
    // A right-button release leaves any band running.
    if (e->button() == Qt::RightButton)
        return;
    if (banding_) {
        banding_ = false;
        if (rubber_)
            rubber_->hide();
        SelectInRect(band_);
    }
    if (g_repaintAtMouseUp) {
        g_repaintAtMouseUp = false;
        update();
    }
}

void TDesign::contextMenuEvent(QContextMenuEvent* e)
{
    if (!isEditing || !popupEnabled_)
        return;
    // The popup is rebuilt here as well, so it matches the selection at the moment of the click.
    UpdatePopup();
    popup_->popup(e->globalPos());
}

// ---------------------------------------------------------------------------
// Forwarded operations

std::string TDesign::nestedPrefix(const std::string& prefix) const
{
    // An unnamed designer passes the prefix through unchanged; otherwise "Main" with name "Box"
    // gives "Main.Box".
    return ElementName.empty() ? prefix : prefix + "." + ElementName;
}

void TDesign::ApplyDefaultState()
{
    for (auto& e : ElementList)
        e->ApplyDefaultState();
}

void TDesign::SaveState(TIniFile& ini, const std::string& prefix)
{
    const std::string p = nestedPrefix(prefix);
    // Elements are visited from the last to the first.
    for (size_t i = ElementList.size(); i-- > 0;)
        ElementList[i]->SaveState(ini, p);
}

bool TDesign::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string p = nestedPrefix(prefix);
    bool ok = true;
    // The call comes before && ok, so every element is still loaded after one of them fails, and
    // the result is false if any failed.
    for (size_t i = ElementList.size(); i-- > 0;)
        ok = ElementList[i]->LoadState(ini, p, checkOnly) && ok;
    return ok;
}

bool TDesign::IsNamed(const std::string& prefix, const std::string& target)
{
    // FullName is kept for this designer. Every element is asked, even after a match, and the
    // result is true if any matched.
    FullName = nestedPrefix(prefix);
    bool any = false;
    for (auto& e : ElementList)
        any = e->IsNamed(FullName, target) || any;
    return any;
}

void TDesign::HotkeyDown(uint16_t key, uint8_t shift)
{
    // The topmost element gets the key first.
    for (size_t i = ElementList.size(); i-- > 0;)
        ElementList[i]->HotkeyDown(key, shift);
}

void TDesign::HotkeyUp(uint16_t key, uint8_t shift)
{
    for (size_t i = ElementList.size(); i-- > 0;)
        ElementList[i]->HotkeyUp(key, shift);
}

} // namespace vk
