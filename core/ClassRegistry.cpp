/*
 * Keeps one process-wide table of class names and factories, built on first use, with a second
 * table of old names. Lookups fold ASCII case, and CreateObjectByName tries the old names before
 * the registered ones.
 */
#include "core/ClassRegistry.h"

#include "core/BT_Jump.h"
#include "core/BT_Textlabel.h"
#include "core/BtPin.h"
#include "core/GrundBT.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Segment.h"

#include <unordered_map>

namespace vk {

namespace {

struct Entry {
    std::string name;
    TObjectFactory factory;
};

struct Registry {
    std::vector<Entry> entries;
    // Holds a position in entries, so names come out in registration order while lookups stay
    // hashed.
    std::unordered_map<std::string, size_t> index;   // lower-cased name -> entry
    std::unordered_map<std::string, TAliasFactory> aliases;   // lower-cased old name
};

Registry& registry()
{
    // A function-local static is built on the first call, so registration works whatever order the
    // start-up code runs in.
    static Registry r;
    return r;
}

// Class names are ASCII identifiers; only ASCII letters fold.
std::string folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

const Entry* find(std::string_view name)
{
    const Registry& r = registry();
    auto it = r.index.find(folded(name));
    return it == r.index.end() ? nullptr : &r.entries[it->second];
}

} // namespace

EClassNotFound::EClassNotFound(std::string_view name)
    : std::runtime_error("Klasse " + std::string(name) + " nicht gefunden"), name_(name)
{
}

void RegisterClass(std::string_view name, TObjectFactory factory)
{
    Registry& r = registry();
    std::string key = folded(name);
    // A second spelling that folds to the same key, such as "tbauteil" after "TBauteil", is
    // dropped.
    if (r.index.count(key))
        return;
    // The index is taken before push_back, so it is the new entry's position.
    r.index.emplace(std::move(key), r.entries.size());
    r.entries.push_back({std::string(name), factory});
}

bool IsClassRegistered(std::string_view name)
{
    return find(name) != nullptr;
}

std::string RegisteredClassName(std::string_view name)
{
    const Entry* e = find(name);
    return e ? e->name : std::string();
}

std::vector<std::string> RegisteredClassNames()
{
    std::vector<std::string> names;
    for (const Entry& e : registry().entries)
        names.push_back(e.name);
    return names;
}

void RegisterClassAlias(std::string_view oldName, TAliasFactory factory)
{
    registry().aliases.emplace(folded(oldName), factory);
}

bool IsClassAlias(std::string_view name)
{
    return registry().aliases.count(folded(name)) != 0;
}

std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name)
{
    const Registry& r = registry();
    // The alias factory receives the name as the caller spelled it, not folded, and runs
    // AfterConstruction itself.
    if (auto it = r.aliases.find(folded(name)); it != r.aliases.end())
        return it->second(name);
    const Entry* e = find(name);
    if (!e)
        throw EClassNotFound(name);
    std::unique_ptr<TBauteil> obj = e->factory();
    obj->AfterConstruction();
    return obj;
}

void RegisterCoreClasses()
{
    RegisterClass<TBauteil>();
    RegisterClass<TIOBauteil>();
    RegisterClass<TSegment>();
    RegisterClass<TGrundBT>();
    RegisterClass<TBTJump>();
    RegisterClass<TText>();
    RegisterClass<TMakro>();
    RegisterClass<TBTPin>();
}

} // namespace vk
