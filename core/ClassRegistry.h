#pragma once
// The program-wide map from class name to class through which every object
// of a file, a macro, a library part or the clipboard is created again.
// Lookups ignore letter case. Registration is explicit: each area has one
// RegisterXxxClasses() function that the start-up (and tests) call, because
// self-registering objects in a static library may be dropped by the linker.
#include "core/Bauteil.h"
#include "core/ComponentRow.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

using TObjectFactory = std::unique_ptr<TBauteil> (*)();
// Builds the object stored under an older class name; it gets that name, so
// one factory serves a whole family of old names. It returns the finished
// object (AfterConstruction already run).
using TAliasFactory = std::unique_ptr<TBauteil> (*)(std::string_view storedName);

// The class library's class-not-found error: "Klasse %s nicht gefunden".
class EClassNotFound : public std::runtime_error {
public:
    explicit EClassNotFound(std::string_view name);
    const std::string& className() const { return name_; }
private:
    std::string name_;
};

// Registering a name twice keeps the first entry.
void RegisterClass(std::string_view name, TObjectFactory factory);

// A stamped class also lists its row (ComponentRows).
template <class T>
void RegisterClass()
{
    RegisterClass(T::StaticClassName(), [] { return std::unique_ptr<TBauteil>(new T); });
    if constexpr (requires { T::StaticRow(); })
        AddComponentRow(T::StaticRow());
}

bool IsClassRegistered(std::string_view name);
// The registered spelling of a name, empty when unknown.
std::string RegisteredClassName(std::string_view name);
// Every registered name, in registration order.
std::vector<std::string> RegisteredClassNames();

// An older class name that files still hold, and what builds its object
// now (for example one hardware component hosting the matching interface).
// Aliases win over registered classes; registering an alias twice keeps
// the first entry. Not listed by RegisteredClassNames.
void RegisterClassAlias(std::string_view oldName, TAliasFactory factory);
bool IsClassAlias(std::string_view name);

// Constructs by name (an alias first, then a registered class) and runs
// AfterConstruction. Throws EClassNotFound for a name that neither knows.
std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name);

// TBauteil, TIOBauteil, TSegment, TMakro, TBTPin and the other classes of
// this area.
void RegisterCoreClasses();

} // namespace vk
