#pragma once
// A vendor library that a driver loads at run time by its file name
// ("K8055D.dll" is looked for as "K8055D.so", beside the program first), with
// its entry points resolved by name. Load() is the driver's loader routine: it
// returns at once when the library is loaded, and tries again after a failure,
// so a library installed between two runs is found at the next start.
//
// A library is loaded only when every required entry point is there: a driver
// never calls through a missing entry. Optional entries (looked up but never
// called, or called only after a check) may be missing.
//
// Use from the user-interface thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vk {

class TVendorLibrary {
public:
    struct TEntry {
        const char* name;
        bool required = true;
    };
    enum class TLoadResult { NotTried, Loaded, LibraryMissing, EntryMissing };

    TVendorLibrary(std::string dllName, std::vector<TEntry> entries);
    ~TVendorLibrary();
    TVendorLibrary(const TVendorLibrary&) = delete;
    TVendorLibrary& operator=(const TVendorLibrary&) = delete;

    bool Load();
    // Frees the library; Load() may load it again.
    void Unload();
    bool Loaded() const { return loaded_; }

    // The address of entry i (in the order given), null while not loaded or
    // for a missing optional entry.
    void* Entry(size_t i) const { return loaded_ && i < addresses_.size() ? addresses_[i] : nullptr; }
    template <class F> F Fn(size_t i) const { return reinterpret_cast<F>(Entry(i)); }

    // Called by Unload() while the library is still open, so that a driver
    // clears its copies of the entries (and its loaded flag) with it.
    std::function<void()> OnUnload;

    const std::string& DllName() const { return dllName_; }
    // The file looked for: "K8055D.so".
    std::string FileName() const;
    TLoadResult LastResult() const { return result_; }
    // Required entries the last failed load did not find.
    const std::vector<std::string>& MissingEntries() const { return missing_; }
    // Why the last load failed, for the log; empty after a success.
    std::string ErrorText() const;

private:
    std::string dllName_;
    std::vector<TEntry> entries_;
    std::vector<void*> addresses_;
    std::vector<std::string> missing_;
    void* handle_ = nullptr;
    bool loaded_ = false;
    TLoadResult result_ = TLoadResult::NotTried;
    std::string loaderError_;
};

// Frees every vendor library loaded through TVendorLibrary; the program calls
// it once at its end.
void UnloadVendorLibraries();

} // namespace vk
