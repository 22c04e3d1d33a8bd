/*
 * TBTJump is a component with one unnamed input and no outputs. Each Calculate copies that input's
 * text into Value, which is not stored. Paint draws the input pin and the arrow tag, and
 * EditProperties renames the label within kMaxNameLength characters. PaintJumpArrow draws the
 * pentagon-shaped tag from the body rectangle, mirrored when needed, with the label centred on it.
 */
#include "core/BT_Jump.h"

#include "core/PropertyRequest.h"
#include "platform/Canvas.h"

namespace vk {

TBTJump::TBTJump()
{
    Prefix = "JMP";
    HasDialog = true;
    HelpContext = 18532;
}

void TBTJump::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    // Pin counts are set here rather than in the constructor, following the two-phase construction
    // of TBauteil.
    SetInputCount(1);
    SetOutputCount(0);
}

void TBTJump::NameInputs()
{
    // Empty names keep the pin captionless.
    for (auto& p : Inputs)
        p->SetName("");
}

std::string TBTJump::GetDefaultName() const
{
    return Tr("Sprung");
}

void TBTJump::Calculate()
{
    // Text from a string pin is assigned in place, so the step keeps its buffer.
    const TBauteilPin* driver = In(0).Driver;
    // Any other driver, or an open input, goes through InputText, the input's text form.
    if (driver && driver->IsStringPin())
        Value.assign(driver->Text);
    else
        Value = InputText(0);
}

TRect TBTJump::GetBounds() const
{
    TRect r = TGrundBT::GetBounds();
    // The bounds shrink by 20 at top and bottom, matching the arrow, which spans t + 20 to b - 20.
    r.top += 20;
    r.bottom -= 20;
    return r;
}

void TBTJump::Paint(TCanvas& canvas)
{
    DrawPin(canvas, In(0), true);
    // The arrow takes the colour the pin line left in the brush: dark for a
    // connected input, grey for an open one; the name is white on it.
    PaintJumpArrow(canvas, *this, Selected ? kSelectedColor : Colour);
}

void PaintJumpArrow(TCanvas& canvas, const TGrundBT& c, TColor outline)
{
    canvas.Brush.Style = bsSolid;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 25;
    canvas.Font.Style = 0;
    canvas.Font.Color = clWhite;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = outline;
    canvas.Pen.Width = 3;

    const int32_t l = c.Body.left, t = c.Body.top, r = c.Body.right, b = c.Body.bottom;
    const bool mirrored = c.Mirrored;
    // Mirrors x about the body's centre: with l = 0 and r = 100, x = 85 maps to 15.
    auto mx = [&](int32_t x) { return mirrored ? l + r - x : x; };
    // Pentagon: a rectangle with a 15-unit point at mid-height on the right, or on the left when
    // mirrored.
    const TPoint arrow[5] = {
        {mx(l), t + 20},
        {mx(r - 15), t + 20},
        {mx(r), t + (b - t) / 2},
        {mx(r - 15), b - 20},
        {mx(l), b - 20},
    };
    canvas.Polygon(arrow);

    const std::string label = c.GetLabel();
    // Centres the label over the rectangular part without the point: with l = 0 and r = 100, the
    // centre is 42, or 57 when mirrored.
    const int32_t centre = mirrored ? l + (r + 15 - l) / 2 : l + (r - 15 - l) / 2;
    canvas.Brush.Style = bsClear;
    // The text top sits 12 above mid-height, about half the 25-unit font height.
    canvas.TextOut(centre - canvas.TextWidth(label) / 2, t + (b - t) / 2 - 12, label);
}

int TBTJump::EditProperties()
{
    std::string name = GetLabel();
    TPropRequest req;
    req.caption = Tr("Sprung");
    req.helpContext = HelpContext;
    TPropRequestRow row;
    row.kind = TPropRequestRow::Text;
    row.caption = Tr("Name");
    row.text = &name;
    row.editWidth = 80;
    row.maxLength = kMaxNameLength;
    req.rows.push_back(row);
    const int result = ShowPropertyRequest(req);
    // Only result 1 renames the label; any other result leaves it as it was.
    if (result == 1)
        SetLabel(name);
    return result;
}

} // namespace vk
