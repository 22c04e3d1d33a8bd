/*
 * Binds three entries of the nine-output module's library into the shared UKAP9 table. The binding
 * is made once, on first use. Loading runs only while UKAP9Loaded is clear, and unloading goes
 * through the same binding.
 */
#include "hardware/usb/DLL_USBKAP9.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool UKAP9Loaded = false;
TUKAP9Entries UKAP9;

TVendorLibrary& UKAP9Library()
{
    using E = TUKAP9Entries;
    static TVendorBinding<E> lib("UKAP9DLL.dll", UKAP9, UKAP9Loaded,
                                 {
                                     {"CH341OpenDevice", &E::OpenDevice},
                                     {"CH341CloseDevice", &E::CloseDevice},
                                     {"CH341SetOutput", &E::SetOutput},
                                 });
    return lib;
}

bool LoadUKAP9DLL() { return UKAP9Loaded || UKAP9Library().Load(); }

void UnloadUKAP9DLL() { UKAP9Library().Unload(); }

} // namespace vk
