/*
 * Keeps one table of element factories keyed by class name without regard to case, created on
 * first use so registrations made at any point during startup land in it; creation looks the name
 * up and calls the stored factory.
 */
#include "panel/base/ElementRegistry.h"

#include "panel/base/FP_Element.h"
#include "panel/base/FP_Flaeche.h"
#include "panel/base/FP_Label.h"
#include "panel/base/FP_Logo.h"
#include "panel/base/FP_Rahmen.h"
#include "panel/base/FP_Skale.h"

#include <QString>

#include <map>

namespace vk {

namespace {

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        // Compares through QString, so "TRahmen" and "trahmen" are one key.
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }
};

std::map<std::string, ElementFactory, CaseLess>& Table()
{
    static std::map<std::string, ElementFactory, CaseLess> t;
    return t;
}

} // namespace

void RegisterElementClass(std::string_view className, ElementFactory factory)
{
    // Replacing an equal key keeps the spelling first registered, which RegisteredElementClasses
    // lists in case-insensitive order.
    Table()[std::string(className)] = std::move(factory);
}

std::unique_ptr<TFP_Element> CreateElementByName(std::string_view className)
{
    auto it = Table().find(std::string(className));
    if (it == Table().end())
        return nullptr;
    return it->second();
}

bool IsElementClassRegistered(std::string_view className)
{
    return Table().count(std::string(className)) != 0;
}

std::vector<std::string> RegisteredElementClasses()
{
    std::vector<std::string> names;
    for (const auto& [name, f] : Table())
        names.push_back(name);
    return names;
}

void RegisterDecorationClasses()
{
    RegisterElementClass<TBeschriftung>();
    RegisterElementClass<TFlaeche>();
    RegisterElementClass<TRahmen>();
    RegisterElementClass<TLogo>();
    RegisterElementClass<TSkale>();
}

} // namespace vk
