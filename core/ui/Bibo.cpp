/*
 * Implements the component palette widget: loading a library into Parts, laying the parts out in
 * one column, painting them, and turning presses into one-object pick streams. LoadLibrary opens
 * the file and hands it to LoadLibraryStream. That reads the parts through readParts, moves legacy
 * hardware last, then ArrangeParts sets each part's position, PartBottoms and the widget height.
 * paintEvent runs ArrangeParts again with PaintingSuppressed set, so layout never resizes from
 * inside painting, and PressAt hit-tests against the PartBottoms of the last layout. A left press
 * that picks fills DragStream only while the pick callbacks run, then holds the mouse to forward
 * moves and the release.
 */
#include "core/ui/Bibo.h"

#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Gradient_Fill.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/Schaltung.h"
#include "core/BT_Textlabel.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/Paths.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <exception>

namespace vk {

namespace {

// 254 palette units are round(zoom * 16) pixels: 80 at the usual zoom of 5.
constexpr int kWindowExt = 254;

constexpr TColor kBackground = 0xFFFAFA;   // a bluish white
constexpr TColor kGrey = 0x808080;
constexpr TColor kDisabled = 0xC0C0C0;

// Layout of one entry, palette units.
constexpr int32_t kTopMargin = 20;          // picture mode
constexpr int32_t kTextEntry = 99;
constexpr int32_t kBelowSymbol = 75;
constexpr int32_t kGap = 45;
constexpr int32_t kBox = 45;                // "?" and "i" boxes

// Isotropic mapping with both origins at 0,0, so palette 0,0 is the widget's top-left and both
// axes scale alike; conversions and painting all use it, so they agree.
void SetMapping(TCanvas& c, double zoom)
{
    const int ext = int(std::lround(zoom * 16));
    c.SetMapMode(MM_ISOTROPIC);
    c.SetWindowExt(kWindowExt, kWindowExt);
    c.SetViewportExt(ext, ext);
    c.SetWindowOrg(0, 0);
    c.SetViewportOrg(0, 0);
}

// Sets LibraryLoadMode for the life of the guard and clears it however the
// read ends: left set, every later project load would drop the labels.
struct LibraryReadGuard {
    LibraryReadGuard() { Program().LibraryLoadMode = true; }
    ~LibraryReadGuard() { Program().LibraryLoadMode = false; }
    LibraryReadGuard(const LibraryReadGuard&) = delete;
    LibraryReadGuard& operator=(const LibraryReadGuard&) = delete;
};

} // namespace

TBibo::TBibo(QWidget* parent) : QWidget(parent)
{
    setObjectName("Bibo");
    resize(40, height());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TBibo::~TBibo() = default;

int32_t TBibo::UnitsToPixels(int32_t units) const
{
    // A canvas with no painter, used only for its mapping arithmetic; converting along y gives a
    // plain length, e.g. 99 units at zoom 5 come to about 31 pixels.
    TCanvas c(nullptr);
    SetMapping(c, Zoom);
    return c.LPtoDP(TPoint{0, units}).y;
}

TPoint TBibo::PixelsToUnits(TPoint px) const
{
    TCanvas c(nullptr);
    SetMapping(c, Zoom);
    return c.DPtoLP(px);
}

int32_t TBibo::widthInUnits() const
{
    // The pixel width through the same mapping, so layout centres parts on the width that painting
    // uses.
    return PixelsToUnits(TPoint{width(), 0}).x;
}

TPaletteHardwareKind TBibo::hardwareKind(const TBauteil& part) const
{
    if (!part.IsHardware())
        return TPaletteHardwareKind::None;
    return part.IsLegacyHardware() ? TPaletteHardwareKind::Legacy : TPaletteHardwareKind::Hardware;
}

std::string TBibo::PartCaption(const TBauteil& part)
{
    std::string name;
    if (auto* c = dynamic_cast<const TIOBauteil*>(&part))
        name = c->GetDefaultName();
    else if (auto* t = dynamic_cast<const TText*>(&part))
        name = t->Text;   // a text label has no default name: it shows itself
    // Only the first carriage return becomes a blank; any later one stays.
    if (auto cr = name.find('\r'); cr != std::string::npos)
        name[cr] = ' ';
    return name;
}

// ---- reading ----

void TBibo::LoadLibrary(const std::string& fileName)
{
    // The name is set and the old parts are cleared before opening, so a file that cannot be
    // opened leaves an empty palette that still carries its name.
    LibraryFile = fileName;
    Parts.clear();
    PartBottoms.clear();
    PickedMacro = nullptr;
    TStream s;
    try {
        s = TStream::fromFile(ToLocalPath(fileName));
    } catch (...) {
        // Lays out the empty list so PartBottoms and the height are reset before the open error
        // reaches the caller.
        ArrangeParts();
        if (!PaintingSuppressed)
            update();
        throw;
    }
    LoadLibraryStream(s);
}

void TBibo::LoadLibraryStream(TStream& s)
{
    Parts.clear();
    PartBottoms.clear();
    PickedMacro = nullptr;
    // Taken before reading, so ArrangeParts centres on the current width.
    WidthUnits = widthInUnits();
    LayoutY = TextMode ? 0 : kTopMargin;
    // The parts read before a fault stay: they are whole, and the palette
    // shows what it could read.
    std::exception_ptr error;
    // Catching and keeping the exception lets the partial list be sorted, laid out and repainted
    // before the same exception is rethrown.
    try {
        readParts(s);
    } catch (...) {
        error = std::current_exception();
    }
    moveLegacyPartsToEnd();
    ArrangeParts();
    if (!PaintingSuppressed)
        update();
    if (error)
        std::rethrow_exception(error);
}

void TBibo::readParts(TStream& s)
{
    // A stream of zero or one byte is an empty library: no header is read and no error is raised.
    if (s.size() <= 1)
        return;
    s.seek(0);
    TReader r(s);
    LibraryReadGuard guard;
    if (OnReadHeader)
        OnReadHeader(s, r);
    else
        FileVersion = ReadProjectHeader(r);
    // The count's own offset, so a range error points at it.
    size_t at = s.position();
    const int32_t n = r.ReadInteger();
    // Every part takes at least its class name's tag and length.
    if (n < 0 || size_t(n) > s.remaining() / 2)
        r.fail("part count " + std::to_string(n) + " out of range", at);
    for (int32_t i = 0; i < n; ++i) {
        at = s.position();
        const std::string name = r.ReadString();
        std::unique_ptr<TBauteil> part;
        try {
            part = CreateObjectByName(name);
        } catch (const EClassNotFound& e) {
            // An unknown class becomes a StreamError at the offset of its name, so callers meet
            // one exception type that carries a position.
            throw StreamError(e.what(), at);
        }
        part->Palette = PaletteHandle;
        r.setContext(name);
        part->LoadFromStream(r, FileVersion);
        r.setContext({});
        // A part is pushed only once it has loaded in full; one that throws is freed by its
        // unique_ptr, so Parts holds whole parts only.
        Parts.push_back(std::move(part));
    }
}

void TBibo::moveLegacyPartsToEnd()
{
    // From the last index down: the older device models end up last, in the
    // reverse of their order in the file.
    for (int i = int(Parts.size()) - 1; i >= 0; --i) {
        // Erasing at i shifts only entries already visited or moved, so each original part is
        // checked once. Example: [L0, A, L2] becomes [L0, A, L2] at i=2, then [A, L2, L0] at i=0.
        if (hardwareKind(*Parts[size_t(i)]) != TPaletteHardwareKind::Legacy)
            continue;
        auto part = std::move(Parts[size_t(i)]);
        Parts.erase(Parts.begin() + i);
        Parts.push_back(std::move(part));
    }
}

// ---- layout ----

void TBibo::ArrangeParts()
{
    PartBottoms.clear();
    LayoutY = TextMode ? 0 : kTopMargin;
    for (auto& part : Parts) {
        const TRect b = part->GetBounds();
        auto* c = dynamic_cast<TIOBauteil*>(part.get());
        // Each symbol is centred by its own bounds plus a fixed offset, and a part with both
        // inputs and outputs sits further right.
        int32_t x = WidthUnits / 2 - (b.right - b.left) / 2 + 20;
        if (c && c->InputCount > 0 && c->OutputCount > 0)
            x += 30;
        part->X = x;
        part->Y = LayoutY;
        if (c)
            c->UpdateLayout();
        if (TextMode) {
            // PartBottoms[i] is where entry i ends. Example in picture mode: a first symbol 100
            // high starting at 20 ends at 195, and the next starts at 240. The gap lies past the
            // bottom, so PartIndexAt gives a point in it to the next entry.
            LayoutY += kTextEntry;
            PartBottoms.push_back(LayoutY);
        } else {
            LayoutY += (b.bottom - b.top) + kBelowSymbol;
            PartBottoms.push_back(LayoutY);
            LayoutY += kGap;
        }
        // No open-pin marks on the palette.
        if (c) {
            for (auto& p : c->Inputs)
                p->Connected = true;
            for (auto& p : c->Outputs)
                p->Connected = true;
        }
    }
    updateHeight();
}

void TBibo::updateHeight()
{
    // Skipped while painting suppresses it, which lets paintEvent lay out again without resizing.
    if (PaintingSuppressed)
        return;
    int h = UnitsToPixels(LayoutY);
    // A short list still fills the scroll box, so the background reaches down.
    if (QWidget* p = parentWidget(); p && h < p->height())
        h = p->height();
    // Resizing only on a change keeps resizeEvent, which calls back here, from looping.
    if (h != height())
        resize(width(), h);
}

void TBibo::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    updateHeight();
}

int TBibo::PartIndexAt(int32_t paletteY) const
{
    // The bottoms rise with i, so the first bottom above y wins, and a y equal to a bottom belongs
    // to the next entry; the loop is bounded by both sizes.
    for (size_t i = 0; i < PartBottoms.size() && i < Parts.size(); ++i)
        if (PartBottoms[i] > paletteY)
            return int(i);
    return -1;
}

// ---- painting ----

void TBibo::paintEvent(QPaintEvent*)
{
    if (PaintingSuppressed)
        return;
    QPainter painter(this);
    const TRect all{0, 0, width(), height()};
    if (isEnabled())
        GradientRect(painter, all, kBackground, true, true, ScaleColor(kBackground, 0.91));
    else
        painter.fillRect(rect(), ToQColor(kDisabled));

    TCanvas c(&painter);
    SetMapping(c, Zoom);
    WidthUnits = widthInUnits();
    // Lay out again: the width may have changed since the last layout.
    // The heights do not depend on the width, so no resizing from in here.
    PaintingSuppressed = true;
    ArrangeParts();
    PaintingSuppressed = false;

    // y is recomputed for each part: in text mode 95 plus the 4 below makes 99 per entry, as
    // ArrangeParts counts; in picture mode it starts from the symbol's own bottom plus
    // kBelowSymbol.
    int32_t y = TextMode ? 0 : kTopMargin;
    for (auto& part : Parts) {
        TColor nameColour = clBlack;
        if (TextMode) {
            y += 95;
        } else {
            part->Paint(c);
            const TRect b = part->GetBounds();
            y = b.bottom + part->Y - b.top + kBelowSymbol;
            nameColour = kGrey;
        }
        const TPaletteHardwareKind kind = hardwareKind(*part);
        // A hardware part's name colour overrides the mode's: legacy grey, other hardware black.
        if (kind != TPaletteHardwareKind::None)
            nameColour = kind == TPaletteHardwareKind::Legacy ? kGrey : clBlack;

        c.Pen = TPen{kGrey, 3, psSolid};
        c.MoveTo(0, y + 4);
        c.LineTo(WidthUnits, y + 4);
        y += 4;

        c.Font = TFont{};
        c.Font.Name = "ARIAL";
        c.Font.Height = 44;
        c.Font.Style = 0;
        c.Font.Color = nameColour;
        c.Brush.Style = bsClear;
        std::string name;
        // A component shows its default name with any carriage return kept, so the split below can
        // draw two lines; other parts go through PartCaption.
        if (auto* io = dynamic_cast<TIOBauteil*>(part.get()))
            name = io->GetDefaultName();
        else
            name = PartCaption(*part);
        auto centred = [&](const std::string& text, int32_t ty) {
            c.TextOut((WidthUnits - c.TextWidth(text) - 40) / 2, ty, text);
        };
        if (auto cr = name.find('\r'); cr == std::string::npos) {
            centred(name, y - 70);
        } else {
            centred(name.substr(0, cr), y - 85);
            centred(name.substr(cr + 1), y - 50);
        }

        c.Pen = TPen{kGrey, 1, psSolid};
        c.Brush.Style = bsClear;
        c.Font.Style = fsBold | fsItalic;
        c.Font.Color = kGrey;
        c.Rectangle(0, y - kBox, kBox, y);
        c.TextOut(14, y - kBox, "?");
        // Only Hardware, not Legacy, gets the "i" box, stacked on top of the "?" box.
        if (kind == TPaletteHardwareKind::Hardware) {
            c.Rectangle(0, y - 2 * kBox, kBox, y - kBox);
            c.TextOut(20, y - 2 * kBox, "i");
        }
    }
}

// ---- picking ----

void TBibo::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // dragging_ is set only by a left press that picked a part.
    dragging_ = PressAt(PixelsToUnits(TPoint{p.x(), p.y()}), e->button()) && e->button() == Qt::LeftButton;
}

void TBibo::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_ && OnDragMove)
        OnDragMove(*this, e->globalPosition().toPoint());
}

void TBibo::mouseReleaseEvent(QMouseEvent* e)
{
    // A release without a pick, or of another button, is ignored, so only the left button ends the
    // drag.
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    if (OnDragEnd)
        OnDragEnd(*this, e->globalPosition().toPoint());
}

void TBibo::WritePickStream(TBauteil& part, TStream& s)
{
    // Emptied first, so the stream holds this pick alone.
    s.clear();
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteString(part.ClassName());
    const int32_t x = part.X, y = part.Y;
    // Zeroed so the stream holds the part at 0,0 wherever the palette placed it, and restored on
    // success or failure so the layout stays as it was.
    part.X = 0;
    part.Y = 0;
    try {
        part.SaveToStream(w);
    } catch (...) {
        part.X = x;
        part.Y = y;
        throw;
    }
    part.X = x;
    part.Y = y;
    // Components are followed by their panel-element flag; a palette part has none.
    if (dynamic_cast<TIOBauteil*>(&part))
        w.WriteBoolean(false);
    // Rewound so a reader starts at the count.
    s.seek(0);
}

bool TBibo::PressAt(TPoint pt, Qt::MouseButton button)
{
    // A press anywhere forgets the last macro picked, so the palette menu
    // opened over an empty place offers no macro to delete.
    PickedMacro = nullptr;
    const int i = PartIndexAt(pt.y);
    if (i < 0)
        return false;
    TBauteil& part = *Parts[size_t(i)];
    const int32_t bottom = PartBottoms[size_t(i)];
    // The boxes use x 0 to 44 and 45-unit bands counted up from the entry's bottom: the lowest is
    // help, the next info. Example: with bottom 195, y 160 is help and y 120 is info.
    const bool inColumn = pt.x >= 0 && pt.x < kBox;
    const bool inHelp = inColumn && pt.y >= bottom - kBox && pt.y < bottom;
    const bool inInfo = inColumn && pt.y >= bottom - 2 * kBox && pt.y < bottom - kBox;
    const TPaletteHardwareKind kind = hardwareKind(part);
    auto* macro = dynamic_cast<TMakro*>(&part);

    if (button != Qt::LeftButton) {
        // Only remembers a macro part for the palette menu.
        if (macro && !inHelp && !(inInfo && kind != TPaletteHardwareKind::None))
            PickedMacro = macro;
        return false;
    }
    if (inHelp) {
        DlgShowHelp(part.HelpContext);
        return false;
    }
    // A legacy part's info band takes the press but shows nothing, so it neither picks nor opens
    // links.
    if (inInfo && kind != TPaletteHardwareKind::None) {
        if (kind == TPaletteHardwareKind::Hardware)
            part.ShowVendorLinks();
        return false;
    }

    // The guard resets DragStream when PressAt returns or throws, so OnPartPicked, and any
    // PastePickedPart it calls, must use the stream before returning.
    DragStream = std::make_unique<TStream>();
    struct FreeStream {
        TBibo& b;
        ~FreeStream() { b.DragStream.reset(); }
    } freeStream{*this};
    WritePickStream(part, *DragStream);
    // A picked macro stays in PickedMacro afterwards; for other parts it stays null, as cleared at
    // the start.
    if (macro) {
        PickedMacro = macro;
        if (OnMacroPicked)
            OnMacroPicked(*this);
    } else if (OnPartPicked) {
        OnPartPicked(*this);
    }
    return true;
}

void PastePickedPart(TBibo& bibo, TPlatine& sheet)
{
    if (!bibo.DragStream || sheet.ToolMode == 3)
        return;
    // Cleared here only when pasting throws; after a successful paste the flag is left for the
    // sheet.
    sheet.FromPalette = true;
    try {
        sheet.PasteStream(*bibo.DragStream, kCurrentVersion);
    } catch (...) {
        sheet.FromPalette = false;
        throw;
    }
}

// ---- library files ----

std::string LibraryFolder()
{
    return ProgramFolder() + "Library/";
}

void WriteLibraryFile(const std::string& path, const std::vector<std::string>& classNames)
{
    // Every object is made before anything is written, so an unknown class throws with no file
    // touched.
    std::vector<std::unique_ptr<TBauteil>> parts;
    for (const auto& name : classNames)
        parts.push_back(CreateObjectByName(name));
    TStream s(true);
    TWriter w(s);
    WriteProjectHeader(w);
    w.WriteInteger(int32_t(parts.size()));
    for (auto& part : parts) {
        // Each part is saved at 0,0, and the objects are dropped when the function returns.
        part->X = 0;
        part->Y = 0;
        w.WriteString(part->ClassName());
        part->SaveToStream(w);
    }
    s.saveToFile(ToLocalPath(path));
}

namespace {

const std::vector<std::string>& GateParts()
{
    static const std::vector<std::string> v{"TBTInverter", "TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor"};
    return v;
}

const std::vector<std::string>& MiscParts()
{
    static const std::vector<std::string> v{"TBTJump", "TText", "TBTPin"};
    return v;
}

} // namespace

void WriteStandardLibrary(const std::string& path)
{
    // Gates first, then the labels and the macro pin, all in one file.
    std::vector<std::string> all = GateParts();
    all.insert(all.end(), MiscParts().begin(), MiscParts().end());
    WriteLibraryFile(path, all);
}

int InstallStandardLibraries(const std::string& folder, bool overwrite)
{
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    // An existing folder is used as it is; otherwise it and any missing parents are created.
    if (!DirectoryExists(dir) && !ForceDirectories(dir))
        throw std::runtime_error("cannot create the library folder " + dir);
    int written = 0;
    auto install = [&](const char* file, const std::vector<std::string>& parts) {
        const std::string path = dir + file;
        // Without overwrite, a file found under any letter case counts as present and is skipped,
        // so a return of 0 means both files were already there.
        if (!overwrite && !FindFileNoCase(dir, file).empty())
            return;
        // If a write throws, the count is lost with the exception, and "gatter.bib" may already
        // have been written.
        WriteLibraryFile(path, parts);
        ++written;
    };
    install("gatter.bib", GateParts());
    install("diverses.bib", MiscParts());
    return written;
}

} // namespace vk
