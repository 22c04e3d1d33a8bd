#pragma once
// The XY recorder element: a recorder plot that draws y against x. Each
// added point lands in the pixel column its x falls into; a column keeps one
// y, so the curve always runs from left to right. A yellow marker follows
// the current inputs while a run is on. Printing, the print preview and the
// clipboard picture are the plot's.
#include "panel/base/FP_Element.h"
#include "panel/instruments/Schreiber_Kurve.h"

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace vk {

class TGraf;

class TFPXY : public TFP_Element {
    VK_ELEMENT(TFPXY)
public:
    explicit TFPXY(QWidget* parent = nullptr);
    ~TFPXY() override;

    void WriteData(TWriter& w) const override;
    // Reads the whole record before it changes anything: a damaged record
    // throws StreamError and leaves the element as it was.
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;

    // Lays the plot out for the element's size (a hidden element gets its
    // resize event only when shown).
    void Layout();
    // The plot panel's width: one point slot per pixel column.
    int PlotWidth() const;
    double ColumnToX(int column) const;
    // -1 outside x min .. x max; x max itself gives PlotWidth().
    int XToColumn(double x) const;
    void Clear();
    void AddPoint(double x, double y);
    void UpdateCurve();
    void MoveMarker(double x, double y);

    // The hotkey actions: 1 reset, 2 add, 3 copy on key down; 4 prints on key up.
    void HotkeyAction(int action);
    void HotkeyRelease(int action);
    // The pop-up menu's tags: 1 reset, 2 print preview, 3 clipboard, 4 properties.
    void MenuClick(int tag);
    QMenu* PopupMenu() const { return popup_; }
    // The points of the set columns, left to right.
    std::vector<TPlotPoint> StoredPoints() const;
    void ApplyTextColor(TColor c);
    void ApplyUnits();

    double YMin = -10, YMax = 10, XMin = -10, XMax = 10;
    std::string YUnit = "mA", XUnit = "mV";
    std::vector<TPlotPoint> Points;   // one per column; the curve points into it
    std::vector<bool> Slots;
    TGraf* Graf = nullptr;
    QWidget* Marker = nullptr;
    std::function<void()> OnAddPoint;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void buildPopup();
    QMenu* popup_ = nullptr;
};

} // namespace vk
