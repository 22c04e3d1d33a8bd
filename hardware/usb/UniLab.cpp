/*
 * Binds the cbw32 entries, owns the worker that serialises calls into the library, and keeps the
 * shared list of board names. Loading goes through Cbw32Library and then always refreshes the
 * names. Unloading first stops the worker's calls and then frees the library. The list is built
 * lazily with placeholder names, and each board's entry is replaced once the library names it.
 */
#include "hardware/usb/UniLab.h"

#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool Cbw32Loaded = false;
TCbw32Entries Cbw32;

// A function-local static binding, built on first call; loading fills Cbw32 and sets Cbw32Loaded.
TVendorLibrary& Cbw32Library()
{
    using E = TCbw32Entries;
    // All optional: the drivers test each entry before they call it.
    static TVendorBinding<E> lib("cbw32.dll", Cbw32, Cbw32Loaded,
                                 {
                                     Optional("cbSetConfig", &E::cbSetConfig),
                                     Optional("cbAIn", &E::cbAIn),
                                     Optional("cbAOut", &E::cbAOut),
                                     Optional("cbVIn", &E::cbVIn),
                                     Optional("cbTIn", &E::cbTIn),
                                     Optional("cbToEngUnits", &E::cbToEngUnits),
                                     Optional("cbFromEngUnits", &E::cbFromEngUnits),
                                     Optional("cbDConfigPort", &E::cbDConfigPort),
                                     Optional("cbDConfigBit", &E::cbDConfigBit),
                                     Optional("cbDIn", &E::cbDIn),
                                     Optional("cbDOut", &E::cbDOut),
                                     Optional("cbDBitIn", &E::cbDBitIn),
                                     Optional("cbDBitOut", &E::cbDBitOut),
                                     Optional("cbCIn32", &E::cbCIn32),
                                     Optional("cbCLoad32", &E::cbCLoad32),
                                     Optional("cbGetBoardName", &E::cbGetBoardName),
                                     Optional("cbVOut", &E::cbVOut),
                                     Optional("cbAInputMode", &E::cbAInputMode),
                                     Optional("cbAChanInputMode", &E::cbAChanInputMode),
                                     Optional("cbDIn32", &E::cbDIn32),
                                     Optional("cbDOut32", &E::cbDOut32),
                                     Optional("cbCIn", &E::cbCIn),
                                     Optional("cbCLoad", &E::cbCLoad),
                                     Optional("cbTInScan", &E::cbTInScan),
                                     Optional("cbGetErrMsg", &E::cbGetErrMsg),
                                     Optional("cbFlashLED", &E::cbFlashLED),
                                     Optional("cbCConfigScan", &E::cbCConfigScan),
                                     Optional("cbAInScan", &E::cbAInScan),
                                     Optional("cbDInScan", &E::cbDInScan),
                                     Optional("cbSetTrigger", &E::cbSetTrigger),
                                     Optional("cbStopBackground", &E::cbStopBackground),
                                     Optional("cbGetStatus", &E::cbGetStatus),
                                     Optional("cbWinBufAlloc", &E::cbWinBufAlloc),
                                     Optional("cbWinBufFree", &E::cbWinBufFree),
                                     Optional("cbWinBufToArray", &E::cbWinBufToArray),
                                     Optional("cbWinArrayToBuf", &E::cbWinArrayToBuf),
                                 });
    return lib;
}

namespace {
std::vector<std::string>& BoardList()
{
    // An empty list means it has not been built yet; UpdateULBoardNames fills it.
    static std::vector<std::string> list;
    return list;
}
} // namespace

bool LoadCbw32DLL()
{
    Cbw32Library().Load();
    // The names are refreshed whether or not the load worked; without the library, only the
    // placeholders are created.
    UpdateULBoardNames();
    return Cbw32Loaded;
}

bool LoadCbw32DLLOrSay(const std::string& caption)
{
    if (LoadCbw32DLL())
        return true;
    ShowDriverMissing(caption);
    return false;
}

void UnloadCbw32DLL()
{
    // The calls under way end before the library goes.
    CbwWorker().StopAll();
    // The worker is stopped first so no call is running inside the library when it is freed.
    Cbw32Library().Unload();
    // The program ends: the next load starts from the plain list again.
    BoardList().clear();
}

const std::vector<std::string>& ULBoardList()
{
    // Built on first request, so the settings page has all 100 rows even before any load.
    if (BoardList().empty())
        UpdateULBoardNames();
    return BoardList();
}

TLibraryWorker& CbwWorker()
{
    // One worker for every driver, so calls into the library never overlap.
    static TLibraryWorker worker;
    return worker;
}

void UpdateULBoardNames()
{
    std::vector<std::string>& list = BoardList();
    // Placeholders are made only for an empty list, so a name once found survives later refreshes
    // in which that board fails.
    if (list.empty())
        for (int n = 0; n < kULBoardCount; ++n)
            list.push_back("Board #" + std::to_string(n));
    // Without the library or its cbGetBoardName entry, the list stays as it is.
    if (!Cbw32Loaded || !Cbw32.cbGetBoardName)
        return;
    for (int n = 0; n < kULBoardCount; ++n) {
        // The library writes up to 100 characters and the terminating zero.
        char name[128] = {};
        // Locked runs the call under the worker's lock; only a return of 0 replaces the entry, and
        // any other result keeps the old text.
        if (CbwWorker().Locked([&] { return Cbw32.cbGetBoardName(n, name); }) == 0) {
            // The last byte is forced to zero in case the library filled the buffer.
            name[sizeof name - 1] = 0;
            // For example, board 3 with name N becomes: Board #3: "N".
            list[size_t(n)] = "Board #" + std::to_string(n) + ": \"" + name + "\"";
        }
    }
}

} // namespace vk
