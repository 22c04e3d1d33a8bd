#pragma once
// The pen plotter element: a virtual pen draws lines into a 32-bit picture
// within the visible ranges of X and Y, with a grid, range labels, a cursor
// circle, fading toward the background on every tick, and copy, save (JPEG
// or BMP), print and reset from a pop-up menu and hotkeys.
#include "panel/base/FP_Element.h"
#include "platform/Clock.h"

#include <QImage>

#include <string>
#include <vector>

class QMenu;

namespace vk {

class TPreviewDlg;

class TStiftplotter : public TFP_Element {
    VK_ELEMENT(TStiftplotter)
public:
    TStiftplotter();
    ~TStiftplotter() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;

    void MovePen();
    // A new size of the element starts an empty picture of that size.
    void CheckResize();
    void ClearDrawing();
    void DrawBackground();
    void DrawGrid();
    void DrawRangeLabels();
    void FadeStep();
    QImage MakeBitmap() const { return Picture.copy(); }
    // Throws std::runtime_error when the file cannot be written.
    void SaveToFile(const std::string& name) const;
    // Saves into the "Data" folder under the hint and the time; the path
    // written, or an error shown.
    std::string SaveToDataFolder();
    void CopyToClipboard();
    void ShowPrintPreview();
    void Print();
    void DrawTo(TCanvas& canvas, bool bw, bool background, int pw, int ph, TPreviewDlg* preview);
    // 1 copy, 2 reset, 3 save as, 4 print.
    void MenuClick(int tag);
    void HotkeyDown(int action);
    void HotkeyUp(int action);
    QMenu* PopupMenu() const { return popup_; }

    // The file of SaveToDataFolder: hint, date and time, ".JPG" or ".BMP";
    // never outside the folder.
    static std::string DataFolderFileName(const std::string& hint, TDateTime now, int exportFormat);

    QImage Picture;
    bool GridForeground = false;
    bool CentreLineX = true, CentreLineY = true;
    TColor TextColor = 0;
    TColor GridColor = 0xC0C0C0;
    std::string XMinLabel, XMaxLabel, YMinLabel, YMaxLabel;
    std::string PrevLabels[4];
    bool LastPointValid = false;
    uint8_t GridStyle = 1;   // 0 none, 1 Cartesian, 2 polar
    bool LabelTop = true, LabelBottom = true, LabelRight = true, LabelLeft = true;
    uint8_t ExportFormat = 0;   // 0 JPEG, 1 BMP
    std::string UnitX = "V", UnitY = "V";
    Extended X = 0, Y = 0;
    int32_t Px = 0, Py = 0, LastPx = 0, LastPy = 0;
    bool PenDown = false;
    uint8_t Red = 0, Green = 0, Blue = 0;
    uint8_t PenWidth = 0;
    int32_t Fade = 0;
    Extended XMin = -10, YMin = -10, XMax = 10, YMax = 10;
    bool CursorVisible = false;
    TColor CursorColor = 0x00FFFF;
    QRect CursorRect{-3, -3, 7, 7};

    // Print settings, as the instrument printout keeps them.
    double PrintZoom = 0.5;
    int32_t PrintOriginX = 0, PrintOriginY = 0;
    std::vector<std::string> Comments;
    std::string Headline;
    int32_t ZoomPosition = 120;
    bool BlackWhite = false, PageCenter = true, Background = false;
    int32_t PrinterIndex = -1, Orientation = 0;
    int32_t PrintOffsetX = 0, PrintOffsetY = 0, PreviewOffsetX = 0, PreviewOffsetY = 0;

    // Where the save dialog's answer comes from; a file dialog when unset.
    std::function<std::string(const std::string& filter, const std::string& name)> ChooseSaveFile;
    std::string LastError;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void ReportError(const std::string& what);
    QMenu* popup_ = nullptr;
    QSize lastSize_;
};

} // namespace vk
