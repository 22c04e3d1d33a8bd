/*
 * Binds the K8061 board library into the shared K8061 table and owns the one worker that every
 * board's calls share. Loading is skipped while K8061Loaded is set. Unloading stops that worker's
 * exchanges before freeing the library, so no call can run into it.
 */
#include "hardware/usb/DLL_Velleman_K8061.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool K8061Loaded = false;
TK8061Entries K8061;

TVendorLibrary& K8061Library()
{
    using E = TK8061Entries;
    static TVendorBinding<E> lib("K8061.dll", K8061, K8061Loaded,
                                 {
                                     {"OpenDevice", &E::OpenDevice},
                                     {"CloseDevices", &E::CloseDevices},
                                     {"ReadAllAnalog", &E::ReadAllAnalog},
                                     {"ReadAllDigital", &E::ReadAllDigital},
                                     {"OutputAllAnalog", &E::OutputAllAnalog},
                                     {"OutputAllDigital", &E::OutputAllDigital},
                                     {"OutputPWM", &E::OutputPWM},
                                 });
    return lib;
}

bool LoadK8061DLL() { return K8061Loaded || K8061Library().Load(); }

void UnloadK8061DLL()
{
    // No exchange may run into a library on its way out.
    K8061Worker().StopAll();
    K8061Library().Unload();
}

TLibraryWorker& K8061Worker()
{
    // Made on the first call and shared by every board for the program's life.
    static TLibraryWorker worker;
    return worker;
}

} // namespace vk
