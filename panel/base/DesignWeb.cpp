// The designer's side of the web pages: which elements a page holds and in
// which order, and which element an action or a submitted form reaches.
#include "panel/base/FP_Designer.h"

#include "core/Globals.h"

#include <algorithm>

namespace vk {

void TDesign::BuildWebPage(int n, const std::string& webName, TStringList& lines)
{
    // Sorted by WebSort into a copy; the stable sort keeps ElementList order for equal keys.
    std::vector<TFP_Element*> sorted;
    sorted.reserve(ElementList.size());
    for (auto& e : ElementList)
        sorted.push_back(e.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TFP_Element* a, const TFP_Element* b) { return a->WebSort < b->WebSort; });
    for (TFP_Element* e : sorted) {
        // A negative n takes elements of every panel; unpublished elements are skipped in both
        // modes.
        if ((n >= 0 && e->FrontplattenNR != n) || !e->GetPublished())
            continue;
        auto* nested = dynamic_cast<TDesign*>(e);
        // With a web name only the element of that name is written, as a snapshot, and every
        // nested design is searched for it under the same panel filter.
        if (!webName.empty()) {
            if (e->GetWebName() == webName)
                e->WebPageSnapshot(lines);
            if (nested)
                nested->BuildWebPage(n, webName, lines);
        } else if (nested) {
            // Without a web name a nested design is written whole: optional title, its head lines,
            // its elements of all panels, its foot, and a rule after a shown title.
            if (nested->ShowWebTitle)
                nested->WebTitle(lines);
            lines.insert(lines.end(), nested->WebHead.begin(), nested->WebHead.end());
            nested->BuildWebPage(-1, {}, lines);
            lines.insert(lines.end(), nested->WebFoot.begin(), nested->WebFoot.end());
            if (nested->ShowWebTitle)
                lines.push_back("<HR>");
        } else {
            if (e->ShowWebTitle)
                lines.push_back("</BR>");
            e->WebPage(lines);
        }
    }
}

namespace {

// Cuts the data at "&" the way the forms join their fields. A text without
// "&" gives an empty part first, then the text.
std::vector<std::string> SplitWebData(const std::string& data)
{
    std::vector<std::string> parts;
    std::string rest = data;
    for (;;) {
        // For "a=1&b=2" the parts are "a=1" and "b=2"; a trailing "&" leaves an empty last part.
        const size_t amp = rest.find('&');
        if (amp == std::string::npos) {
            parts.push_back(rest);
            return parts;
        }
        parts.push_back(rest.substr(0, amp));
        rest = rest.substr(amp + 1);
    }
}

} // namespace

void TDesign::ApplyWebAction(const std::string& data, int code)
{
    // Without "&" the data becomes an empty part and the data itself; the empty part has no name
    // and is skipped below.
    const std::vector<std::string> parts = data.find('&') == std::string::npos
                                               ? std::vector<std::string>{std::string(), data}
                                               : SplitWebData(data);
    for (std::string part : parts) {
        // Form fields carry "Client<c>.FPL<p>." before the web name.
        const size_t at = part.find("MainModul");
        // Drops everything before the marker, so only the web name and value remain.
        if (at != std::string::npos)
            part.erase(0, at);
        const size_t eq = part.find('=');
        const std::string name = part.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : part.substr(eq + 1);
        if (name.empty())
            continue;
        // The list may change under an action (a macro panel rebuilt): walk a copy.
        std::vector<TFP_Element*> elements;
        for (auto& e : ElementList)
            elements.push_back(e.get());
        for (TFP_Element* e : elements) {
            if (e->GetWebName() == name && e->GetPublished()) {
                // Code 12 hands the field's value over; any other code is passed on as the action.
                if (code == 12)
                    e->WebSubmit(value);
                else
                    e->WebAction(code);
            }
            // Each nested design gets the already trimmed part and looks for the name among its
            // own elements.
            if (auto* nested = dynamic_cast<TDesign*>(e))
                nested->ApplyWebAction(part, code);
        }
    }
}

namespace {

std::string DesignCell(const std::string& text)
{
    return "<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>" + HtmlEscape(text) + "</div></th>";
}

} // namespace

void TDesign::WebTitle(TStringList& lines)
{
    if (ShowWebTitle && Program().Running)
        lines.push_back("</BR></BR>");
    lines.push_back("<table border=\"0\" width=\"100%\" bgcolor=#666666><colgroup><col width=\"40\">"
                    "<col width=\"100\"><col width=\"150\"></colgroup><tr>");
    // While running the web-name cell stays empty; at design time it shows the name.
    if (Program().Running) {
        lines.push_back(DesignCell(""));
        lines.push_back(DesignCell(""));
    } else {
        lines.push_back(DesignCell(""));
        lines.push_back(DesignCell(GetWebName()));
    }
    lines.push_back(DesignCell(ElementName));
    lines.push_back("</tr></table>");
}

void TDesign::WebPageSnapshot(TStringList& lines)
{
    TFP_Element::WebPageSnapshot(lines);
    // After its own snapshot, the design adds all its elements from every panel.
    BuildWebPage(-1, {}, lines);
}

bool TDesign::GetPublished() const
{
    // A design with a dialog handler counts as published; otherwise it is published only if one of
    // its elements is, so an empty design is not.
    if (PanelDialogHandler)
        return true;
    return std::any_of(ElementList.begin(), ElementList.end(), [](auto& e) { return e->GetPublished(); });
}

} // namespace vk
