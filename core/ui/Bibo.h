#pragma once
// The component palette: the parts of one component-library file (".bib"),
// one under the other, drawn with their symbol and name or as names only.
// Pressing a part builds a one-object stream of it and hands it to the main
// window, which pastes it onto the sheet; the "?" box beside a part opens its
// help, the "i" box of a hardware part its vendor information.
#include "core/Bauteil.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

// Whether a part is a hardware component, and whether its interface is one of
// the older device models (listed last, greyed, without info box).
enum class TPaletteHardwareKind { None, Hardware, Legacy };

class TMakro;
class TPlatine;
class TReader;
class TStream;

class TBibo : public QWidget {
public:
    explicit TBibo(QWidget* parent = nullptr);
    ~TBibo() override;

    // Reads a library file, replacing every part, and lays the parts out.
    // A file that cannot be opened throws std::runtime_error; a damaged one
    // throws StreamError after keeping the parts read before the fault.
    void LoadLibrary(const std::string& fileName);
    // The same from a stream holding a library file's bytes.
    void LoadLibraryStream(TStream& s);
    // Lays the parts out again (after switching text mode) and sets the height.
    void ArrangeParts();
    // The part's default name with its first carriage return made a blank.
    static std::string PartCaption(const TBauteil& part);
    // The first part whose entry ends below palette y, or -1.
    int PartIndexAt(int32_t paletteY) const;

    // What a press at a palette point does; the mouse handler converts the
    // pixel position and calls it. True when a part was picked.
    bool PressAt(TPoint palettePoint, Qt::MouseButton button);
    // The one-object stream of a part: count 1, class name, data at 0,0 and,
    // for a component, false for "no panel element".
    static void WritePickStream(TBauteil& part, TStream& s);

    // Palette units <-> control pixels under the palette's mapping.
    int32_t UnitsToPixels(int32_t units) const;
    TPoint PixelsToUnits(TPoint px) const;

    double Zoom = 5.0;
    std::vector<std::unique_ptr<TBauteil>> Parts;
    std::vector<int32_t> PartBottoms;
    int32_t LayoutY = 0;
    int32_t WidthUnits = 40;
    std::string LibraryFile;
    int FileVersion = 46;
    bool TextMode = false;
    bool PaintingSuppressed = false;
    const void* PaletteHandle = nullptr;
    // The stream of the part being picked; set only while a callback runs.
    std::unique_ptr<TStream> DragStream;
    TMakro* PickedMacro = nullptr;

    std::function<void(TBibo&)> OnPartPicked;
    std::function<void(TBibo&)> OnMacroPicked;
    // Reads the library file's header and sets FileVersion. Empty: the
    // palette reads the 5-byte header itself.
    std::function<void(TStream&, TReader&)> OnReadHeader;
    // After a left-button pick the palette keeps the mouse until the button
    // is released: the moves and the release (global screen positions) go
    // here, so the sheet view can let the new part follow and drop it.
    std::function<void(TBibo&, QPoint globalPos)> OnDragMove;
    std::function<void(TBibo&, QPoint globalPos)> OnDragEnd;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void readParts(TStream& s);
    void moveLegacyPartsToEnd();
    void updateHeight();
    TPaletteHardwareKind hardwareKind(const TBauteil& part) const;
    int32_t widthInUnits() const;
    bool dragging_ = false;   // a left-button pick holds the mouse
};

// The main window's answer to a picked part: the sheet pastes the palette's
// stream as a palette drop, so the new part hangs at the mouse until placed.
// Does nothing without a stream or while the sheet is already placing.
void PastePickedPart(TBibo& bibo, TPlatine& sheet);

// ---- library files ----

// The folder of the palette's library files: "Library/" in the program folder.
std::string LibraryFolder();
// Writes a library file of new objects of the named classes, each at 0,0,
// through a temporary file beside it. Throws EClassNotFound for a class the
// registry does not know, std::runtime_error when the file cannot be written.
void WriteLibraryFile(const std::string& path, const std::vector<std::string>& classNames);
// One library of every part this build has: the six gates, the jump label,
// the text label and the macro pin.
void WriteStandardLibrary(const std::string& path);
// The standard parts split as the palette categories expect them: the gates
// in "gatter.bib", labels and macro pin in "diverses.bib". Writes only the
// files that are missing (all of them with overwrite); returns the number written.
int InstallStandardLibraries(const std::string& folder, bool overwrite = false);

} // namespace vk
