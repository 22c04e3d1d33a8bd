#pragma once
// The logic switch component, and what all six switch and push-button
// components share: the linked switch element, the state last drawn in the
// symbol and the contact glyph.
#include "panel/base/FrontComponent.h"

namespace vk {

class TSchalter;

class TSwitchComponentBase : public TFrontComponent {
public:
    // The linked switch element; nullptr while none is attached.
    TSchalter* Switch() const;
    // The element's state as the step reads it (false without an element).
    bool ElementState();
    bool SymbolStateChanged() override;
    void NameOutputs() override;
    void NameInputs() override;

    uint8_t LastState = 0;    // the state last written to the output
    uint8_t DrawnState = 0;   // the state last drawn in the symbol

protected:
    // Pins, prefix (German, English, French) and help context.
    void Setup(int inputs, int outputs, const char* de, const char* en, const char* fr, int32_t help);
    // The push-button cap with its plunger down to plungerEnd.
    void DrawCap(TCanvas& canvas, int32_t cx, int32_t capY, int32_t plungerEnd, int halfWidth);
    static void Contact(TCanvas& canvas, int32_t x, int32_t y);
};

class TBTSchalter : public TSwitchComponentBase {
    VK_CLASS(TBTSchalter)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override;
    void SimStart() override;
    std::string GetDefaultName() const override;

protected:
    // The lever and its contacts; returns the y of the output pin.
    int32_t PaintLever(TCanvas& canvas);
};

// Switches an attached element into a push button; the push-button
// components call it when they are linked.
void MakePushButton(TFP_Element* e);

} // namespace vk
