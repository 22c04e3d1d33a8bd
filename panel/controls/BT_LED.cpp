/*
 * Drives one LED element from one logic input and, optionally, turns mouse activity on it into
 * three outputs. SimStart switches the element off and clears last_, so the element is only set
 * when the input level changes. The property dialog switches the sensor outputs on or off.
 */
#include "panel/controls/BT_LED.h"

#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void PaintLedSymbol(TCanvas& canvas, int32_t cx, int32_t cy, TColor fill)
{
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = fill;
    canvas.Ellipse(cx - 10, cy - 22, cx + 11, cy - 1);
}

void TBTLed::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(1, 0, "TPLed", "LED", 18005);
    HasDialog = true;
}

void TBTLed::NameInputs()
{
    // The one input has no name.
    for (auto& p : Inputs)
        p->Name.clear();
}

std::string TBTLed::GetDefaultName() const
{
    return UiLanguage() == 2 ? "Led" : "LED";
}

void TBTLed::NameOutputs()
{
    // Output 0 is "S", 1 is "R", 2 is "L"; any further output gets no name.
    static const char* const names[] = {"S", "R", "L"};
    for (size_t i = 0; i < Outputs.size(); ++i)
        Outputs[i]->SetName(i < 3 ? names[i] : "");
}

int TBTLed::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), 18005);
    // The check box starts from whether the sensor outputs exist now.
    bool sensors = OutputCount > 0;
    dlg.PropScrollbox->AddCheck(Translate("Sensorausgänge"), sensors);
    const int result = dlg.ShowModal();
    // The output count follows the check box, 3 or 0, the only counts AcceptsPinCounts allows.
    SetOutputCount(sensors ? 3 : 0);
    return result;
}

void TBTLed::SimStart()
{
    if (TPLED* e = Element())
        e->SetEingeschaltet(false);
    last_ = false;
}

void TBTLed::Calculate()
{
    TPLED* e = Element();
    if (!e)
        return;
    const bool v = InputHigh(0);
    if (v != last_) {
        e->SetEingeschaltet(v);
        last_ = v;
    }
    // Without the three sensor outputs the mouse state is neither read nor written.
    if (OutputCount >= 3) {
        // An element on an inactive panel cannot be touched.
        QWidget* parked = PanelGlobals().HiddenPanel;
        if (parked && parked->isAncestorOf(e))
            e->LeftDown = e->RightDown = e->MouseInside = false;
        SetOutputHigh(0, e->MouseInside);
        SetOutputHigh(1, e->RightDown);
        SetOutputHigh(2, e->LeftDown);
    }
}

void TBTLed::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    const TPLED* e = Element();
    // The symbol shows the element's live colour only on a live display; otherwise it is grey.
    PaintLedSymbol(canvas, cx, cy, e && LiveDisplay() ? e->CurrentColor() : TColor(0x808080));
}

} // namespace vk
