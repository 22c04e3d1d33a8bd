#pragma once
// The program-wide map from class name to class through which every object
// of a file, a macro, a library part or the clipboard is created again.
// Lookups ignore letter case. Registration is explicit: each area has one
// RegisterXxxClasses() function that the start-up (and tests) call, because
// self-registering objects in a static library may be dropped by the linker.
#include "core/Bauteil.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

using TObjectFactory = std::unique_ptr<TBauteil> (*)();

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

template <class T>
void RegisterClass()
{
    RegisterClass(T::StaticClassName(), [] { return std::unique_ptr<TBauteil>(new T); });
}

bool IsClassRegistered(std::string_view name);
// The registered spelling of a name, empty when unknown.
std::string RegisteredClassName(std::string_view name);
// Every registered name, in registration order.
std::vector<std::string> RegisteredClassNames();

// Constructs by name and runs AfterConstruction. An older device
// component's name goes to CreateHardwareComponent first. Throws
// EClassNotFound for a name that neither knows.
std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name);

// Set by the hardware area: maps a stored component class name of an older
// device component (and "TBTHardware") to a new hardware component hosting
// the matching interface; returns nullptr for every other name.
extern std::function<std::unique_ptr<TBauteil>(std::string_view name)> CreateHardwareComponent;

// TBauteil, TIOBauteil, TSegment, TMakro, TBTPin and the other classes of
// this area.
void RegisterCoreClasses();

} // namespace vk
