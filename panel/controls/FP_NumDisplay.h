#pragma once
// Numeric display elements: a number drawn digit by digit at fixed cell
// positions with its unit and optional metric prefixes; the same on
// seven-segment digits; and a free text display.
#include "panel/base/FP_Element.h"
#include "core/NumberFormat.h"

#include <QFont>
#include <functional>
#include <string>

namespace vk {

// A line of seven-segment characters: lit segments in the active colour,
// dark ones in the inactive colour, inside a bevel.
class TSevenSegmentLabel : public QWidget {
public:
    explicit TSevenSegmentLabel(QWidget* parent = nullptr);
    void SetCaption(const std::string& text);
    const std::string& Caption() const { return caption_; }
    void SetActiveColor(TColor c);
    TColor ActiveColor() const { return active_; }

    TColor InActiveColor = 0x808080;
    TColor Colour = 0xC0C0C0;
    TColor BevelBorderColor = 0;
    int BevelInnerWidth = 3;
    int Vertsize = 5;
    int Horzsize = 8;
    int Thickness = 2;
    bool Transparent = true;
    std::function<void()> OnDblClick;
    // The segments ("abcdefg" bits 0..6) a character lights.
    static uint8_t Segments(char c);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::string caption_;
    TColor active_ = 0xFFFFFF;
};

class TNumDisplay : public TFP_Element {
    VK_ELEMENT(TNumDisplay)
public:
    TNumDisplay();
    ~TNumDisplay() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetBisteTransparent(bool on) override;
    void SetHintergrundFarbe(TColor c) override;

    void SetNDValue(double v);
    double GetNDValue() const { return NDValue; }
    void SetNDEinheit(const std::string& unit);
    const std::string& GetNDEinheit() const { return NDEinheit; }
    void SetNDFormat(uint8_t flags);
    uint8_t GetNDFormat() const { return Format.Flags; }
    void SetNDVorKomma(int v);
    void SetNDNachKomma(int v);
    int GetNDVorKomma() const { return NDVorKomma; }
    int GetNDNachKomma() const { return NDNachKomma; }
    void SetNDEingeschaltet(bool on);
    bool GetNDEingeschaltet() const { return NDEingeschaltet; }
    void SetNDUserText(const std::string& text);
    const std::string& GetNDUserText() const { return NDUserText; }
    bool IsUnformatted() const { return (Format.Flags & fmtUnformatted) != 0; }

    void ApplyAutoRange();
    void UpdateDisplay();
    void ComputeCellWidth();
    void DoResize();
    // The element's font from its name, height and style.
    QFont ElementFont() const;
    void SetElementFont(const QFont& f);

    // The number currently shown, and the unit text shown with it.
    const std::string& NumberText() const { return numberText_; }
    std::string ShownUnit() const { return AutoRange ? RangedUnit : NDEinheit; }

    // Stream codes of the text alignment.
    enum : int32_t { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    TFormat Format;
    bool AutoRange = false;
    double ScaledValue = 0;
    std::string RangedUnit;
    int32_t Alignment = AlignCenter;
    std::string FontName = "Arial";
    int16_t FontHeight = -20;
    uint8_t FontStyle = 1;      // bold
    TColor FontColor = 0;
    int CellWidth = 0;
    int PlusWidth = 0;
    // Tests watch what is invalidated; the widget's update() is used when unset.
    std::function<void(const TRect&)> InvalidateHook;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void invalidate(const TRect& r);

    std::string NDEinheit = "V";
    double NDValue = 0;
    std::string lastNumberText_;
    std::string lastUnitText_;
    bool NDEingeschaltet = true;
    std::string NDUserText;
    bool LEDMode = false;
    std::string numberText_ = " 0,00000";
    int16_t NDVorKomma = 0;
    int16_t NDNachKomma = 0;
    bool TextMode = false;
    int32_t HelpContextId = 18030;
};

class TLEDDisplay : public TNumDisplay {
    VK_ELEMENT(TLEDDisplay)
public:
    TLEDDisplay();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetBisteTransparent(bool on) override;
    void SetHintergrundFarbe(TColor c) override;

    // The label's caption for the current state.
    std::string ComposeCaption() const;

    TSevenSegmentLabel* Label;
};

class TTDisplay : public TNumDisplay {
    VK_ELEMENT(TTDisplay)
public:
    TTDisplay();
};

} // namespace vk
