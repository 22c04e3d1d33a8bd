/*
 * Keeps a sheet's objects in drawing order and routes every addition through append and every
 * removal through DeleteObjects, so that order numbers, the per-slot class tags, the change
 * counter and Wiring stay in step with the list. Components get a zero-length stub wire at each
 * pin when added, then are numbered per class, named after the sheet and given their DDE items.
 * Macros carry an inner sheet that is read and written recursively through hooks set in adopt.
 * Objects are streamed as a count followed by class name and data for each one, plus a
 * front-element flag for each component. Copy and paste share one static clipboard stream.
 */
#include "core/Schaltung.h"

#include "core/BT_Textlabel.h"
#include "core/BtPin.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/PanelSeam.h"
#include "core/Segment.h"
#include "core/SheetUi.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <cmath>

namespace vk {

TStream& SharedClipboardStream()
{
    // Made on first call and shared by every sheet built with the default constructor, so a copy
    // on one sheet can be pasted on any other.
    static TStream s(false);
    return s;
}

namespace {

// Objects lie wherever they were made: loops over many of them fetch this
// many ahead, so a large sheet's passes do not wait on each one in turn.
constexpr size_t kAhead = 8;

TIOBauteil* asComponent(TBauteil* o)
{
    // Tests the Kind field rather than using dynamic_cast; a null object gives null.
    return o && o->Kind == TBauteil::TKind::Component ? static_cast<TIOBauteil*>(o) : nullptr;
}

// By class name rather than a cast: asked for every component of a large
// deletion, and no class derives from the macro pin.
bool isMacroPin(const TIOBauteil& c)
{
    return c.ClassName() == TBTPin::StaticClassName();
}

// The same for macros, asked for every component when a sheet renumbers and
// renames them all.
TMakro* asMacro(TIOBauteil& c)
{
    return c.ClassName() == TMakro::StaticClassName() ? static_cast<TMakro*>(&c) : nullptr;
}

// A count of objects can never exceed the bytes left: every object takes at
// least its class name's two bytes.
constexpr size_t kMinObjectBytes = 2;

} // namespace

// ---- construction ----

TPlatine::TPlatine() : ClipboardStream(&SharedClipboardStream())
{
}

TPlatine::~TPlatine()
{
    // Everything goes at once: the owner lets go of each component's panel
    // part, then the objects are freed last first. Deleting them one by one
    // would search the list for each component's stubs every time.
    Destroying = true;
    if (OnComponentRemoved)
        for (auto& o : Objects)
            if (auto* c = asComponent(o.get()))
                OnComponentRemoved(*this, *c);
    // Popping from the back frees stubs before their component, because AttachPinWires appends a
    // component's stubs after it.
    while (!Objects.empty())
        Objects.pop_back();
}

// ---- objects ----

int TPlatine::IndexOf(const TBauteil* o) const
{
    // A linear search that gives -1 when the object is not on this sheet; DeleteObject uses that
    // to ignore foreign objects.
    for (size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i].get() == o)
            return int(i);
    return -1;
}

void TPlatine::RenumberOrder()
{
    // Restarts at 1, so Order rises strictly with list position; the binary search in
    // DeleteObjects depends on this.
    nextOrder_ = 0;
    for (auto& o : Objects)
        o->Order = ++nextOrder_;
}

void TPlatine::append(std::unique_ptr<TBauteil> o)
{
    TBauteil& ref = *o;
    ref.Order = ++nextOrder_;
    // The tag list grows only while it is in step with Objects; once it is out of step it stays
    // stale until syncTags rebuilds it.
    if (tags_.size() == Objects.size())
        tags_.push_back({});
    Objects.push_back(std::move(o));
    // listChanges_ counts every change to the list; DeleteSelected compares it to notice merges or
    // cuts made by Wiring.
    ++listChanges_;
    Wiring.Added(ref);
}

void TPlatine::reordered()
{
    RenumberOrder();
    // Positions have moved, so the cached tags no longer match their slots and are dropped for
    // syncTags to rebuild.
    tags_.clear();
    ++listChanges_;
}

void TPlatine::syncTags()
{
    // Checks only the size; tagAt corrects an entry whose object differs from the one cached.
    if (tags_.size() != Objects.size())
        tags_.assign(Objects.size(), {});
}

const TPlatine::TObjectTag& TPlatine::tagAt(size_t i)
{
    // Needs syncTags first, since i must be a valid index into tags_. Non-components get an empty
    // view, which SetSheetName and CreateDdeItems skip.
    TObjectTag& t = tags_[i];
    const TBauteil* o = Objects[i].get();
    if (t.object != o) {
        t.object = o;
        auto* c = asComponent(const_cast<TBauteil*>(o));
        t.componentClass = c ? c->ClassName() : std::string_view();
    }
    return t;
}

void TPlatine::Invalidate(TBauteil* o)
{
    if (OnInvalidate && o)
        OnInvalidate(*o);
}

void TPlatine::repaint()
{
    if (OnRepaint)
        OnRepaint(*this);
}

void TPlatine::adopt(TBauteil& o)
{
    // A macro that already owns a sheet keeps its Sheet pointer; every other object is bound to
    // this sheet.
    auto* macro = dynamic_cast<TMakro*>(&o);
    if (!macro || !macro->OwnSheet())
        o.Sheet = this;
    o.Palette = Palette;
    if (auto* text = dynamic_cast<TText*>(&o))
        text->OnNeuZeichnen = [this](TText* t) { Invalidate(t); };
    if (macro) {
        // Reading passes this sheet as the parent, so the macro's inner sheet inherits its hooks
        // in readMacroContent.
        macro->ReadHook = [this](TMakro& m, TReader& r, int version) { ReadMacroData(m, r, version, this); };
        macro->WriteHook = [](const TMakro& m, TWriter& w) { WriteMacroData(m, w); };
    }
}

TBauteil& TPlatine::AddObject(std::unique_ptr<TBauteil> o)
{
    TBauteil& ref = *o;
    adopt(ref);
    // The macro's sheet is ensured before the macro goes into the list and before the per-class
    // renaming below reaches it.
    if (auto* macro = dynamic_cast<TMakro*>(&ref))
        macro->EnsureSheet(*this);
    append(std::move(o));
    if (auto* c = asComponent(&ref)) {
        // Stubs are attached after the append so they follow their component in the list.
        AttachPinWires(*c);
        c->SetSelected(c->GetSelected());   // the new stubs follow the component
        // Each call renumbers the whole class and renames and recreates DDE items for every
        // component, so one addition costs several passes over the sheet.
        RenumberClass(c->ClassName());
        SetSheetName(Name);
        CreateDdeItems();
        c->OnBeforePinChange = [this](TIOBauteil* x) { BeforePinChange(*x); };
        c->OnAfterPinChange = [this](TIOBauteil* x) { AfterPinChange(*x); };
        if (auto* pin = dynamic_cast<TBTPin*>(c)) {
            pin->OnLabelChanged = [this](TBTPin& p) { pinLabelChanged(p); };
            // A new macro pin changes the pin count of the macro that owns this sheet.
            UpdateOwnerMacroPins();
        }
    }
    Invalidate(&ref);
    return ref;
}

void TPlatine::SelectObject(TBauteil* o, bool v)
{
    // Does nothing for null or when the state would not change, which stops repeated panel and
    // redraw calls.
    if (!o || o->GetSelected() == v)
        return;
    o->SetSelected(v);
    // Only components with a front element, and macros, have a panel part to select, and only when
    // a panel seam exists.
    if (auto* c = asComponent(o); c && (c->FrontElement || asMacro(*c)) && PanelSeam())
        PanelSeam()->SelectPanelPart(*c, v);
    Invalidate(o);
}

void TPlatine::DeleteObject(TBauteil* o)
{
    if (IndexOf(o) < 0)
        return;
    auto* c = asComponent(o);
    // The class name is copied before the deletion frees the component.
    const std::string cls = c ? std::string(c->ClassName()) : std::string();
    const bool wasPin = dynamic_cast<TBTPin*>(o) != nullptr;
    DeleteObjects({o});
    // While Destroying is set, a batch caller renumbers once at the end instead.
    if (c && !Destroying) {
        RenumberClass(cls);
        SetSheetName(Name);
        CreateDdeItems();
        if (wasPin)
            UpdateOwnerMacroPins();
    }
}

void TPlatine::DeleteObjects(const std::vector<TBauteil*>& list)
{
    // A listed object's place: a list in the sheet's order (a selection) is
    // found by walking beside the sheet, a few others by their Order (the
    // list rises with it), anything else through a table of places by
    // address (made when first needed). Flat arrays and tables, no sorting,
    // no node per object: deleting thousands stays linear and allocates a
    // handful of times, and deleting a few costs what they touch besides
    // one pass of moving the list together.
    const size_t n = Objects.size();
    // The address table is empty until placeOf first falls back to it; it is then filled once for
    // the whole list.
    TFlatMap<uint32_t> places;
    size_t cursor = 0;
    size_t searches = 0;
    // Gives an object's index, or -1 when it is not on the sheet. On a hit the cursor moves past
    // the object, so a list in sheet order is found in the next few slots.
    const auto placeOf = [&](const TBauteil* o) -> int64_t {
        constexpr size_t kLookAhead = 16;
        constexpr size_t kSearches = 64;   // past that the table costs less
        for (size_t k = 0; k < kLookAhead && cursor + k < n; ++k)
            if (Objects[cursor + k].get() == o) {
                cursor += k + 1;
                return int64_t(cursor - 1);
            }
        // The binary search works because Order rises with position. Only the first 64 misses try
        // it, and none is tried once the table exists.
        if (places.empty() && ++searches <= kSearches) {
            const uint64_t order = o->Order;
            const auto it = std::lower_bound(Objects.begin(), Objects.end(), order,
                                             [](const auto& p, uint64_t v) { return p->Order < v; });
            if (it != Objects.end() && it->get() == o) {
                cursor = size_t(it - Objects.begin()) + 1;
                return int64_t(cursor - 1);
            }
        }
        if (places.empty() && n > 0) {
            places.reserve(n);
            for (size_t i = 0; i < n; ++i)
                places.emplace(AddressKey(Objects[i].get()), uint32_t(i));
        }
        const uint32_t* at = places.find(AddressKey(o));
        if (!at)
            return -1;
        cursor = size_t(*at) + 1;
        return int64_t(*at);
    };
    // Components going whose stubs cannot all be reached through their pins;
    // those stubs are picked out in one walk at the end.
    TFlatMap<char> owners;
    // One flag per slot. A listed object that appears twice, or one already taken as a stub, is
    // skipped.
    std::vector<char> doomed(n, 0);
    size_t doomedCount = 0;
    const auto doom = [&](size_t i) {
        if (!doomed[i]) {
            doomed[i] = 1;
            ++doomedCount;
        }
    };
    std::vector<TIOBauteil*> components;
    for (size_t k = 0; k < list.size(); ++k) {
        TBauteil* o = list[k];
        if (k + kAhead < list.size())
            __builtin_prefetch(list[k + kAhead]);
        const int64_t at = placeOf(o);
        if (at < 0 || doomed[size_t(at)])
            continue;
        doom(size_t(at));
        if (auto* c = asComponent(o)) {
            if (OnComponentRemoved) {
                // DeletingMacroPin is set only for the length of the callback so that its receiver
                // can tell what kind of component is leaving.
                DeletingMacroPin = isMacroPin(*c);
                OnComponentRemoved(*this, *c);
                DeletingMacroPin = false;
            }
            components.push_back(c);
        } else if (auto* s = AsWire(o); s && s->IsStub()) {
            // A stub that goes without its component (the others go with it).
            --s->OwnerComponent->StubsOnSheet;
            if (TBauteilPin* pin = s->Pin(); pin && pin->Stub == s)
                pin->Stub = nullptr;
        }
        Wiring.Forget(o);
        // Repaint per object is skipped in a batch; DeleteSelected repaints once at the end.
        if (!Destroying)
            Invalidate(o);
    }
    // A component's stubs go with it; nothing may keep pointing at it. The
    // stubs of a few components are reached through their pins when all of
    // them are there; the others', and those of many, are picked out in one
    // walk.
    std::vector<size_t> stubPlaces;
    // Few means at most one component per eight objects. With 1000 objects, 100 components take
    // the pin route and 200 fall back to the one walk.
    const bool fewComponents = components.size() * 8 <= n;
    for (TIOBauteil* c : components) {
        if (!fewComponents) {
            owners.emplace(AddressKey(c));
            continue;
        }
        stubPlaces.clear();
        // The cursor is saved and restored so that finding the stubs does not move the search
        // position for later lookups.
        const size_t from = cursor;
        bool reached = true;
        for (auto* pins : {&c->Inputs, &c->Outputs})
            for (auto& pin : *pins)
                if (auto* stub = AsWire(pin->Stub); reached && stub && stub->OwnerComponent == c) {
                    const int64_t place = placeOf(stub);
                    reached = place >= 0;
                    stubPlaces.push_back(size_t(place));
                }
        cursor = from;
        // Pins suffice only when every stub counted in StubsOnSheet was found through them;
        // otherwise stubs may lie elsewhere and the owner goes to the walk below.
        if (reached && stubPlaces.size() == size_t(std::max(c->StubsOnSheet, 0))) {
            for (size_t place : stubPlaces)
                if (!doomed[place]) {
                    Wiring.Forget(Objects[place].get());
                    doom(place);
                }
        } else {
            owners.emplace(AddressKey(c));
        }
    }
    if (!owners.empty())
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(Objects[i + kAhead].get());
            if (auto* s = AsWire(Objects[i].get());
                s && s->OwnerComponent && owners.find(AddressKey(s->OwnerComponent))) {
                Wiring.Forget(s);
                doom(i);
            }
        }
    if (doomedCount == 0)
        return;
    std::vector<std::unique_ptr<TBauteil>> gone;
    gone.reserve(doomedCount);
    std::vector<TBauteil*> leaving;
    leaving.reserve(doomedCount);
    // Tags are moved with their objects only while they are in step; otherwise they are left for
    // syncTags.
    const bool tagged = tags_.size() == n;
    size_t kept = 0;
    // The compaction keeps the survivors in their order, so Order still rises with position.
    for (size_t i = 0; i < n; ++i) {
        if (doomed[i]) {
            leaving.push_back(Objects[i].get());
            gone.push_back(std::move(Objects[i]));
        } else {
            if (tagged)
                tags_[kept] = tags_[i];
            Objects[kept++] = std::move(Objects[i]);
        }
    }
    Objects.resize(kept);
    if (tagged)
        tags_.resize(kept);
    ++listChanges_;
    // Wiring gets the pointers while the objects are still alive, held in gone.
    Wiring.Removed(leaving);
    // Freed last first, as the sheet's own end does: stubs before their component.
    while (!gone.empty()) {
        if (gone.size() > kAhead)
            __builtin_prefetch(gone[gone.size() - 1 - kAhead].get());
        gone.pop_back();
    }
}

void TPlatine::DeleteSelected()
{
    const bool was = Destroying;
    std::vector<TBauteil*> doomed;
    std::vector<TSegment*> selectedPieces;
    size_t pieces = 0;
    // Each class once, in the order first met; the names are the classes'
    // own constants, so views stay valid after their objects are gone.
    std::vector<std::string_view> classes;
    // The back-of-list check handles runs of one class cheaply; the set catches classes that come
    // back later.
    std::unordered_set<std::string_view> seen;
    bool pinRemoved = false;
    // One walk: what is selected, and of the wire pieces, which are and how
    // many the sheet has.
    const auto collect = [&] {
        doomed.clear();
        selectedPieces.clear();
        classes.clear();
        seen.clear();
        pieces = 0;
        pinRemoved = false;
        const size_t n = Objects.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                __builtin_prefetch(Objects[i + kAhead].get());
            TBauteil* o = Objects[i].get();
            auto* s = AsWire(o);
            // Counts every wire piece on the sheet, selected or not, for DetachSelected.
            pieces += s != nullptr;
            if (!o->GetSelected())
                continue;
            doomed.push_back(o);
            if (s) {
                selectedPieces.push_back(s);
            } else if (auto* c = asComponent(o)) {
                const std::string_view cls = c->ClassName();
                if ((classes.empty() || classes.back() != cls) && seen.insert(cls).second)
                    classes.push_back(cls);
                pinRemoved |= isMacroPin(*c);
            }
        }
    };
    collect();
    if (!Destroying) {
        const uint64_t before = listChanges_;
        // Detaching may merge or cut pieces and so change the list; then the collected pointers
        // are stale and the walk is repeated.
        Wiring.DetachSelected(selectedPieces, pieces);
        if (listChanges_ != before)
            collect();   // pieces were merged or cut
    }
    // Deleting in a batch: renumbering follows once at the end.
    Destroying = true;
    DeleteObjects(doomed);
    Destroying = was;
    // When called during the sheet's own teardown, no renumbering, naming or repaint follows.
    if (!was) {
        // Classes are renumbered in name order, not in the order first met.
        std::sort(classes.begin(), classes.end());
        for (const auto cls : classes)
            RenumberClass(cls);
        SetSheetName(Name);
        CreateDdeItems();
        if (pinRemoved)
            UpdateOwnerMacroPins();
        repaint();
    }
    if (OnSelectionChanged)
        OnSelectionChanged(*this);
}

void TPlatine::BringToFront()
{
    std::vector<std::unique_ptr<TBauteil>> rest, front;
    // The split keeps the order within each group; selected objects go to the end of the list.
    for (auto& o : Objects)
        (o->GetSelected() ? front : rest).push_back(std::move(o));
    Objects = std::move(rest);
    for (auto& o : front)
        Objects.push_back(std::move(o));
    reordered();
    for (auto& o : Objects)
        if (o->GetSelected())
            Invalidate(o.get());
    // Numbers follow list order, so moving components changes the numbers of their classes. A
    // class is renumbered once for each selected component of that class.
    for (auto& o : Objects)
        if (auto* c = asComponent(o.get()); c && c->GetSelected())
            RenumberClass(c->ClassName());
    UpdateOwnerMacroPins();
}

void TPlatine::SendToBack()
{
    std::vector<std::unique_ptr<TBauteil>> front, rest;
    for (auto& o : Objects)
        (o->GetSelected() ? front : rest).push_back(std::move(o));
    // The selected objects go to the front of the list in reverse order.
    std::reverse(front.begin(), front.end());
    Objects.clear();
    for (auto& o : front)
        Objects.push_back(std::move(o));
    for (auto& o : rest)
        Objects.push_back(std::move(o));
    reordered();
    for (auto& o : Objects)
        if (auto* c = asComponent(o.get()); c && c->GetSelected())
            RenumberClass(c->ClassName());
    UpdateOwnerMacroPins();
}

TRect TPlatine::GetObjectsBounds(bool selectedOnly) const
{
    // When nothing matches, the default TRect is returned.
    TRect r;
    bool any = false;
    for (const auto& o : Objects) {
        if (selectedOnly && !o->GetSelected())
            continue;
        TRect b = o->GetBounds();
        if (!any) {
            r = b;
            any = true;
        } else {
            r.left = std::min(r.left, b.left);
            r.top = std::min(r.top, b.top);
            r.right = std::max(r.right, b.right);
            r.bottom = std::max(r.bottom, b.bottom);
        }
    }
    return r;
}

// ---- object stream ----

void TPlatine::SaveObjects(TWriter& w, bool selectedOnly)
{
    std::vector<TBauteil*> list;
    for (auto& o : Objects) {
        auto* s = AsWire(o.get());
        // Stubs are not written; reading recreates them through AttachPinWires.
        if (s && s->IsStub())
            continue;
        if (!selectedOnly || o->GetSelected())
            list.push_back(o.get());
    }
    // The count is written first so that LoadObjects can check it against the bytes left.
    w.WriteInteger(int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        TBauteil* o = list[i];
        if (i + kAhead < list.size())
            __builtin_prefetch(list[i + kAhead]);
        w.WriteString(o->ClassName());
        o->SaveToStream(w);
        if (auto* c = asComponent(o)) {
            if (c->FrontElement) {
                // This throws after the object's data has been written, leaving the stream partly
                // filled.
                if (!OnWriteElement)
                    throw std::logic_error("a front-panel element cannot be written without its designer");
                w.WriteBoolean(true);
                OnWriteElement(*this, *c, w);
            } else {
                w.WriteBoolean(false);
            }
        }
    }
    // Only file streams carry the print trailer; clipboard and copy streams end after the objects.
    if (w.stream().isFileStream())
        Print.WriteTrailer(w);
}

void TPlatine::LoadObjects(TReader& r, int version)
{
    TStream& s = r.stream();
    const bool onMacro = OwnerMacro != nullptr;
    static const char* const kCaption[] = {"Öffnen... ", "Reading... ", "Lecture... "};
    const int lang = UiLanguage();
    // An out-of-range language index falls back to the first caption.
    std::string caption = kCaption[lang >= 0 && lang <= 2 ? lang : 0];
    if (onMacro)
        caption += OwnerMacro->MacroName;
    if (!onMacro && SheetUi())
        SheetUi()->ProgressBegin(caption, s.isFileStream());
    // Ends the progress display on every way out, a failed read included; a macro sheet never
    // started one.
    struct EndProgress {
        bool active;
        ~EndProgress()
        {
            if (active && SheetUi())
                SheetUi()->ProgressEnd();
        }
    } endProgress{!onMacro};

    // A stream holding one byte or none reads nothing, and the progress display still ends.
    if (s.remaining() <= 1)
        return;
    const std::string outerContext = r.context();
    size_t at = s.position();
    const int32_t n = r.ReadInteger();
    // Every object takes at least two bytes, so with ten bytes left a count above five fails
    // before anything is allocated.
    if (n < 0 || size_t(n) > s.remaining() / kMinObjectBytes)
        r.fail("object count " + std::to_string(n) + " out of range", at);
    // Everything read is appended: a new component takes the next number of
    // its class and the others keep theirs, so only the new one is numbered,
    // named and given its items (the counts are taken once per class).
    std::unordered_map<std::string, int32_t> classCount;
    // The first component of a class counts that class's objects already on the sheet, the new one
    // included, and later ones add one. With three gates present, two read gates get 4 and 5.
    auto nextNumber = [&](const TIOBauteil& c) {
        auto [it, fresh] = classCount.try_emplace(std::string(c.ClassName()), 0);
        if (!fresh)
            return ++it->second;
        for (auto& o : Objects)   // the new one included
            if (auto* other = asComponent(o.get()); other && other->ClassName() == c.ClassName())
                ++it->second;
        return it->second;
    };
    for (int32_t i = 1; i <= n; ++i) {
        if (!onMacro && SheetUi())
            SheetUi()->ProgressStep(int(RoundHalfEven(Extended(i) / Extended(n) * 100.0L)));
        at = s.position();
        const std::string name = r.ReadString();
        std::unique_ptr<TBauteil> obj;
        try {
            obj = CreateObjectByName(name);
        } catch (const EClassNotFound& e) {
            throw StreamError(e.what(), at);
        }
        adopt(*obj);
        r.setContext(name);
        obj->LoadFromStream(r, version);
        r.setContext(outerContext);
        TBauteil& o = *obj;
        append(std::move(obj));
        if (auto* c = asComponent(&o)) {
            AttachPinWires(*c);
            numberComponent(*c, nextNumber(*c));
            nameComponent(*c);
            createDdeItemsOf(*c);
            // The callback reads any front-element data; without it, the stored flag has to be
            // false.
            if (OnComponentRead) {
                OnComponentRead(*this, *c, version, r);
            } else {
                // Without a panel designer no element can be read.
                const size_t elementAt = s.position();
                if (r.ReadBoolean())
                    r.fail("front-panel element data cannot be read without a panel designer", elementAt);
            }
            c->OnBeforePinChange = [this](TIOBauteil* x) { BeforePinChange(*x); };
            c->OnAfterPinChange = [this](TIOBauteil* x) { AfterPinChange(*x); };
            if (auto* pin = dynamic_cast<TBTPin*>(c)) {
                pin->OnLabelChanged = [this](TBTPin& p) { pinLabelChanged(p); };
                UpdateOwnerMacroPins();
            }
            if (auto* macro = dynamic_cast<TMakro*>(c); macro && PanelSeam())
                PanelSeam()->SetPanelCaption(
                    *macro, "Makro " + std::to_string(macro->Number) + ": " + macro->MacroName);
        }
        // Everything read ends up selected; PasteStream reselects exactly these objects.
        o.SetSelected(true);
    }
    // Older versions and non-file streams carry no print trailer.
    if (version > 39 && s.isFileStream())
        Print.ReadTrailer(r);
}

void TPlatine::CopySelection()
{
    TStream& s = *ClipboardStream;
    // The stream is cleared first, so the clipboard holds only this selection, and it is rewound
    // for the next read.
    s.clear();
    TWriter w(s);
    SaveObjects(w, true);
    s.seek(0);
    if (TSheetUi* ui = SheetUi())
        ui->CopyAsMetafile(*this);
    if (OnSelectionChanged)
        OnSelectionChanged(*this);
}

void TPlatine::PasteStream(TStream& s, int version)
{
    // Nothing is pasted while ToolMode is already 3 or when the stream holds fewer than three
    // bytes.
    if (ToolMode == 3 || s.size() < 3)
        return;
    PreviousToolMode = ToolMode;
    ToolMode = 3;
    // Old objects are deselected so that only the pasted ones stay selected after loading.
    SelectAll(false);
    s.seek(0);
    TReader r(s);
    try {
        LoadObjects(r, version);
    } catch (...) {
        s.seek(0);
        ToolMode = PreviousToolMode;
        throw;
    }
    s.seek(0);
    if (OnPasteStarted)
        OnPasteStarted(*this, GetObjectsBounds(true));
    // Deselect and select again so that elements and macro panels follow.
    for (auto& o : Objects)
        if (o->GetSelected()) {
            SelectObject(o.get(), false);
            SelectObject(o.get(), true);
        }
}

bool TPlatine::CanPaste() const
{
    // Tests only that the stream holds data, not that it can be read.
    return ClipboardStream && ClipboardStream->size() > 0;
}

bool TPlatine::HasSelection() const
{
    return std::any_of(Objects.begin(), Objects.end(), [](const auto& o) { return o->GetSelected(); });
}

void TPlatine::SelectAll(bool v)
{
    for (auto& o : Objects)
        SelectObject(o.get(), v);
}

bool TPlatine::SingleComponentSelected() const
{
    int n = 0;
    for (const auto& o : Objects)
        if (o->GetSelected() && asComponent(o.get()))
            ++n;
    return n == 1;
}

bool TPlatine::SingleMacroSelected() const
{
    if (!SingleComponentSelected())
        return false;
    for (const auto& o : Objects)
        if (o->GetSelected() && asComponent(o.get()))
            return dynamic_cast<TMakro*>(o.get()) != nullptr;
    return false;
}

bool TPlatine::CanEditSelection() const
{
    std::vector<const TBauteil*> sel;
    const TBauteil* p = nullptr;
    for (const auto& o : Objects) {
        // Wire pieces never count for editing.
        if (!o->GetSelected() || AsWire(o.get()))
            continue;
        sel.push_back(o.get());
        if (o->HasDialog)
            p = o.get();
    }
    // A selection in which no object has a dialog cannot be edited.
    if (!p)
        return false;
    if (sel.size() <= 1)
        return true;
    // More than one selected non-wire object is editable only when all share the class of the last
    // one that has a dialog.
    return std::all_of(sel.begin(), sel.end(),
                       [p](const TBauteil* o) { return o->ClassName() == p->ClassName(); });
}

void TPlatine::EditSelection()
{
    // The first selected object with a dialog is the one that opens.
    TBauteil* edited = nullptr;
    for (auto& o : Objects)
        if (o->GetSelected() && o->HasDialog) {
            edited = o.get();
            break;
        }
    if (edited) {
        const int result = edited->EditProperties();
        int nonWires = 0;
        for (auto& o : Objects)
            if (o->GetSelected() && !AsWire(o.get()))
                ++nonWires;
        // The offer to copy properties comes only when the dialog returns 1 and more than one
        // non-wire object is selected.
        if (result == 1 && nonWires > 1 &&
            MessageBox(Translate("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"),
                       Translate("Eigenschaften"), MB_YESNO, MB_ICONQUESTION) == IDYES) {
            TStream copy(false);
            TWriter w(copy);
            edited->SaveToStream(w);
            std::vector<TBauteil*> targets;
            // Only same-class objects that come after the edited one in the list receive its data.
            bool after = false;
            for (auto& o : Objects) {
                if (o.get() == edited) {
                    after = true;
                    continue;
                }
                // Only an object of the very same class can read this data.
                if (after && o->GetSelected() && !AsWire(o.get()) && o->ClassName() == edited->ClassName())
                    targets.push_back(o.get());
            }
            for (TBauteil* o : targets) {
                copy.seek(0);
                // Position is kept, since the copied data holds the edited object's coordinates.
                const int32_t x = o->X, y = o->Y;
                // The hardware interface is released before the object is reloaded from the copied
                // data.
                o->ReleaseHardwareInterface();
                TReader r(copy);
                r.setContext(std::string(o->ClassName()));
                o->LoadFromStream(r, kMemoryCopyVersion);
                o->X = x;
                o->Y = y;
                if (auto* c = asComponent(o)) {
                    // The layout is refreshed and the stubs rebuilt, because the copied data may
                    // change the pins.
                    c->UpdateLayout();
                    AfterPinChange(*c);
                } else {
                    Invalidate(o);
                }
            }
        }
    }
    // Runs whether or not anything was edited.
    NormalizeAroundSelection();
}

void TPlatine::MirrorSelected()
{
    // Only the first selected component is mirrored.
    TIOBauteil* c = nullptr;
    for (auto& o : Objects)
        if (o->GetSelected())
            if ((c = asComponent(o.get())))
                break;
    if (!c)
        return;
    c->SetMirrored(!c->Mirrored);
    // Stubs are rebuilt at the mirrored pin positions, and every pin is marked unconnected before
    // the wiring is normalized.
    RemovePinStubs(*c);
    AttachPinWires(*c);
    for (auto* list : {&c->Inputs, &c->Outputs})
        for (auto& p : *list)
            p->Connected = false;
    NormalizeAroundSelection();
    repaint();
}

void TPlatine::RenumberClass(std::string_view className)
{
    // Numbers run from 1 in list order. A tag matches only components, so the static_cast targets
    // a component.
    int32_t k = 0;
    syncTags();
    for (size_t i = 0; i < Objects.size(); ++i)
        if (tagAt(i).componentClass == className)
            numberComponent(static_cast<TIOBauteil&>(*Objects[i]), ++k);
}

void TPlatine::numberComponent(TIOBauteil& c, int32_t k)
{
    c.SetNumber(k);
    Invalidate(&c);
    c.Renumbered();
    TPanelSeam* panel = PanelSeam();
    // Macros get a panel caption and front elements an element name, each only when a panel seam
    // exists.
    if (auto* m = asMacro(c); m && panel)
        panel->SetPanelCaption(*m, m->GetDefaultName() + " " + std::to_string(k) + ": " + m->MacroName);
    if (c.FrontElement && panel)
        panel->SetElementName(c, c.Prefix + std::to_string(k));
}

void TPlatine::SetSheetName(const std::string& name)
{
    // nameComponent recurses into macro sheets, naming each one this name, an underscore, the
    // macro's prefix and its number; sheet A with macro prefix M and number 2 gives A_M2.
    Name = name;
    syncTags();
    for (size_t i = 0; i < Objects.size(); ++i)
        if (!tagAt(i).componentClass.empty())
            nameComponent(static_cast<TIOBauteil&>(*Objects[i]));
}

void TPlatine::nameComponent(TIOBauteil& c)
{
    if (auto* m = asMacro(c); m && m->OwnSheet())
        m->OwnSheet()->SetSheetName(Name + "_" + m->Prefix + std::to_string(m->Number));
    c.SetDdeServerPath(Name);
}

void TPlatine::CreateDdeItems()
{
    syncTags();
    for (size_t i = 0; i < Objects.size(); ++i)
        if (!tagAt(i).componentClass.empty())
            createDdeItemsOf(static_cast<TIOBauteil&>(*Objects[i]));
}

void TPlatine::createDdeItemsOf(TIOBauteil& c)
{
    // A macro's sheet that has not been named yet makes no items.
    if (OwnerMacro && Name == "MAIN")
        return;
    c.CreateDdeServerItems();
    // Recurses into the macro's own sheet.
    if (auto* m = asMacro(c); m && m->OwnSheet())
        m->OwnSheet()->CreateDdeItems();
}

// ---- macros ----

std::vector<TBTPin*> TPlatine::MacroPins() const
{
    std::vector<TBTPin*> pins;
    for (const auto& o : Objects)
        if (auto* p = dynamic_cast<TBTPin*>(o.get()))
            pins.push_back(p);
    return pins;
}

void TPlatine::UpdateOwnerMacroPins(int removing)
{
    // Matters only on a macro's inner sheet.
    if (!OwnerMacro)
        return;
    const std::vector<TBTPin*> pins = MacroPins();
    // removing subtracts pins that are still in the list but about to go; the count never drops
    // below zero.
    OwnerMacro->SetPinCount(std::max(0, int32_t(pins.size()) - removing));
    // Every number from 1 to PinCount takes the label of each pin with that number, so a later pin
    // with the same number overwrites an earlier one's name.
    for (int32_t n = 1; n <= OwnerMacro->PinCount; ++n)
        for (TBTPin* p : pins)
            if (p->Number == n)
                OwnerMacro->SetPinName(n, p->PinLabel);
}

void TPlatine::pinLabelChanged(TBTPin& p)
{
    Invalidate(&p);
    // Only that pin's name is updated; the count stays as it is.
    if (OwnerMacro)
        OwnerMacro->SetPinName(p.Number, p.PinLabel);
}

void TPlatine::WriteMacroData(const TMakro& m, TWriter& w)
{
    TMacroPanelRecord rec = m.PanelRecord;
    rec.Form = -2;
    if (TPanelSeam* panel = PanelSeam())
        panel->FillPanelRecord(const_cast<TMakro&>(m), rec);
    // The record is always written: a reader expects it after the name.
    rec.Write(w);
    if (TPlatine* inner = m.OwnSheet()) {
        inner->SaveObjects(w, false);
    } else {
        // A macro without a sheet is written as an empty object list in the same format, so the
        // reader can still call LoadObjects.
        w.WriteInteger(0);
        if (w.stream().isFileStream())
            TPrintSettings().WriteTrailer(w);
    }
    if (TPanelSeam* panel = PanelSeam())
        panel->WriteDesignerSection(const_cast<TMakro&>(m), w);
    else
        WriteEmptyDesignerSection(w);
}

void TPlatine::ReadMacroData(TMakro& m, TReader& r, int version, TPlatine* parent)
{
    // Macros inside macros are read recursively: a damaged or crafted file
    // must not nest deeper than the stack allows.
    static thread_local int depth = 0;
    // The thread_local depth counts nested reads; the guard lowers it again even when a read
    // throws.
    if (depth >= kMaxMacroNesting)
        r.fail("macros nested deeper than " + std::to_string(kMaxMacroNesting), r.stream().position());
    struct Nest {
        Nest() { ++depth; }
        ~Nest() { --depth; }
    } nest;
    const TMacroPanelRecord rec = TMacroPanelRecord::Read(r);
    // A parent's OnMacroRead replaces the default reading of the macro's content.
    if (parent && parent->OnMacroRead)
        parent->OnMacroRead(m, r, *parent, version);
    else
        readMacroContent(m, r, version, parent);
    // The record is stored and applied only after the content has been read.
    m.PanelRecord = rec;
    if (TPanelSeam* panel = PanelSeam())
        panel->ApplyPanelRecord(m, rec, r.stream().isFileStream());
}

void TPlatine::readMacroContent(TMakro& m, TReader& r, int version, TPlatine* parent)
{
    // A fresh sheet each time: reading into a macro again replaces its
    // contents instead of leaving the old sheet behind.
    auto sheet = std::make_unique<TPlatine>();
    sheet->ParentSheet = parent;
    sheet->OwnerMacro = &m;
    // The parent's clipboard, palette and callbacks are copied so nested sheets read, write and
    // remove objects the same way.
    if (parent) {
        sheet->ClipboardStream = parent->ClipboardStream;
        sheet->Palette = parent->Palette;
        sheet->OnComponentRead = parent->OnComponentRead;
        sheet->OnWriteElement = parent->OnWriteElement;
        sheet->OnMacroRead = parent->OnMacroRead;
        sheet->OnComponentRemoved = parent->OnComponentRemoved;
    }
    TPlatine& inner = *sheet;
    // OwnerMacro is set before loading, so the inner LoadObjects shows no progress display.
    m.SetOwnSheet(std::move(sheet));
    inner.LoadObjects(r, version);
    if (TPanelSeam* panel = PanelSeam())
        panel->ReadDesignerSection(m, r, version);
    else
        ReadEmptyDesignerSection(r, version);
    inner.NormalizeWires();
    // Pin names are taken after the wires are normalized, once all macro pins are on the inner
    // sheet.
    inner.UpdateOwnerMacroPins();
}

// ---- wires ----

void TPlatine::AttachPinWires(TIOBauteil& c)
{
    // Each pin gets a zero-length piece at its position, tied back through owner, direction and
    // index in its own list. StubsOnSheet counts these pieces for DeleteObjects.
    auto attach = [&](std::vector<std::unique_ptr<TBauteilPin>>& pins, bool input) {
        for (size_t i = 0; i < pins.size(); ++i) {
            TBauteilPin& pin = *pins[i];
            TSegment& s = AddWirePiece({pin.X, pin.Y}, {pin.X, pin.Y});
            s.OwnerComponent = &c;
            s.IsInput = input;
            s.PinIndex = int32_t(i);
            s.Selected = true;
            pin.Stub = &s;
            ++c.StubsOnSheet;
        }
    };
    attach(c.Inputs, true);
    attach(c.Outputs, false);
}

void TPlatine::RemovePinStubs(TIOBauteil& c)
{
    std::vector<TBauteil*> stubs;
    // A full walk, so stubs are found even when a pin no longer points to them.
    for (auto& o : Objects)
        if (auto* s = AsWire(o.get()); s && s->OwnerComponent == &c)
            stubs.push_back(s);
    DeleteObjects(stubs);
}

TSegment& TPlatine::AddWirePiece(TPoint a, TPoint b)
{
    auto s = std::make_unique<TSegment>();
    // The piece is oriented after its points are set. Apart from append's notice it is not
    // rewired; AddWire adds that step.
    s->SetPoints(a, b);
    s->Orient();
    s->Sheet = this;
    s->Palette = Palette;
    TSegment& ref = *s;
    append(std::move(s));
    Invalidate(&ref);
    return ref;
}

void TPlatine::AddWire(TPoint a, TPoint b)
{
    Wiring.AroundNewPiece(AddWirePiece(a, b));
}

void TPlatine::NormalizeAroundSelection()
{
    Wiring.AroundSelection();
}

void TPlatine::DetachSelectedWires()
{
    Wiring.DetachSelected();
}

void TPlatine::NormalizeWires()
{
    Wiring.All();
}

TSegment* TPlatine::FindPinRootAt(TPoint p) const
{
    // Searched from the end; of several hits the one nearest the start wins.
    TSegment* found = nullptr;
    // The walk runs backwards and each hit replaces the last one, so the lowest index wins.
    for (size_t i = Objects.size(); i-- > 0;)
        if (auto* s = AsWire(Objects[i].get()); s && s->HitPinRoot(p))
            found = s;
    return found;
}

bool TPlatine::IsOverWiringPoint(TPoint p) const
{
    for (const auto& o : Objects)
        if (auto* s = AsWire(o.get()); s && s->HitWiringPoint(p))
            return true;
    return false;
}

TPoint TPlatine::OrthogonalEnd(TPoint anchor, TPoint p)
{
    // A tie goes vertical. From anchor (0,0), point (5,5) gives (0,5) and point (6,5) gives (6,0).
    if (std::abs(p.y - anchor.y) >= std::abs(p.x - anchor.x))
        return {anchor.x, p.y};
    return {p.x, anchor.y};
}

void TPlatine::BeforePinChange(TIOBauteil& c)
{
    // Detaches the selected wires whichever component is changing.
    DetachSelectedWires();
}

void TPlatine::AfterPinChange(TIOBauteil& c)
{
    // Stubs are rebuilt for the new pin layout before the wiring around the selection is
    // normalized.
    RemovePinStubs(c);
    AttachPinWires(c);
    NormalizeAroundSelection();
    // A macro redraws only itself; any other component repaints the whole sheet.
    if (dynamic_cast<TMakro*>(&c))
        Invalidate(&c);
    else
        repaint();
}

} // namespace vk
