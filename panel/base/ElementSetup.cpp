/*
 * Holds two tables of callbacks keyed by exact component class name, one run on element creation
 * and one once its data is read; each Apply looks up the component's ClassName() and calls the
 * matching callback.
 */
#include "panel/base/ElementSetup.h"

#include "core/Iobt.h"

#include <map>

namespace vk {

namespace {

using Table = std::map<std::string, ElementSetupFn, std::less<>>;

Table& setups()
{
    static Table t;
    return t;
}

Table& readies()
{
    static Table t;
    return t;
}

void apply(Table& t, TIOBauteil& c, TFP_Element& e)
{
    const auto it = t.find(c.ClassName());
    // No entry, or an empty function registered, does nothing.
    if (it != t.end() && it->second)
        it->second(c, e);
}

} // namespace

void RegisterElementSetup(std::string_view componentClass, ElementSetupFn fn)
{
    setups()[std::string(componentClass)] = std::move(fn);
}

void RegisterElementReady(std::string_view componentClass, ElementSetupFn fn)
{
    readies()[std::string(componentClass)] = std::move(fn);
}

void ApplyElementSetup(TIOBauteil& c, TFP_Element& e) { apply(setups(), c, e); }

void ApplyElementReady(TIOBauteil& c, TFP_Element& e) { apply(readies(), c, e); }

} // namespace vk
