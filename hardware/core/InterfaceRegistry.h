#pragma once
// The table of interface classes: every device driver registers its class
// under its class name, and hardware components create their interface by
// the name they stored.
#include <functional>
#include <memory>
#include <string>

namespace vk {

class TIOInterface;

// Interface classes by registered name (without regard to case; the first
// registration of a name stays).
using TInterfaceFactory = std::function<std::unique_ptr<TIOInterface>()>;
void RegisterInterfaceClass(const std::string& name, TInterfaceFactory factory);
bool IsInterfaceClassRegistered(const std::string& name);
// Throws EClassNotFound (core/ClassRegistry.h) when the name is not registered.
std::unique_ptr<TIOInterface> CreateInterface(const std::string& name);
// T is a complete TIOInterface class at the point of use.
template <class T> void RegisterInterfaceClass()
{
    RegisterInterfaceClass(T().ClassName(), [] { return std::unique_ptr<TIOInterface>(new T()); });
}
// Registers the interface classes of this folder.
void RegisterCoreInterfaceClasses();

} // namespace vk
