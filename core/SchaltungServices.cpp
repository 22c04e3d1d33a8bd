// Sheet services: retained states, the object tree, selection queries,
// loose-wire clean-up, the jump list and the rubber-band lines.
#include "core/BT_Jump.h"
#include "core/BtPin.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/PanelSeam.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/Paths.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vk {

// Drops the extension from the file name, upper-cases the rest and keeps the project's folder, so
// a project file named demo.x gives DEMO_Default.set beside it; an empty name means the project
// was never saved.
std::string StateFileName(const std::string& projectFile)
{
    if (projectFile.empty())
        return DataFolder() + "UNSAVED_Default.set";
    std::string name = ExtractFileName(projectFile);
    std::string ext = ExtractFileExt(name);
    // A name without an extension has an empty ext and stays whole.
    name.resize(name.size() - ext.size());
    return ExtractFilePath(projectFile) + QString::fromStdString(name).toUpper().toStdString() + "_Default.set";
}

// Macros store nothing themselves: their own sheets are walked instead, so states nested at any
// depth land in the same ini, each object under the Name of the sheet that holds it.
void TPlatine::SaveStates(TIniFile& ini)
{
    for (auto& o : Objects) {
        if (auto* m = dynamic_cast<TMakro*>(o.get())) {
            if (m->OwnSheet())
                m->OwnSheet()->SaveStates(ini);
        } else {
            o->SaveState(ini, Name);
        }
    }
}

// Mirrors SaveStates object for object, passing mode down to every nested macro sheet.
void TPlatine::LoadStates(TIniFile& ini, int mode)
{
    for (auto& o : Objects) {
        if (auto* m = dynamic_cast<TMakro*>(o.get())) {
            if (m->OwnSheet())
                m->OwnSheet()->LoadStates(ini, mode);
        } else {
            o->LoadState(ini, Name, mode);
        }
    }
}

// Walks the list from last to first. Each component may give two nodes, one for its dialog and one
// for its panel element. A macro becomes a node holding its own sheet's tree.
void TPlatine::FillObjectTree(std::vector<TObjectTreeNode>& parent,
                              const std::function<bool(TBauteil&)>& ofClass)
{
    // While a run is on, only items that can be adjusted at runtime are listed.
    const bool running = Program().Running;
    for (size_t k = Objects.size(); k-- > 0;) {
        TBauteil* o = Objects[k].get();
        auto* c = dynamic_cast<TIOBauteil*>(o);
        // The suffix shown after a component's text, e.g. Prefix "G" and Number 3 give " (G3)".
        const std::string tag = c ? " (" + c->Prefix + std::to_string(c->Number) + ")" : std::string();
        if (auto* m = dynamic_cast<TMakro*>(o)) {
            TObjectTreeNode node{m->MacroName + tag, m, false, {}};
            if (m->OwnSheet())
                m->OwnSheet()->FillObjectTree(node.Children, ofClass);
            // A macro whose sheet lists nothing is left out, so empty branches never appear.
            if (!node.Children.empty())
                parent.push_back(std::move(node));
            continue;
        }
        // Wires and texts are skipped; an empty ofClass accepts every component.
        if (!c || (ofClass ? !ofClass(*o) : false))
            continue;
        if (o->HasDialog && (!running || c->RuntimeAdjustable)) {
            std::string text = c->ClassName() == "TBTPin"
                                   ? "Pin " + static_cast<TBTPin*>(c)->PinLabel + tag
                                   : c->GetLabel() + tag;
            parent.push_back({text, c, false, {}});
        }
        std::string tab, hint;
        bool adjustable = false;
        // The element node needs an installed panel seam that reports the element's tab and hint.
        if (c->FrontElement && PanelSeam() && PanelSeam()->ElementInfo(*c, tab, hint, adjustable) &&
            (!running || adjustable))
            parent.push_back({c->GetLabel() + tag + " (" + tab + "->" + hint + ")", c, true, {}});
    }
    // The stable sort keeps equal texts in the reverse drawing order the walk produced.
    std::stable_sort(parent.begin(), parent.end(),
                     [](const TObjectTreeNode& a, const TObjectTreeNode& b) { return a.Text < b.Text; });
}

// Wire pieces never count, so a selection made of wires alone gives 0.
int TPlatine::SelectedCount() const
{
    int n = 0;
    for (auto& o : Objects)
        if (o->Selected && !dynamic_cast<TSegment*>(o.get()))
            ++n;
    return n;
}

// Null both when nothing but wires is selected and when more than one other object is.
TBauteil* TPlatine::SelectedObject() const
{
    TBauteil* found = nullptr;
    for (auto& o : Objects)
        if (o->Selected && !dynamic_cast<TSegment*>(o.get())) {
            if (found)
                return nullptr;
            found = o.get();
        }
    return found;
}

namespace {
uint64_t key(int32_t x, int32_t y)
{
    // Going through uint32_t keeps negative coordinates apart: (-1, 0) gives 0xFFFFFFFF00000000.
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}
} // namespace

bool TPlatine::SelectLooseWire()
{
    // Zero-length pieces that are no pin stubs go first.
    std::vector<TBauteil*> empty;
    for (auto& o : Objects)
        if (auto* w = dynamic_cast<TSegment*>(o.get()); w && !w->IsStub() && w->X1 == w->X2 && w->Y1 == w->Y2)
            empty.push_back(w);
    // Collected first and deleted afterwards, so Objects is not changed while it is walked.
    for (TBauteil* w : empty)
        DeleteObject(w);

    // How many ends of unselected pieces meet at each point.
    std::unordered_map<uint64_t, int> ends;
    for (auto& o : Objects)
        if (auto* w = dynamic_cast<TSegment*>(o.get()); w && !w->Selected) {
            ++ends[key(w->X1, w->Y1)];
            ++ends[key(w->X2, w->Y2)];
        }
    // From the end of the list: the last such piece in drawing order is the one picked.
    for (size_t k = Objects.size(); k-- > 0;) {
        auto* w = dynamic_cast<TSegment*>(Objects[k].get());
        if (!w || w->IsStub() || w->Selected)
            continue;
        // Its own ends count once each.
        if (ends[key(w->X1, w->Y1)] <= 1 || ends[key(w->X2, w->Y2)] <= 1) {
            // One piece per call; the caller repeats to find more.
            SelectObject(w, true);
            return true;
        }
    }
    return false;
}

// Rebuilt from scratch in drawing order, so it holds exactly the jump objects now on this sheet.
void TPlatine::CollectJumps()
{
    JumpList.clear();
    for (auto& o : Objects)
        if (dynamic_cast<TBTJump*>(o.get()))
            JumpList.push_back(o.get());
}

std::vector<TGummibandPoint> TPlatine::RubberBandPoints() const
{
    std::vector<TGummibandPoint> bands;
    // Only ends of unselected pieces can hold a selected piece in place.
    std::unordered_set<uint64_t> fixedEnds;
    for (auto& o : Objects)
        if (auto* t = dynamic_cast<TSegment*>(o.get()); t && !t->Selected) {
            fixedEnds.insert(key(t->X1, t->Y1));
            fixedEnds.insert(key(t->X2, t->Y2));
        }
    std::unordered_set<uint64_t> started;
    for (auto& o : Objects) {
        auto* s = dynamic_cast<TSegment*>(o.get());
        if (!s || !s->Selected)
            continue;
        for (TPoint p : {s->Start(), s->End()})
            if (fixedEnds.count(key(p.x, p.y)) && started.insert(key(p.x, p.y)).second)
                bands.push_back({p.x, p.y, p.x, p.y});
    }
    return bands;
}

} // namespace vk
