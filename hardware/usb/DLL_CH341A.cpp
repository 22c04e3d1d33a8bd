/*
 * Binds the CH341 bridge library's exports to the shared CH341 table through one binding object
 * created on the first call of CH341Library. The binding receives the table and the CH341Loaded
 * flag by reference, so LoadCH341DLL can test the flag without going through the binding again.
 * Only the open and close entries are listed plainly; every other entry is wrapped in Optional.
 */
#include "hardware/usb/DLL_CH341A.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

// Written only through the reference handed to the binding below; this file only reads it.
bool CH341Loaded = false;
TCH341Entries CH341;

TVendorLibrary& CH341Library()
{
    using E = TCH341Entries;
    // A function-local static, so it is constructed once, on the first call, and the same binding
    // is returned afterwards. Each pair ties an exported name to a member pointer of
    // TCH341Entries, so a name and its member must be kept matched by hand.
    static TVendorBinding<E> lib("CH341DLL.dll", CH341, CH341Loaded,
                                 {
                                     {"CH341OpenDevice", &E::OpenDevice},
                                     {"CH341CloseDevice", &E::CloseDevice},
                                     Optional("CH341MemWriteAddr0", &E::MemWriteAddr0),
                                     Optional("CH341MemWriteAddr1", &E::MemWriteAddr1),
                                     Optional("CH341MemReadAddr0", &E::MemReadAddr0),
                                     Optional("CH341MemReadAddr1", &E::MemReadAddr1),
                                     Optional("CH341EppReadData", &E::EppReadData),
                                     Optional("CH341EppReadAddr", &E::EppReadAddr),
                                     Optional("CH341EppWriteData", &E::EppWriteData),
                                     Optional("CH341EppWriteAddr", &E::EppWriteAddr),
                                     Optional("CH341EppSetAddr", &E::EppSetAddr),
                                     Optional("CH341GetStatus", &E::GetStatus),
                                     Optional("CH341GetInput", &E::GetInput),
                                     Optional("CH341SetOutput", &E::SetOutput),
                                     Optional("CH341Set_D5_D0", &E::Set_D5_D0),
                                     Optional("CH341StreamI2C", &E::StreamI2C),
                                     Optional("CH341ReadI2C", &E::ReadI2C),
                                     Optional("CH341WriteI2C", &E::WriteI2C),
                                     Optional("CH341ReadEEPROM", &E::ReadEEPROM),
                                     Optional("CH341WriteEEPROM", &E::WriteEEPROM),
                                     Optional("CH341SetStream", &E::SetStream),
                                     Optional("CH341BitStreamSPI", &E::BitStreamSPI),
                                     Optional("CH341StreamSPI4", &E::StreamSPI4),
                                     Optional("CH341StreamSPI3", &E::StreamSPI3),
                                 });
    return lib;
}

// Short-circuits on the flag, so Load runs only while the library is not loaded, and a failed load
// is tried again on the next call.
bool LoadCH341DLL() { return CH341Loaded || CH341Library().Load(); }

// Goes straight to the binding with no worker stopped first, unlike the HYGROSENS unloads.
void UnloadCH341DLL() { CH341Library().Unload(); }

} // namespace vk
