#pragma once
// What every component that owns a front-panel element shares: the
// construction steps (pins, element class, prefix by UI language, help
// context), the symbol glyph drawn over the standard box, the live redraw of
// the glyph when the element's state changed, a hook for the settings a
// component gives its element when the two are linked, and the "pass a
// value only when it changed" bookkeeping of the step.
#include "panel/base/Bt_Front.h"

#include <string_view>

namespace vk {

// Name prefixes by UI language (0 German, 1 English, 2 French).
struct TFrontPrefixes {
    std::string_view German, English, French;
};

class TFrontComponent : public TBTFront {
public:
    // Standard box, then the glyph around the body's centre.
    void Paint(TCanvas& canvas) override;
    // While a run is on and an element is attached: repaints the glyph when
    // SymbolStateChanged says so, then draws the pin states.
    void DrawPinStates(TCanvas& canvas) override;
    uint64_t LiveStateKey() const override { return kAlwaysRedraw; }
    // Links, then lets the class give the new element its settings.
    void SetFrontElement(TFP_Element* e) override;

    // The body's centre, halves toward zero.
    int32_t CenterX() const { return Body.left + (Body.right - Body.left) / 2; }
    int32_t CenterY() const { return Body.top + (Body.bottom - Body.top) / 2; }
    // Whether the sheet shows live states (the glyph shows the element's state).
    bool LiveDisplay() const;
    // The attached element as its class; nullptr when none or another class.
    template <class E>
    E* ElementAs() const
    {
        return dynamic_cast<E*>(FrontElement);
    }

protected:
    // The constructor steps; call from AfterConstruction after the base's.
    void SetupFront(int32_t inputs, int32_t outputs, std::string_view elementClass,
                    const TFrontPrefixes& prefixes, int32_t helpContext);
    void SetupFront(int32_t inputs, int32_t outputs, std::string_view elementClass,
                    std::string_view prefix, int32_t helpContext)
    {
        SetupFront(inputs, outputs, elementClass, TFrontPrefixes{prefix, prefix, prefix}, helpContext);
    }

    // The glyph inside the body; (cx, cy) is the body's centre.
    virtual void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) {}
    // Compares the element's state with the one last drawn; stores it and
    // answers true when it differs. Only called with an element attached.
    virtual bool SymbolStateChanged() { return false; }
    // Called after an element was linked (not when it is unlinked).
    virtual void ElementAttached() {}
    // Pen width 2, red while selected, else the component's pen colour.
    void SymbolPen(TCanvas& canvas) const;
};

// A frame component that keeps its element as the element's own class, so
// that the step reaches it without a cast.
template <class E>
class TFrontComponentOf : public TFrontComponent {
public:
    void SetFrontElement(TFP_Element* e) override
    {
        element_ = dynamic_cast<E*>(e);
        TFrontComponent::SetFrontElement(e);
    }
    E* Element() const { return element_; }

private:
    E* element_ = nullptr;
};

// The value a component last passed to its element or outputs.
template <class T>
struct TLastPassed {
    T Value{};
    bool Valid = false;
    // True (and stores v) when v differs from the value passed last or
    // nothing was passed since Reset.
    bool Changed(const T& v)
    {
        if (Valid && v == Value)
            return false;
        Value = v;
        Valid = true;
        return true;
    }
    void Set(const T& v)
    {
        Value = v;
        Valid = true;
    }
    void Reset() { Valid = false; }
};

} // namespace vk
