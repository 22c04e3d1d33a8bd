#pragma once
// One CH341A bridge chip through its library (DLL_CH341A.h) as a generic
// hardware component: the user picks one of the library's 22 functions, and
// each falling edge of Clock calls it once with its arguments from the pins
// wa..wd and the text "$w1", putting the results on ra..rd and "$r1" (byte
// data passes as text, one character a byte) and Error (5 after a failed
// call). Several components may drive one chip with different functions.
// The device index (the chip's number in the library, 0..255) is the base
// address.
//
// The data buffer holds 1000 bytes and is zero at every call. A length pin
// asking for more is refused without a call (Error set); a negative length
// counts as 0. A missing library is said when the page is filled and at the
// start; the run goes on without the chip.
//
// The calls run on the chip's worker (CH341Worker), in the order of their
// edges: the edge's step hands the call over with its arguments, and the
// results reach the pins in a later step, once the call is done. Up to
// kQueued calls may wait for the chip; an edge beyond them is refused
// without a call (Error set).
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

struct TCH341ACall;

class TCH341APort : public TIOPort {
public:
    TCH341APort();
    std::string ClassName() const override { return "TCH341APort"; }
    enum { WA, WB, WC, WD, W1, Clock, RA, RB, RC, RD, R1, Error };
};

class TCH341A : public TIOInterface {
public:
    TCH341A();
    ~TCH341A() override;
    static constexpr const char* kClassName = "TCH341A";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CH341A-"; }
    std::string BiboName() override { return "CH341A"; }
    std::string Beschriftung() override { return "CH341A"; }
    const TSettingsTable& Settings() const override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;

    static constexpr size_t kBufferSize = 1000;
    static constexpr size_t kQueued = 8;
    // The function names in index order, as the page lists them.
    static const std::vector<std::string>& FunctionNames();
    // Loads the library; the driver-missing box when it cannot be. Opening
    // the page checks once, when it is filled: the same box again before the
    // dialog shows would tell the user nothing new.
    bool CheckLibrary();
    // Hands a call of the chosen function over, with the pins as they are now.
    void Call();

    int32_t Function = 0;
    TCH341APort& Port() const { return static_cast<TCH341APort&>(*Ports[0]); }

private:
    // Pin i rounded (halves to even) and limited to the 32-bit range.
    int64_t Arg(int i) const;
    // A length pin as a byte count, or -1 beyond the buffer.
    int64_t Length(int i) const;
    // The call's buffer filled with the first n characters of "$w1".
    void TakeText(TCH341ACall& c, size_t n);
    // Fills a call from the pins; false when a length is refused.
    bool Prepare(TCH341ACall& c);
    // The results of a call that is done, to the pins.
    void Apply(const TCH341ACall& c);
    void GiveText(const uint8_t* bytes, size_t n);
    void GiveStatus(uint32_t word);
    // Results of the calls that are done, oldest first.
    void Collect();
    // Waits for the calls handed over, closes the chip, lets the worker go.
    void Release();

    std::unique_ptr<TCH341ACall[]> calls_;
    size_t next_ = 0;     // the slot of the next call
    size_t inFlight_ = 0; // handed over and not yet collected, before next_
    bool fullSaid_ = false;
    std::string text_;
    bool clockHigh_ = false;
    bool opened_ = false;
    uint32_t index_ = 0;
    TLibraryCall open_;
    TLibraryCall close_;
    TLibraryWorker* worker_ = nullptr;
};

} // namespace vk
