#pragma once
// The Quancom card library "QLIB32.dll" (here ".so"), loaded at run time by
// its name and never freed, and the names of QLIB's card types.
#include "platform/vendor/QLIB32/QLIB32.h"

#include <string>

namespace vk {

class TVendorLibrary;

struct TQlibEntries {
    qlib::OpenCard_t QAPIExtOpenCard = nullptr;
    qlib::CloseCard_t QAPIExtCloseCard = nullptr;
    qlib::WriteDO_t QAPIExtWriteDO1 = nullptr, QAPIExtWriteDO8 = nullptr, QAPIExtWriteDO16 = nullptr,
                    QAPIExtWriteDO32 = nullptr;
    qlib::WriteDO64_t QAPIExtWriteDO64 = nullptr;
    qlib::ReadDI_t QAPIExtReadDI1 = nullptr, QAPIExtReadDI8 = nullptr, QAPIExtReadDI16 = nullptr,
                   QAPIExtReadDI32 = nullptr;
    qlib::ReadDI64_t QAPIExtReadDI64 = nullptr;
    qlib::WriteDA_t QAPIExtWriteDA = nullptr;
    qlib::LatchDA_t QAPIExtLatchDA = nullptr;
    qlib::ReadAD_t QAPIExtReadAD = nullptr;
    qlib::Special_t QAPIExtSpecial = nullptr;
    qlib::Unused_t QAPIGetLastErrorStringEx = nullptr; // may be null, never called
};

extern bool QlibLoaded;
extern TQlibEntries Qlib;

bool LoadQLIB32DLL();
TVendorLibrary& QlibLibrary();
// The name of a QLIB card-type id; "RESERVED" for ids without one.
std::string QLIBCardTypeName(int id);

} // namespace vk
