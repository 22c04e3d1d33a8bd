#include "app/PanelBinding.h"

#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "panel/base/Bt_Front.h"
#include "panel/base/ElementSetup.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/Sizer.h"
#include "platform/Filer.h"

#include <algorithm>

namespace vk {

namespace {

// A pasted copy of an element lies this far right of and below its original.
constexpr int kPasteOffset = 4;

} // namespace

TPanelBinding::TPanelBinding(TDesign& root, TDesignerView& view) : root_(&root), view_(view) {}

TPanelBinding::~TPanelBinding()
{
    if (PanelSeam() == this)
        SetPanelSeam(nullptr);
}

// ---------------------------------------------------------------------------
// Elements of components

TDesign* TPanelBinding::DesignerOf(TPlatine& sheet)
{
    if (sheet.OwnerMacro)
        return EnsureMacroDesign(*sheet.OwnerMacro, sheet.ParentSheet);
    return root_;
}

TDesign* TPanelBinding::EnsureMacroDesign(TMakro& m, TPlatine* parentSheet)
{
    if (m.Design)
        return m.Design;
    if (!parentSheet && m.OwnSheet())
        parentSheet = m.OwnSheet()->ParentSheet;
    TDesign* pd = parentSheet ? DesignerOf(*parentSheet) : root_;
    auto* d = static_cast<TDesign*>(pd->CreateElement("TDesign"));
    d->ElementName = m.MacroName;
    d->SetisEditing(pd->isEditing);
    m.Design = d;
    m.ParentDesign = pd;
    return d;
}

TFP_Element* TPanelBinding::CreateComponentElement(TIOBauteil& c, TDesign& d)
{
    TFP_Element* e = d.CreateElement(c.FrontElementClass);
    if (!e)
        return nullptr;
    LinkFrontElement(c, *e);
    e->ElementName = c.Name();
    ApplyElementSetup(c, *e);
    return e;
}

void TPanelBinding::ComponentRead(TPlatine& sheet, TIOBauteil& c, int version, TReader& r)
{
    const size_t at = r.stream().position();
    // The Boolean says whether element data follow, not whether there is an
    // element: a part dropped from the palette carries none and still gets
    // its element, fresh, on the panel shown.
    const bool hasData = r.ReadBoolean();
    if (c.FrontElementClass.empty()) {
        if (hasData)
            r.fail(std::string(c.ClassName()) + " owns no front-panel element", at);
        return;
    }
    TDesign* d = DesignerOf(sheet);
    TFP_Element* e = CreateComponentElement(c, *d);
    if (!e) {
        if (hasData)
            r.fail("Klasse " + c.FrontElementClass + " nicht gefunden", at);
        return;
    }
    if (hasData) {
        const std::string outer = r.context();
        r.setContext(c.FrontElementClass);
        d->ReadElement(*e, r, version);
        r.setContext(outer);
        // Pasted (clipboard, palette, duplicate): the element joins the
        // panel shown, and a copy of an element that is still there moves off
        // it as the designer's own duplicate does.
        if (!r.stream().isFileStream()) {
            if (d == root_)
                e->SetFrontplattenNR(d->AktiveFrontplatte);
            // A selected element sits in its frame, 6 pixels in.
            auto placeOf = [d](TFP_Element* x) {
                const TSizer* s = d->SizerOf(x);
                return s ? s->pos() + QPoint(6, 6) : x->pos();
            };
            for (auto& other : d->ElementList)
                if (other.get() != e && other->FrontplattenNR == e->FrontplattenNR &&
                    placeOf(other.get()) == e->pos() && other->ClassName() == e->ClassName()) {
                    e->move(e->x() + kPasteOffset, e->y() + kPasteOffset);
                    break;
                }
        }
    }
    ApplyElementReady(c, *e);
}

void TPanelBinding::WriteElement(TPlatine& sheet, TIOBauteil& c, TWriter& w)
{
    TFP_Element* e = c.FrontElement;
    TDesign* d = e && e->Designer ? e->Designer : DesignerOf(sheet);
    d->WriteElement(*e, w);
}

namespace {

// The elements of a macro's components die with the macro's designer; the
// components must not point at them afterwards.
void ForgetElements(TPlatine& sheet)
{
    for (auto& o : sheet.Objects) {
        auto* c = dynamic_cast<TIOBauteil*>(o.get());
        if (!c)
            continue;
        if (c->FrontElement) {
            c->FrontElement->OwnerComponent = nullptr;
            c->SetFrontElement(nullptr);
        }
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            if (m->OwnSheet())
                ForgetElements(*m->OwnSheet());
            m->Design = nullptr;
            m->ParentDesign = nullptr;
        }
    }
}

} // namespace

void TPanelBinding::ComponentRemoved(TPlatine& sheet, TIOBauteil& c)
{
    (void)sheet;
    if (TFP_Element* e = c.FrontElement) {
        c.SetFrontElement(nullptr);
        e->OwnerComponent = nullptr;
        if (TDesign* d = e->Designer)
            d->RemoveElement(e);
    }
    if (auto* m = dynamic_cast<TMakro*>(&c); m && m->Design) {
        TDesign* d = m->Design;
        TDesign* pd = m->ParentDesign ? m->ParentDesign : d->Designer;
        if (m->OwnSheet())
            ForgetElements(*m->OwnSheet());
        m->Design = nullptr;
        m->ParentDesign = nullptr;
        view_.DesignerRemoving(*d);
        if (pd)
            pd->RemoveElement(d);
    }
}

void TPanelBinding::AttachSheet(TPlatine& sheet)
{
    sheet.OnComponentRead = [this](TPlatine& s, TIOBauteil& c, int v, TReader& r) { ComponentRead(s, c, v, r); };
    sheet.OnWriteElement = [this](TPlatine& s, TIOBauteil& c, TWriter& w) { WriteElement(s, c, w); };
    sheet.OnComponentRemoved = [this](TPlatine& s, TIOBauteil& c) { ComponentRemoved(s, c); };
}

// ---- the sheet's panel side ----

void TPanelBinding::SetElementName(TIOBauteil& c, const std::string& name)
{
    if (c.FrontElement)
        c.FrontElement->ElementName = name;
}

void TPanelBinding::SelectPanelPart(TIOBauteil& c, bool selected)
{
    TFP_Element* e = c.FrontElement;
    if (auto* m = dynamic_cast<TMakro*>(&c); m && !e)
        e = m->Design;
    TDesign* d = e ? e->Designer : nullptr;
    // Emptying the project selects every part to delete it: framing each
    // element only to unframe it again (each time putting every element
    // back in order) is quadratic in the panel's elements.
    if (!d || !d->isEditing || PanelGlobals().Clearing)
        return;
    if (selected)
        d->Select(d->IndexOfElement(e));
    else
        d->UnselectElement(e);
}

bool TPanelBinding::ElementInfo(TIOBauteil& c, std::string& tab, std::string& hint, bool& runtimeAdjustable)
{
    TFP_Element* e = c.FrontElement;
    if (!e)
        return false;
    TFP_Element* onRoot = e;
    while (onRoot->Designer && onRoot->Designer != root_)
        onRoot = onRoot->Designer;
    const int nr = onRoot->FrontplattenNR;
    tab = view_.PanelCaption(nr);
    hint = e->GetHint();
    runtimeAdjustable = e->RuntimeAdjustable;
    return true;
}

void TPanelBinding::FillPanelRecord(TMakro& m, TMacroPanelRecord& rec)
{
    TDesign* d = m.Design;
    if (!d)
        return;
    if (TDesign* pd = m.ParentDesign)
        pd->UnselectElement(d);
    d->RenumberElements();
    // A macro panel shown in the window keeps its place in its parent.
    const TRect b = view_.PlaceOnParent(*d);
    rec.Form = -2;
    rec.ElementId = d->ElementId;
    rec.BisteTransparent = d->GetBisteTransparent();
    rec.Left = b.left;
    rec.Top = b.top;
    rec.Width = b.width();
    rec.Height = b.height();
    rec.FrontplattenNR = d->FrontplattenNR;
}

void TPanelBinding::ApplyPanelRecord(TMakro& m, const TMacroPanelRecord& rec, bool fileStream)
{
    TDesign* d = EnsureMacroDesign(m, nullptr);
    TDesign* pd = m.ParentDesign;
    if (rec.Form == -2 || rec.Form == -1) {
        d->ElementId = rec.ElementId;
        if (pd)
            pd->RestoreZOrder();
        d->SetBisteTransparent(rec.BisteTransparent);
        if (fileStream && rec.Form == -2)
            d->SetFrontplattenNR(rec.FrontplattenNR);
    }
    const QSize most = TFP_Element::MaxElementSize();
    d->setGeometry(rec.Left, rec.Top, std::clamp(rec.Width, 0, most.width()), std::clamp(rec.Height, 0, most.height()));
    if (pd)
        pd->RefreshTransparency();
}

void TPanelBinding::WriteDesignerSection(TMakro& m, TWriter& w)
{
    if (m.Design)
        m.Design->WriteDesign(w);
    else
        WriteEmptyDesignerSection(w);
}

void TPanelBinding::ReadDesignerSection(TMakro& m, TReader& r, int version)
{
    // The section replaces the panel's decorations, as the macro's sheet is
    // replaced: reading into an existing macro must not add a second set.
    TDesign* d = EnsureMacroDesign(m, nullptr);
    d->DeleteDecorations();
    d->ReadDesign(r, version);
}

void TPanelBinding::SetPanelCaption(TMakro& m, const std::string& caption)
{
    if (m.Design)
        m.Design->Hint = caption;
}

} // namespace vk
