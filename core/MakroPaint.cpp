/*
 * Draws a macro block on a canvas: pin stubs with their names, a black notched body, its caption
 * and an optional prefix-and-number label. Two overlays colour the stubs or draw triangles from
 * the driving pins' values. Driver lists match pins by index, and each overlay gives a pin without
 * a driver a fixed default. EditProperties edits the macro name through the property dialog.
 */
#include "core/Makro.h"

#include "core/Globals.h"
#include "core/GrundBT.h"
#include "core/PropertyRequest.h"
#include "platform/Canvas.h"

#include <array>

namespace vk {

namespace {

// An index past the end or a null entry yields nilIsHigh; otherwise the driver is high at or above
// kThreshold.
bool isHigh(const std::vector<TBauteilPin*>& drivers, size_t i, bool nilIsHigh)
{
    const TBauteilPin* d = i < drivers.size() ? drivers[i] : nullptr;
    return d ? d->Value >= kThreshold : nilIsHigh;
}

} // namespace

void TMakro::Paint(TCanvas& canvas)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = fsItalic;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Brush.Style = bsClear;
    auto drawPins = [&](const std::vector<std::unique_ptr<TBauteilPin>>& pins, bool input) {
        // Inputs go on the left and outputs on the right, and Mirrored swaps both sides.
        const bool left = input != Mirrored;
        for (const auto& p : pins) {
            // Colour priority is Monochrome first, then selection, then whether the pin is
            // connected.
            canvas.Pen.Color = Monochrome ? clBlack : Selected ? kSelectedColor : p->Connected ? clBlack : clSilver;
            canvas.MoveTo(p->X, p->Y);
            canvas.LineTo(left ? p->X + kStubLength : p->X - kStubLength, p->Y);
            canvas.Font.Color = Monochrome ? clBlack : Selected ? kSelectedColor : p->Connected ? clMaroon : clSilver;
            // Input names end 6 units left of the body, right-aligned by their text width; output
            // names start 6 units right of it.
            const int32_t x = left ? Body.left - 6 - canvas.TextWidth(p->Name) : Body.right + 6;
            canvas.TextOut(x, p->Y - 26, p->Name);
        }
    };
    drawPins(Inputs, true);
    drawPins(Outputs, false);
    if (ShowLineStates)
        DrawStubStates(canvas);

    // A black box with a notch 40 wide and 20 deep at the top (at the bottom when mirrored).
    const int32_t l = Body.left, t = Body.top, r = Body.right, b = Body.bottom;
    const int32_t cx = (l + r) / 2;
    std::array<TPoint, 8> pts = {{{l, t}, {cx - 20, t}, {cx - 20, t + 20}, {cx + 20, t + 20},
                                  {cx + 20, t}, {r, t}, {r, b - 1}, {l, b - 1}}};
    // Each point is reflected through the body centre, so the notch moves to the bottom: with l=0,
    // r=100, t=0, b=60 the point (30,20) becomes (70,39).
    if (Mirrored)
        for (TPoint& p : pts)
            p = {l + r - p.x, t + b - 1 - p.y};
    canvas.Pen.Width = 8;
    canvas.Pen.Color = clBlack;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Monochrome ? clWhite : clBlack;
    canvas.Polygon(pts);

    canvas.Brush.Style = bsClear;
    DrawVerticalCaption(canvas, MacroName, Monochrome ? clBlack : clWhite);
    if (!Prefix.empty()) {
        // The label is Prefix followed by Number, cut to 20 characters and centred on the body's
        // middle, 30 units above its bottom edge.
        const std::string name = (Prefix + std::to_string(Number)).substr(0, 20);
        // Font and brush are set again so the label does not depend on what the caption drawing
        // left on the canvas.
        canvas.Font.Name = "ARIAL";
        canvas.Font.Height = 26;
        canvas.Font.Style = fsItalic;
        canvas.Font.Color = Monochrome ? clBlack : clSilver;
        canvas.Brush.Style = bsClear;
        canvas.TextOut(cx - canvas.TextWidth(name) / 2, b - 30, name);
    }
}

void TMakro::DrawStubStates(TCanvas& canvas)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    auto draw = [&](const std::vector<std::unique_ptr<TBauteilPin>>& pins, const std::vector<TBauteilPin*>& drivers,
                    bool input) {
        const bool left = input != Mirrored;
        for (size_t i = 0; i < pins.size(); ++i) {
            const TBauteilPin& p = *pins[i];
            // A stub without a driver draws in the selected colour, the same as a high one.
            canvas.Pen.Color = isHigh(drivers, i, true) ? kSelectedColor : clBlack;
            canvas.MoveTo(p.X, p.Y);
            canvas.LineTo(left ? p.X + kStubLength : p.X - kStubLength, p.Y);
        }
    };
    draw(Inputs, InputDrivers, true);
    draw(Outputs, OutputDrivers, false);
}

void TMakro::DrawLiveStates(TCanvas& canvas)
{
    const bool running = Program().Running;
    const int32_t d = Mirrored ? -7 : 7;
    auto draw = [&](const std::vector<std::unique_ptr<TBauteilPin>>& pins, const std::vector<TBauteilPin*>& drivers,
                    bool input) {
        const int32_t x = input != Mirrored ? Body.left : Body.right;
        for (size_t i = 0; i < pins.size(); ++i) {
            // Nothing shows high while the program is stopped; during a run an input without a
            // driver counts as high and an output without one as low.
            const bool high = running && isHigh(drivers, i, input);
            canvas.Pen.Style = psSolid;
            canvas.Pen.Width = 1;
            canvas.Pen.Color = high ? clGray : clBlack;
            canvas.Brush.Style = bsSolid;
            canvas.Brush.Color = high ? clLime : clSilver;
            const int32_t y = pins[i]->Y;
            // The tip lies d right of the edge, so unmirrored triangles point right and mirrored
            // ones left, for inputs and outputs alike.
            const TPoint tri[3] = {{x - d, y - d}, {x + d, y}, {x - d, y + d}};
            canvas.Polygon(tri);
        }
    };
    draw(Inputs, InputDrivers, true);
    draw(Outputs, OutputDrivers, false);
}

int TMakro::EditProperties()
{
    std::string name = MacroName;
    TPropRequest req;
    req.caption = GetDefaultName();
    req.helpContext = HelpContext;
    TPropRequestRow row;
    row.kind = TPropRequestRow::Text;
    row.caption = Tr("Bezeichnung");
    // The dialog edits the local copy through this pointer, so name must outlive the call; it
    // allows at most 10 characters.
    row.text = &name;
    row.editWidth = 64;
    row.maxLength = 10;
    req.rows.push_back(row);
    const int result = ShowPropertyRequest(req);
    // The edited name is applied and OnNameChanged fires whatever the dialog returns.
    SetName(name);
    if (OnNameChanged)
        OnNameChanged(*this);
    return result;
}

} // namespace vk
