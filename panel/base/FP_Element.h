#pragma once
// Base of every operating and display element of a front panel, of the free
// decorations and of the designer: the versioned element record that every
// subclass writes before its own data, frame and background with
// transparency, hotkeys, retained-state hooks, the "Web" page of the
// property dialog and the HTML and JPEG snapshot for the web link.
#include "platform/Types.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace vk {

class TCanvas;
class TDesign;
class THotkey;
class TIniFile;
class TIOBauteil;
class TReader;
class TWriter;

using TStringList = std::vector<std::string>;

// Declares the class name an element is created and stored by.
#define VK_ELEMENT(Name)                                                         \
public:                                                                          \
    static constexpr std::string_view StaticClassName() { return #Name; }        \
    std::string_view ClassName() const override { return #Name; }               \
private:

// Bevel kinds of BevelInner and BevelOuter.
enum TBevelCut : int32_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };

class TFP_Element : public QWidget {
public:
    explicit TFP_Element(QWidget* parent = nullptr);
    ~TFP_Element() override;

    static constexpr std::string_view StaticClassName() { return "TFP_Element"; }
    virtual std::string_view ClassName() const { return "TFP_Element"; }
    // Second construction phase, run by the factory after the constructor.
    virtual void AfterConstruction() {}

    // ---- the virtual operations, in the order subclasses meet them ----
    // Element record; subclasses call these first, then their own fields.
    virtual void WriteData(TWriter& w) const;
    virtual void ReadData(TReader& r, int version);
    // Fills the shared property dialog, shows it, applies; 1 = OK.
    virtual int EditProperties() { return 0; }
    virtual void AddWebPage();
    virtual int ShowPropertyDialog();
    virtual void EditFrame();
    virtual void CaptureBackground();
    // The part of the element inside its parent's area (from its top left).
    QSize ShownSize() const;
    virtual void SetBisteTransparent(bool on);
    virtual bool GetBisteTransparent() const { return transparent_; }
    virtual void ApplyDefaultState() {}
    virtual bool GetBisteHSkalierbar() const { return true; }
    virtual bool GetBisteVSkalierbar() const { return true; }
    virtual void SetFrontplattenNR(int32_t n) { FrontplattenNR = n; }
    virtual void SaveState(TIniFile& ini, const std::string& prefix) {}
    // checkOnly: only report whether the element's keys are present.
    virtual bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) { return true; }
    virtual bool IsNamed(const std::string& prefix, const std::string& target);
    // Width : height of the inner area that resizing keeps; 0 = free.
    virtual double AspectRatio() const { return 0; }
    virtual void SetHintergrundFarbe(TColor c);
    virtual void HotkeyDown(uint16_t key, uint8_t shift);
    virtual void HotkeyUp(uint16_t key, uint8_t shift);
    virtual void WebPage(TStringList& lines);
    virtual void WebPageSnapshot(TStringList& lines);
    virtual void WebBody(TStringList& lines);
    virtual void WebTitle(TStringList& lines);
    virtual void WebExtras(TStringList& lines) {}
    virtual void WebAction(int code);
    virtual void WebSubmit(const std::string& value) {}
    // The files (paths as stored) a stand-alone program needs beside it.
    virtual void StandAloneFiles(std::vector<std::string>& files) const {}
    virtual bool GetPublished() const { return WebPublished; }
    // Draws the element; subclasses call it first, then draw their content.
    virtual void Paint(TCanvas& canvas);

    // ---- helpers for subclasses and the designer ----
    int32_t FrameWidth() const;
    static std::string FormatValue(double v);
    static double ParseValue(const std::string& text);
    void DrawFocusMark(TCanvas& canvas) const;
    std::string GetWebName() const;
    // The web name with ":" replaced by blanks: base name of the snapshot.
    std::string SnapshotName() const;
    std::string SnapshotPath() const;
    // Throws std::runtime_error when the file cannot be written.
    void SaveSnapshot();
    static void SaveControlAsJpeg(const std::string& fileName, QWidget* control);
    std::string WebDetailsQuery(int action) const;
    std::string WebImageLink(const std::string& source, const std::string& alt, int action) const;
    std::string WebAreaRect(int action, const TRect& r, const std::string& text) const;
    // Saves the snapshot and opens its clickable picture: the image line and
    // the map's opening; the caller adds the areas and "</map>".
    void WebSnapshotMapOpen(TStringList& lines);
    std::string WebAreaPoly(int action, const TPoint (&p)[3], const std::string& text) const;
    TRect ControlRect(const QWidget* child) const;
    // A select field of a form; items and the current index of a list.
    void WebSelect(TStringList& lines, const TStringList& items, int current, int comboWidth,
                   const std::string& comboHint, char letter) const;
    // No element is larger than the largest panel, which the screen bounds
    // (never less than 4096 pixels a side, so a small or virtual screen
    // leaves stored sizes alone): a damaged file cannot make one, and the
    // background it captures, huge.
    static QSize MaxElementSize();
    void BoundSize();
    static bool CanBePublished(TFP_Element* e);
    static void NextPlacement();
    void DoDblClick();
    // The width that keeps AspectRatio at the current height.
    void FitAspect();
    // The colour the background is filled in.
    TColor BackgroundColor() const;

    // A change of what the element shows: repainted now, or with the next
    // batch while a run batches repaints.
    void ShowChange();
    bool RepaintMarked = false;
    bool OpaquePartsMarked = false;   // a painter inside that paints all its pixels changed

    std::string GetHint() const { return Hint; }
    void SetHint(const std::string& h);

    // ---- fields ----
    std::string FullName;
    bool WebPublished = true;
    int32_t FrontplattenNR = 0;
    TColor HintergrundFarbe = 0;
    bool RuntimeAdjustable = false;
    bool userEdit = false;
    std::string ElementName;
    int32_t ElementId = 0;
    QImage BackgroundCapture;   // what lies behind the element, shown when transparent
    TDesign* Designer = nullptr;
    bool ColorFollowsPanel = true;
    bool BackgroundFollowsPanel = false;
    std::vector<std::unique_ptr<THotkey>> HotkeyList;
    std::unique_ptr<TStringList> HotkeyActions;
    TIOBauteil* OwnerComponent = nullptr;
    int32_t WebSort = 0;
    bool ShowWebTitle = true;
    TStringList WebHead, WebFoot;

    // The panel's own properties.
    std::string Hint;
    TColor Color = 0;
    int32_t BorderWidth = 0;
    int32_t BevelWidth = 1;
    int32_t BevelInner = bvNone;
    int32_t BevelOuter = bvNone;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    // Panel painting: the area in Color with its bevels.
    void PaintPanel(QPainter& p);

private:
    bool transparent_ = false;
};

// Adds one hotkey (the subclass's constructor fixes how many).
THotkey& AddHotkey(TFP_Element& e);


// Text shown inside HTML.
std::string HtmlEscape(std::string_view text);

} // namespace vk
