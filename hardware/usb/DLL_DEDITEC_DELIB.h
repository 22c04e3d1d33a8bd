#pragma once
// The DEDITEC module library "delib.dll" (here ".so"), loaded at run time by
// its name and never freed. Loaded only with every entry the components
// call; the others are looked up and may be missing.
#include "platform/vendor/delib/delib.h"

namespace vk {

class TVendorLibrary;

struct TDelibEntries {
    delib::OpenModule_t DapiOpenModule = nullptr;
    delib::CloseModule_t DapiCloseModule = nullptr;
    delib::DIGet_t DapiDIGet1 = nullptr, DapiDIGet8 = nullptr, DapiDIGet16 = nullptr, DapiDIGet32 = nullptr;
    delib::DIGet_t DapiDOReadback32 = nullptr;
    delib::DOSet_t DapiDOSet1 = nullptr, DapiDOSet8 = nullptr, DapiDOSet16 = nullptr, DapiDOSet32 = nullptr;
    delib::ADGet_t DapiADGet = nullptr;
    delib::ADGetFloat_t DapiADGetVolt = nullptr, DapiADGetmA = nullptr;
    delib::SetMode_t DapiADSetMode = nullptr, DapiDASetMode = nullptr;
    delib::DASet_t DapiDASet = nullptr;
    delib::DASetFloat_t DapiDASetVolt = nullptr, DapiDASetmA = nullptr;
    delib::SpecialCommand_t DapiSpecialCommand = nullptr;
    delib::DIGetCounter_t DapiDIGetCounter = nullptr;
    delib::Unused_t Unused = nullptr;
};

extern bool DelibLoaded;
extern TDelibEntries Delib;

bool LoadDelibDLL();
TVendorLibrary& DelibLibrary();

} // namespace vk
