/*
 * Maps a driver's Windows library name onto a shared object and loads it with dlopen, trying the
 * program folder before the loader's own search path.
 */
#include "hardware/framework/VendorLib.h"

#include "platform/Paths.h"

#include <cctype>
#include <dlfcn.h>

namespace vk {

std::string VendorLibraryFileName(const std::string& dllName)
{
    std::string n = dllName;
    auto dot = n.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = n.substr(dot);
        // The extension test ignores case: "Card.DLL" becomes "Card.so", while "Card.so" or a name
        // without a dot is returned unchanged.
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll")
            n = n.substr(0, dot) + ".so";
    }
    return n;
}

void* LoadVendorLibrary(const std::string& dllName)
{
    std::string file = VendorLibraryFileName(dllName);
    // A name with a folder part would let a stored text pick any file.
    if (file.empty() || file.find('/') != std::string::npos)
        return nullptr;
    std::string folder = ProgramFolder();
    if (!folder.empty()) {
        if (folder.back() != '/')
            folder += '/';
        // RTLD_NOW resolves all symbols at once, so a library that cannot be linked fails here;
        // RTLD_LOCAL keeps its symbols out of lookups for other libraries.
        if (void* lib = ::dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL))
            return lib;
    }
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* VendorSymbol(void* handle, const char* name) { return handle ? ::dlsym(handle, name) : nullptr; }

void UnloadVendorLibrary(void* handle)
{
    if (handle)
        ::dlclose(handle);
}

} // namespace vk
