#pragma once
// The table of interface classes: every device driver registers its class
// under its class name, and hardware components create their interface by
// the name they stored.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TIOInterface;

// Interface classes by registered name (without regard to case). Registering
// the same class again changes nothing; another class under a name already
// taken throws std::logic_error: stored projects name their interface, so two
// drivers must never share one.
using TInterfaceFactory = std::function<std::unique_ptr<TIOInterface>()>;
// `type` tells one class from another (any address unique to the class).
void RegisterInterfaceClass(const std::string& name, const void* type, TInterfaceFactory factory);
bool IsInterfaceClassRegistered(const std::string& name);
// Every registered interface class name, in registration order.
std::vector<std::string> RegisteredInterfaceClassNames();
// Throws EClassNotFound (core/ClassRegistry.h) when the name is not registered.
std::unique_ptr<TIOInterface> CreateInterface(const std::string& name);

template <class T> struct TInterfaceTypeKey {
    static constexpr char key = 0;
};
// The name comes from the class itself (T::kClassName): no driver is built
// to learn it, so registering opens no device and loads no library.
template <class T> void RegisterInterfaceClass()
{
    RegisterInterfaceClass(T::kClassName, &TInterfaceTypeKey<T>::key,
                           [] { return std::unique_ptr<TIOInterface>(new T()); });
}
// Registers the interface classes of this folder.
void RegisterFrameworkInterfaceClasses();

} // namespace vk
