#include "hardware/core/InterfaceRegistry.h"

#include "core/ClassRegistry.h"
#include "hardware/core/HidMeters.h"
#include "hardware/core/IO_AN80.h"
#include "hardware/core/IO_Digi35CPU.h"
#include "hardware/core/IO_LCR4080.h"
#include "hardware/core/IO_MXG9810A.h"
#include "hardware/core/IO_Motech_LPS305.h"
#include "hardware/core/Io_dmm.h"
#include "hardware/core/Io_ports.h"
#include "hardware/core/IO_Com_D.h"
#include "hardware/core/Io_com.h"
#include "hardware/core/Io_joyst.h"
#include "hardware/core/Io_rel.h"
#include "hardware/core/LPTInterface.h"
#include "hardware/core/PortRegisters.h"
#include "hardware/core/Chip8255.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace vk {

namespace {
// Names match without regard to case, as the object registry's do.
struct TInterfaceEntry {
    std::string name;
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
    return e->factory();
}

// Stored class names: append only, never rename.
void RegisterCoreInterfaceClasses()
{
    RegisterInterfaceClass<TIOInterface>();
    RegisterInterfaceClass<TLPTInterface>();
    RegisterInterfaceClass<TComByteSenden>();
    RegisterInterfaceClass<TComBytefolgeSenden>();
    RegisterInterfaceClass<TComZahlSenden>();
    RegisterInterfaceClass<TComByteEmpfangen>();
    RegisterInterfaceClass<TComZahlEmpfangen>();
    RegisterInterfaceClass<TComControl>();
    RegisterInterfaceClass<TComStringSenden>();
    RegisterInterfaceClass<TComStringEmpfangen>();
    RegisterInterfaceClass<TComRequestResponse>();
    RegisterInterfaceClass<TCOM_D>();
    RegisterInterfaceClass<TSerRelais>();
    RegisterInterfaceClass<TRelaiskarte>();
    RegisterInterfaceClass<TJoystick>();
    RegisterInterfaceClass<TGamePad>();
    RegisterInterfaceClass<TDMMInterface>();
    RegisterInterfaceClass<TDMMStringInterface>();
    RegisterInterfaceClass<TSartoriusInterface>();
    RegisterInterfaceClass<THID_DMM>();
    RegisterInterfaceClass<TwPort>();
    RegisterInterfaceClass<TrPort>();
    RegisterInterfaceClass<TwPort16>();
    RegisterInterfaceClass<TrPort16>();
    RegisterInterfaceClass<T8255Interface>();
    RegisterInterfaceClass<TLCR4080>();
    RegisterInterfaceClass<TAN80>();
    RegisterInterfaceClass<TP500>();
    RegisterInterfaceClass<TMotech_LPS305>();
    RegisterInterfaceClass<TVoltcraft_MXG9810A>();
    RegisterInterfaceClass<TVoltcraft_Digi35CPU>();
}

} // namespace vk
