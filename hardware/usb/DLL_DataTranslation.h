#pragma once
// The Open Layers library of Data Translation boards, "Oldaapi32.dll"
// ("Oldaapi32.so" here), loaded at run time and never unloaded before the
// program ends, and the list of installed boards that all Open Layers
// interfaces share. The library is loaded only with every entry the drivers
// call; the channel-list entries are looked up but may be missing.
//
// The library exists only for Windows: these drivers need a library with the
// same entry points.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/Oldaapi32/Oldaapi32.h"

#include <string>
#include <vector>

namespace vk {

class TVendorLibrary;

struct TOldaEntries {
    olda::EnumBoards_t olDaEnumBoards = nullptr;
    olda::Initialize_t olDaInitialize = nullptr;
    olda::Handle_t olDaTerminate = nullptr;
    olda::GetDASS_t olDaGetDASS = nullptr;
    olda::Handle_t olDaReleaseDASS = nullptr;
    olda::GetSingleValue_t olDaGetSingleValue = nullptr;
    olda::PutSingleValue_t olDaPutSingleValue = nullptr;
    olda::SetCode_t olDaSetDataFlow = nullptr;
    olda::Handle_t olDaConfig = nullptr;
    olda::SetChannelListEntry_t olDaSetChannelListEntry = nullptr; // may be null
    olda::SetCode_t olDaSetChannelListSize = nullptr;              // may be null
    olda::SetRange_t olDaSetRange = nullptr;
    olda::GetRange_t olDaGetRange = nullptr;
    olda::SetChannelRange_t olDaSetChannelRange = nullptr;
    olda::GetChannelRange_t olDaGetChannelRange = nullptr;
    olda::SetCode_t olDaSetChannelType = nullptr;
    olda::GetCode_t olDaGetChannelType = nullptr;
    olda::GetCode_t olDaGetEncoding = nullptr;
    olda::GetCode_t olDaGetResolution = nullptr;
    olda::SetCode_t olDaSetCTMode = nullptr;
    olda::SetCode_t olDaSetClockSource = nullptr;
    olda::SetCode_t olDaSetGateType = nullptr;
    olda::SetCode_t olDaSetCascadeMode = nullptr;
    olda::SetCode_t olDaSetPulseType = nullptr;
    olda::SetCode_t olDaSetMeasureStartEdge = nullptr;
    olda::SetCode_t olDaSetMeasureStopEdge = nullptr;
    olda::SetDouble_t olDaSetClockFrequency = nullptr;
    olda::SetDouble_t olDaSetPulseWidth = nullptr;
    olda::ReadEvents_t olDaReadEvents = nullptr;
    olda::Handle_t olDaStart = nullptr;
    olda::Handle_t olDaStop = nullptr;
};

extern bool OldaLoaded;
extern TOldaEntries Olda;

TVendorLibrary& OldaLibrary();
bool LoadOldaapi32DLL();
// The worker that makes every Open Layers call: the boards include USB
// modules, whose calls take as long as the module wants. The steps'
// transfers are its jobs; opening, setting up, closing and the board list
// go through Locked.
TLibraryWorker& OldaWorker();

// Item 0 Translate("Kein") (no board), then every installed board's name in
// the library's order; refilled by UpdateOpenLayersBoardList.
const std::vector<std::string>& OpenLayersBoardList();
void UpdateOpenLayersBoardList();

} // namespace vk
