/*
 * Registers every TVendorLibrary in a static list so that UnloadVendorLibraries can unload them
 * all. Load opens the library once, looks up each entry by name and keeps the library only when
 * all required entries exist. Unload calls OnUnload and Unbind before closing it, and ErrorText
 * explains the last failed load.
 */
#include "hardware/framework/VendorLibrary.h"

#include "hardware/framework/VendorLib.h"

#include <algorithm>

#include <dlfcn.h>

namespace vk {

namespace {
std::vector<TVendorLibrary*>& Libraries()
{
    static std::vector<TVendorLibrary*> list;
    return list;
}
} // namespace

TVendorLibrary::TVendorLibrary(std::string dllName, std::vector<TEntry> entries)
    : dllName_(std::move(dllName)), entries_(std::move(entries))
{
    Libraries().push_back(this);
}

TVendorLibrary::~TVendorLibrary()
{
    auto& l = Libraries();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

std::string TVendorLibrary::FileName() const { return VendorLibraryFileName(dllName_); }

bool TVendorLibrary::Load()
{
    // Once loaded, further calls return at once without looking up the entries again.
    if (loaded_)
        return true;
    missing_.clear();
    loaderError_.clear();
    void* h = LoadVendorLibrary(dllName_);
    if (!h) {
        if (const char* e = ::dlerror())
            loaderError_ = e;
        result_ = TLoadResult::LibraryMissing;
        return false;
    }
    std::vector<void*> found(entries_.size(), nullptr);
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Optional entries may be absent and stay null in addresses_; every missing required name
        // is collected, not just the first.
        found[i] = VendorSymbol(h, entries_[i].name);
        if (!found[i] && entries_[i].required)
            missing_.emplace_back(entries_[i].name);
    }
    if (!missing_.empty()) {
        // Keeping it open would only hold a library the driver cannot use.
        UnloadVendorLibrary(h);
        result_ = TLoadResult::EntryMissing;
        return false;
    }
    handle_ = h;
    addresses_ = std::move(found);
    loaded_ = true;
    result_ = TLoadResult::Loaded;
    // Bind runs only after loaded_ is set and addresses_ is filled.
    Bind();
    return true;
}

void TVendorLibrary::Unload()
{
    if (loaded_) {
        // OnUnload runs while loaded_ is still true, so controls freed from it still see Loaded()
        // and call the library's free entry.
        if (OnUnload)
            OnUnload();
        Unbind();
    }
    if (handle_)
        UnloadVendorLibrary(handle_);
    handle_ = nullptr;
    addresses_.clear();
    loaded_ = false;
}

std::string TVendorLibrary::ErrorText() const
{
    switch (result_) {
    case TLoadResult::LibraryMissing:
        return FileName() + " not found" + (loaderError_.empty() ? "" : ": " + loaderError_);
    // For a library named "Card.dll" that lacks required entries A and B, this gives "Card.so
    // lacks A B".
    case TLoadResult::EntryMissing: {
        std::string s = FileName() + " lacks";
        for (auto& m : missing_)
            s += " " + m;
        return s;
    }
    default:
        return {};
    }
}

void UnloadVendorLibraries()
{
    for (TVendorLibrary* l : Libraries())
        l->Unload();
}

} // namespace vk
