#pragma once
// A device control that an interface creates through a vendor library bound
// by name (a Windows ActiveX control, here a library with C entry points)
// and frees when it goes, or when the library is unloaded first.
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TVendorLibrary;

class TVendorControl {
public:
    using Create_t = void* (*)();
    using Free_t = void (*)(void*);
    // create and free: the library's entries (members of its entries struct).
    TVendorControl(TVendorLibrary& (*library)(), const Create_t& create, const Free_t& free);
    ~TVendorControl();
    TVendorControl(const TVendorControl&) = delete;
    TVendorControl& operator=(const TVendorControl&) = delete;

    // Creates the control when there is none and the library loads; true
    // when a new one was made.
    bool Make();
    void* Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void Free();
    // Frees every control made through that library (its OnUnload calls it).
    static void FreeAllOf(TVendorLibrary& lib);
    TVendorLibrary& Library() const { return library_(); }

private:
    TVendorLibrary& (*library_)();
    const Create_t& create_;
    const Free_t& free_;
    void* handle_ = nullptr;
};

// An error a control raised, said once a run: the call's result is not taken
// and the run goes on.
class TControlErrors {
public:
    // A new run: the next error is said again.
    void Reset() { said_ = false; }
    // True when status is 0; otherwise says once "caption: member ..." and
    // returns false.
    bool Check(int32_t status, const std::string& caption, const char* member);
    bool Said() const { return said_; }

private:
    bool said_ = false;
};

} // namespace vk
