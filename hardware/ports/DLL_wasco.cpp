/*
 * Holds the Wasco library's entry table, its loaded flag and the program-wide table of board
 * handles. The binding is created on the first WascoLibrary() call. Board information is read only
 * while the library is loaded.
 */
#include "hardware/ports/DLL_wasco.h"

#include "hardware/framework/VendorLibrary.h"
#include "platform/Codepage.h"

#include <cstring>

namespace vk {

bool WascoLoaded = false;
TWascoEntries Wasco;

std::array<uint16_t, kWascoBoards>& WascoHandles()
{
    static std::array<uint16_t, kWascoBoards> handles{};
    return handles;
}

TVendorLibrary& WascoLibrary()
{
    using E = TWascoEntries;
    // The static is initialised once, on the first call. Every entry is listed as required, so
    // WascoLoaded means all eight pointers are set. OnUnload is attached once, when the binding is
    // created.
    static TVendorBinding<E>& lib = []() -> TVendorBinding<E>& {
        static TVendorBinding<E> l("Wasco.dll", Wasco, WascoLoaded,
                                   {
                                       {"wasco_getBoardInfo", &E::getBoardInfo},
                                       {"wasco_openBoard", &E::openBoard},
                                       {"wasco_inportB", &E::inportB},
                                       {"wasco_inportW", &E::inportW},
                                       {"wasco_inportD", &E::inportD},
                                       {"wasco_outportB", &E::outportB},
                                       {"wasco_outportW", &E::outportW},
                                       {"wasco_outportD", &E::outportD},
                                   });
        // A handle means nothing to a library loaded anew.
        l.OnUnload = [] { WascoHandles().fill(0); };
        return l;
    }();
    return lib;
}

bool WascoBoardInfo(int32_t board, uint8_t (&record)[wasco::kBoardInfoSize], std::string* name)
{
    // The record is zeroed first, so a false return leaves it all zero. When the library is not
    // loaded, getBoardInfo is never called.
    std::memset(record, 0, sizeof record);
    if (!WascoLoaded || Wasco.getBoardInfo(board, record) != 0)
        return false;
    if (name) {
        // The name ends at its zero or at the record's end, whichever comes first.
        const void* end = std::memchr(record, 0, sizeof record);
        // When there is no zero, the whole record is taken as the name, so the read never runs
        // past the buffer.
        const size_t n = end ? size_t(static_cast<const uint8_t*>(end) - record) : sizeof record;
        *name = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(record), n));
    }
    return true;
}

} // namespace vk
