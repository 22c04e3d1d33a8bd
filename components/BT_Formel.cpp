/*
 * Evaluates a user-written formula over the component's inputs and puts the result on its single
 * output. Calculate writes each input's current value, as text, in place of its name (E0, E1, ...)
 * in a copy of the formula. It evaluates that copy only when it differs from the text last
 * evaluated, so a step with unchanged inputs does no evaluating. The dialog edits the formula and
 * the input count. StoredFormula brings the text to upper case with decimal points, which is the
 * form in which the names are searched.
 */
#include "components/BT_Formel.h"

#include "core/ClassRegistry.h"
#include "core/Formel_Berechnung.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <algorithm>

namespace vk {

const TComponentRow kFormelRow{
    .ClassName = "TBTFormel", .Prefix = {"FRM"},
    .DefaultName = {"Formel\runiversell", "Formula", "Formule", TOtherLanguage::Empty},
    .HelpContext = 18500, .Inputs = 1, .Outputs = 1, .OutputNames = "A",
    .MinInputs = 1, .MaxInputs = TBTFormel::kMaxInputs, .HasDialog = true};

void TBTFormel::Calculate()
{
    // Working keeps its capacity from step to step: substituting allocates
    // nothing once the text has reached its length.
    Working.assign(Formula);
    char number[kFormulaNumberSize];
    // The name is built in place: 'E', then one digit below index 10 or two digits from 10 on.
    // Input 12 is therefore searched as "E12" with length 3.
    char name[4] = {'E'};
    // The highest index first, so that "E12" is taken before "E1".
    for (int i = InputCount - 1; i >= 0; --i) {
        const size_t nameLength = i >= 10 ? 3 : 2;
        if (i >= 10) {
            name[1] = char('0' + i / 10);
            name[2] = char('0' + i % 10);
        } else {
            name[1] = char('0' + i);
        }
        size_t p = Working.find(name, 0, nameLength);
        if (p == std::string::npos)
            continue;
        // The number text is written once per input and reused for every occurrence of the name.
        const size_t n = WriteFormulaNumber(double(InputValue(i)), number);
        while (p != std::string::npos) {
            Working.replace(p, nameLength, number, n);
            p = Working.find(name, 0, nameLength);
        }
    }
    // An unchanged text keeps the output and skips evaluation; an empty formula never sets the
    // output.
    if (Working == LastText || Working.empty())
        return;
    std::string text = Working;
    NormalizeSigns(text);
    const std::string result = EvaluateFormula(text);
    // An evaluation error puts kErrorValue on the output.
    const Extended value = result == kFormulaError ? kErrorValue : Extended(FormulaTextValue(result));
    LastText = Working;
    SetOutputValue(0, value);
}

void TBTFormel::SimStart()
{
    SetOutputValue(0, 0.0L);
    // Clearing LastText makes the first step of a run evaluate, even when the text equals the last
    // one of the previous run.
    LastText.clear();
}

void TBTFormel::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const TPoint c = BodyCentre();
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = InputCount == 1 ? 52 : 80;
    canvas.Font.Color = Selected ? kSelectedColor : Colour;
    const int w = canvas.TextWidth("F");
    canvas.TextOut(c.x - w / 2, c.y - canvas.Font.Height / 2, "F");
}

std::string TBTFormel::GetHintText() const
{
    std::string hint = TGrundBT::GetHintText();
    if (!Formula.empty())
        hint += "\r" + Formula;
    return hint;
}

void TBTFormel::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(Formula);
}

void TBTFormel::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Formula = r.ReadString();
}

std::string TBTFormel::StoredFormula(std::string text)
{
    // "e1*2,5" becomes "E1*2.5": only ASCII lower-case letters and commas are changed.
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        else if (ch == ',')
            ch = '.';
    }
    return text;
}

int TBTFormel::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int inputs = InputCount;
    // The input count is offered only where OptionRowsAllowed says so; otherwise inputs stays at
    // InputCount and the count is left unchanged.
    if (OptionRowsAllowed())
        box.AddSpin(Translate("Eingänge"), inputs, 1, kMaxInputs, 64);
    // Offered during a run too: the formula may change while it runs.
    box.AddEdit(Translate("Formel"), Formula, 0, 250);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // Whatever the result: the text is brought to its stored form.
    Formula = StoredFormula(Formula);
    if (inputs != InputCount)
        SetInputCount(std::clamp(inputs, 1, kMaxInputs));
    optionRows.Apply(*this);
    return result;
}

void RegisterFormulaClasses()
{
    RegisterClass<TBTFormel>();
}

} // namespace vk
