#pragma once
// Vendor libraries are loaded at run time by the file name the drivers give
// ("NAME.dll"): here that is "NAME.so", looked up in the program folder first
// and then on the system's library path.
#include <string>

namespace vk {

// "TVicPort.dll" -> "TVicPort.so"; other names are kept.
std::string VendorLibraryFileName(const std::string& dllName);
// Returns the dlopen handle or null.
void* LoadVendorLibrary(const std::string& dllName);
void* VendorSymbol(void* handle, const char* name);
void UnloadVendorLibrary(void* handle);

} // namespace vk
