/*
 * Library component that, on each falling edge of its one clock input, asks the front-panel window
 * through PanelGlobals().ActivatePanel to show the panel held in PanelWord, with the print bit
 * passed along. SimStart clears the remembered clock level before a run, and Calculate compares
 * each step's level with it. The property dialog, the stream methods and the hint all read or
 * rebuild the same PanelWord.
 */
#include "panel/base/BT_FrontplatteAktivieren.h"

#include "panel/base/PanelGlobals.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

TBTFPActivate::TBTFPActivate()
{
    Prefix = "FPA";
    HasDialog = true;
    HelpContext = 18580;
}

void TBTFPActivate::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    // One clock input and no outputs; NameInputs labels that input only if it exists.
    SetInputCount(1);
    SetOutputCount(0);
}

std::string TBTFPActivate::GetDefaultName() const
{
    switch (UiLanguage()) {
    case LangEnglish: return "Front Panel\rActivate/Print";
    // The table's keys are German: "Print" would not be found.
    case LangFrench: return "Activation/" + Translate("Drucken") + "\rPanneau de contr.";
    default: return "Frontplatte\raktivieren/drucken";
    }
}

void TBTFPActivate::NameInputs()
{
    if (!Inputs.empty())
        In(0).SetName("|CLK");
}

void TBTFPActivate::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 35;
    canvas.Font.Style = 0;
    canvas.Font.Color = Selected ? kSelectedColor : Colour;
    canvas.Brush.Style = bsClear;
    const int32_t cx = (Body.left + Body.right) / 2, cy = (Body.top + Body.bottom) / 2;
    canvas.TextOut(cx - 30, cy - 34, "FPA");
}

void TBTFPActivate::SimStart()
{
    // Starting low means an input that is already high at the first step fires only once it falls,
    // never at the start.
    lastClock_ = false;
}

void TBTFPActivate::Calculate()
{
    const bool level = InputHigh(0);
    // A falling edge: high in the previous step, low now.
    if (lastClock_ && !level) {
        // No front-panel window: the request goes nowhere.
        if (const auto& activate = PanelGlobals().ActivatePanel)
            activate(PanelWord);
    }
    lastClock_ = level;
}

int TBTFPActivate::EditProperties()
{
    // Splits the word, so 0x1005 gives panel 5 with printing ticked.
    int panel = PanelWord & 0xFFF;
    bool print = (PanelWord & PrintBit) != 0;
    std::string label = Label;
    bool adjustable = RuntimeAdjustable;
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), 18580);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddSpin(Translate("Frontplatte") + " #", panel, 1, 50, 64);
    box.AddCheck(Translate("Drucken"), print);
    const bool options = !Program().Running && !Program().RunOnly;
    if (options) {
        box.AddCaption("Optionen");
        box.AddEdit("Name", label, 0, 120);
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable);
    }
    const int result = dlg.ShowModal();
    // Rows write back on OK only, so a cancelled dialog leaves every value.
    PanelWord = (panel & 0xFFF) | (print ? PrintBit : 0);
    if (options) {
        SetLabel(label);
        RuntimeAdjustable = adjustable;
    }
    return result;
}

void TBTFPActivate::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // Written after the base data; LoadFromStream reads it back at that same place.
    w.WriteInteger(PanelWord);
}

void TBTFPActivate::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    PanelWord = r.ReadInteger();
}

std::string TBTFPActivate::GetHintText() const
{
    return TIOBauteil::GetHintText() + "\r# " + std::to_string(PanelWord & 0xFFF);
}

void RegisterFrontComponentClasses()
{
    RegisterClass<TBTFPActivate>();
}

} // namespace vk
