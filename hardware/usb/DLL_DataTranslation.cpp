/*
 * Binds the Open Layers exports to the Olda table, owns the one worker that runs Open Layers
 * calls, and keeps the board list that every interface shares. The list is filled lazily:
 * OpenLayersBoardList refills it only while it is empty. UpdateOpenLayersBoardList rebuilds it
 * from a leading "no board" item plus each name the library's enumeration hands to AddBoard.
 * Enumeration runs inside the worker's Locked and only while OldaLoaded is set, so without the
 * library the list holds just the first item.
 */
#include "hardware/usb/DLL_DataTranslation.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool OldaLoaded = false;
TOldaEntries Olda;

TVendorLibrary& OldaLibrary()
{
    using E = TOldaEntries;
    // Only the two channel-list entries are wrapped in Optional; each other name is listed
    // plainly.
    static TVendorBinding<E> lib("Oldaapi32.dll", Olda, OldaLoaded,
                                 {
                                     {"olDaEnumBoards", &E::olDaEnumBoards},
                                     {"olDaInitialize", &E::olDaInitialize},
                                     {"olDaTerminate", &E::olDaTerminate},
                                     {"olDaGetDASS", &E::olDaGetDASS},
                                     {"olDaReleaseDASS", &E::olDaReleaseDASS},
                                     {"olDaGetSingleValue", &E::olDaGetSingleValue},
                                     {"olDaPutSingleValue", &E::olDaPutSingleValue},
                                     {"olDaSetDataFlow", &E::olDaSetDataFlow},
                                     {"olDaConfig", &E::olDaConfig},
                                     Optional("olDaSetChannelListEntry", &E::olDaSetChannelListEntry),
                                     Optional("olDaSetChannelListSize", &E::olDaSetChannelListSize),
                                     {"olDaSetRange", &E::olDaSetRange},
                                     {"olDaGetRange", &E::olDaGetRange},
                                     {"olDaSetChannelRange", &E::olDaSetChannelRange},
                                     {"olDaGetChannelRange", &E::olDaGetChannelRange},
                                     {"olDaSetChannelType", &E::olDaSetChannelType},
                                     {"olDaGetChannelType", &E::olDaGetChannelType},
                                     {"olDaGetEncoding", &E::olDaGetEncoding},
                                     {"olDaGetResolution", &E::olDaGetResolution},
                                     {"olDaSetCTMode", &E::olDaSetCTMode},
                                     {"olDaSetClockSource", &E::olDaSetClockSource},
                                     {"olDaSetGateType", &E::olDaSetGateType},
                                     {"olDaSetCascadeMode", &E::olDaSetCascadeMode},
                                     {"olDaSetPulseType", &E::olDaSetPulseType},
                                     {"olDaSetMeasureStartEdge", &E::olDaSetMeasureStartEdge},
                                     {"olDaSetMeasureStopEdge", &E::olDaSetMeasureStopEdge},
                                     {"olDaSetClockFrequency", &E::olDaSetClockFrequency},
                                     {"olDaSetPulseWidth", &E::olDaSetPulseWidth},
                                     {"olDaReadEvents", &E::olDaReadEvents},
                                     {"olDaStart", &E::olDaStart},
                                     {"olDaStop", &E::olDaStop},
                                 });
    return lib;
}

// Unlike the other loaders it does not test OldaLoaded first, so every call goes to the binding's
// Load.
bool LoadOldaapi32DLL() { return OldaLibrary().Load(); }

TLibraryWorker& OldaWorker()
{
    // A function-local static: one worker for the whole program, created on the first call.
    static TLibraryWorker worker;
    return worker;
}

namespace {
// The storage behind OpenLayersBoardList, returned by reference so that both list functions work
// on the same vector.
std::vector<std::string>& Boards()
{
    static std::vector<std::string> list;
    return list;
}

// Callback for olDaEnumBoards. param is the vector passed beside it in UpdateOpenLayersBoardList,
// and the second argument is ignored. A null name is stored as an empty string, so positions still
// follow the library's order.
int32_t AddBoard(const char* boardName, const char*, void* param)
{
    static_cast<std::vector<std::string>*>(param)->emplace_back(boardName ? boardName : "");
    return 1; // every board is listed
}
} // namespace

const std::vector<std::string>& OpenLayersBoardList()
{
    // The list is never empty after an update, because item 0 is always pushed. A list built
    // before the library loaded therefore keeps only item 0 until UpdateOpenLayersBoardList is
    // called again.
    if (Boards().empty())
        UpdateOpenLayersBoardList();
    return Boards();
}

void UpdateOpenLayersBoardList()
{
    std::vector<std::string>& list = Boards();
    // Clearing first makes a repeated update replace the names rather than append them.
    list.clear();
    // Pushed before the loaded check, so item 0 exists even without the library.
    list.push_back(HwTranslate("Kein"));
    // Only reads the flag; the update never loads the library itself.
    if (OldaLoaded)
        OldaWorker().Locked([&] { Olda.olDaEnumBoards(&AddBoard, &list); });
}

} // namespace vk
