#pragma once
// A vendor library that a driver loads at run time by its file name
// ("K8055D.dll" is looked for as "K8055D.so", beside the program first), with
// its entry points bound by name into a struct of typed function pointers.
// Load() is the driver's loader routine: it returns at once when the library
// is loaded, and tries again after a failure, so a library installed between
// two runs is found at the next start.
//
// A library is loaded only when every required entry point is there: a driver
// never calls through a missing entry. Optional entries (looked up but never
// called, or called only after a check) may be missing and stay null.
//
//   struct TBoardEntries { board::Open_t Open = nullptr; board::Beep_t Beep = nullptr; };
//   TBoardEntries Board;
//   bool BoardLoaded = false;
//   TVendorBinding<TBoardEntries> lib("Board.dll", Board, BoardLoaded,
//                                     {{"Open", &TBoardEntries::Open},
//                                      Optional("Beep", &TBoardEntries::Beep)});
//
// Use from the user-interface thread only.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace vk {

// What every binding shares: the library file, its handle, the search for the
// entries and the reasons of a failed load.
class TVendorLibrary {
public:
    enum class TLoadResult { NotTried, Loaded, LibraryMissing, EntryMissing };

    virtual ~TVendorLibrary();
    TVendorLibrary(const TVendorLibrary&) = delete;
    TVendorLibrary& operator=(const TVendorLibrary&) = delete;

    bool Load();
    // Frees the library; Load() may load it again.
    void Unload();
    bool Loaded() const { return loaded_; }
    // The loader's handle while loaded (a simulation's control entries are
    // reached through it), else null.
    void* Handle() const { return loaded_ ? handle_ : nullptr; }

    // Called by Unload() while the library is still open, before the entries
    // are cleared: a driver closes what it opened through them.
    std::function<void()> OnUnload;

    const std::string& DllName() const { return dllName_; }
    // The file looked for: "K8055D.so".
    std::string FileName() const;
    TLoadResult LastResult() const { return result_; }
    // Required entries the last failed load did not find.
    const std::vector<std::string>& MissingEntries() const { return missing_; }
    // Why the last load failed, for the log; empty after a success.
    std::string ErrorText() const;

protected:
    struct TEntry {
        const char* name;
        bool required = true;
    };
    TVendorLibrary(std::string dllName, std::vector<TEntry> entries);
    // The address of entry i (in the order given), null for a missing optional one.
    void* Entry(size_t i) const { return loaded_ && i < addresses_.size() ? addresses_[i] : nullptr; }
    // Load() calls Bind() once every required entry is found; Unload() calls
    // Unbind() while the library is still open.
    virtual void Bind() = 0;
    virtual void Unbind() = 0;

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

// One row of a binding: an entry's name and the member of the entries struct
// that receives it, typed by the member.
template <class E> class TVendorEntry {
public:
    template <class F>
    TVendorEntry(const char* name, F E::*member, bool required = true)
        : name_(name), required_(required),
          store_([member](E& entries, void* address) { entries.*member = reinterpret_cast<F>(address); })
    {
        static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                      "an entry is bound to a function pointer member");
    }
    const char* Name() const { return name_; }
    bool Required() const { return required_; }
    void Store(E& entries, void* address) const { store_(entries, address); }

private:
    const char* name_;
    bool required_;
    std::function<void(E&, void*)> store_;
};

// An entry the library may lack: the member stays null then.
template <class E, class F> TVendorEntry<E> Optional(const char* name, F E::*member)
{
    return TVendorEntry<E>(name, member, false);
}

// A library bound into a driver's entries struct and loaded flag: both are
// filled by a successful Load() and cleared by Unload().
template <class E> class TVendorBinding final : public TVendorLibrary {
public:
    TVendorBinding(std::string dllName, E& entries, bool& loaded, std::initializer_list<TVendorEntry<E>> rows)
        : TVendorLibrary(std::move(dllName), Names(rows)), entries_(entries), flag_(loaded), rows_(rows)
    {
    }

private:
    static std::vector<TEntry> Names(std::initializer_list<TVendorEntry<E>> rows)
    {
        std::vector<TEntry> names;
        for (const TVendorEntry<E>& r : rows)
            names.push_back({r.Name(), r.Required()});
        return names;
    }
    void Bind() override
    {
        entries_ = E{};
        for (size_t i = 0; i < rows_.size(); ++i)
            rows_[i].Store(entries_, Entry(i));
        flag_ = true;
    }
    void Unbind() override
    {
        entries_ = E{};
        flag_ = false;
    }

    E& entries_;
    bool& flag_;
    std::vector<TVendorEntry<E>> rows_;
};

// Frees every vendor library loaded through a binding; the program calls it
// once at its end.
void UnloadVendorLibraries();

} // namespace vk
