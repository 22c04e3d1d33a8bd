#pragma once
// Port I/O: every byte or word a driver reads or writes goes through four
// routines that pick the way at each call: direct IN/OUT on ports the
// port-access driver has opened, else the port library, else nothing (reads
// give 3, writes are dropped).
#include "hardware/framework/Io_ports.h"

#include <cstdint>
#include <string>

namespace vk {

uint8_t ReadPortByte(uint16_t port);
uint16_t ReadPortWord(uint16_t port);
void WritePortByte(uint16_t port, uint8_t b);
void WritePortWord(uint16_t port, uint16_t w);

// The port library: "TVicPort.dll", else "KlibDrv.dll" behind adapters.
// Either is loaded only with every entry the port routines call.
extern bool PortLibraryLoaded;
bool LoadPortLibrary();
void UnloadPortDLL();
// Why neither library could be loaded, for the log; empty while one is.
std::string PortLibraryError();
// The library's open and close entries (nothing when no library is loaded).
void PortLibraryOpen();
void PortLibraryClose();
// Which library was loaded: "TVicPort", "KlibDrv" or empty.
std::string PortLibraryName();
// The handle of the loaded library (tests reach its control entries through it).
void* PortLibraryHandle();

// Base of interfaces driven by port I/O: opens the port library at the start
// of a run when direct access was not granted, and reports once per run when
// no way works.
class TTVicInterface : public TIOInterface {
public:
    static constexpr const char* kClassName = "TTVicInterface";
    std::string ClassName() const override { return kClassName; }
    void SimStart() override;
    void SimStop() override;
    // A help page on port access opened with the failure report; empty: none.
    virtual std::string PortHelpUrl() const { return {}; }
    // The failure-shown mark, shared by all port-I/O interfaces.
    static bool FailureShown;
};

// The cards of one card maker: the report also opens the maker's help page
// on port access (KolterPortHelpUrl; nothing is opened while it is empty).
class TKolterPortInterface : public TTVicInterface {
public:
    static constexpr const char* kClassName = "TKolterPortInterface";
    std::string ClassName() const override { return kClassName; }
    std::string PortHelpUrl() const override;
};
extern std::string KolterPortHelpUrl;

} // namespace vk
