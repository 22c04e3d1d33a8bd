/*
 * Keeps one process-wide list holding a name, a type key and a factory for each interface class,
 * searched linearly with case-insensitive names. Registration rejects a name already held by
 * another type, and CreateInterface builds a new driver from the stored name.
 */
#include "hardware/framework/InterfaceRegistry.h"

#include "core/ClassRegistry.h"
#include "hardware/framework/Io_ports.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace vk {

namespace {
// Names match without regard to case, as the object registry's do.
struct TInterfaceEntry {
    std::string name;
    // The type key: equal keys mean the same class.
    const void* type;
    TInterfaceFactory factory;
};
std::vector<TInterfaceEntry>& Registry()
{
    static std::vector<TInterfaceEntry> r;
    return r;
}
const TInterfaceEntry* FindInterface(const std::string& name)
{
    // Sizes are compared first, so std::equal never reads past name; characters go to toupper as
    // unsigned char, as its domain requires. "tdmminterface" finds "TDMMInterface".
    for (const auto& e : Registry())
        if (e.name.size() == name.size() &&
            std::equal(e.name.begin(), e.name.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return &e;
    return nullptr;
}
} // namespace

void RegisterInterfaceClass(const std::string& name, const void* type, TInterfaceFactory factory)
{
    // The same type under any spelling is a no-op that keeps the first spelling.
    if (const TInterfaceEntry* e = FindInterface(name)) {
        if (e->type != type)
            throw std::logic_error("interface class \"" + name + "\" registered by two classes");
        return;
    }
    Registry().push_back({name, type, std::move(factory)});
}

bool IsInterfaceClassRegistered(const std::string& name) { return FindInterface(name) != nullptr; }

std::vector<std::string> RegisteredInterfaceClassNames()
{
    std::vector<std::string> names;
    for (const auto& e : Registry())
        names.push_back(e.name);
    return names;
}

std::unique_ptr<TIOInterface> CreateInterface(const std::string& name)
{
    const TInterfaceEntry* e = FindInterface(name);
    if (!e)
        throw EClassNotFound(name);
    // Each call builds a new driver.
    return e->factory();
}

// Stored class names: append only, never rename.
void RegisterFrameworkInterfaceClasses()
{
    RegisterInterfaceClass<TIOInterface>();
}

} // namespace vk
