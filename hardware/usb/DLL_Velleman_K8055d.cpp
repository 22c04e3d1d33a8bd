/*
 * Binds the K8055 board library into the shared K8055D table and records which board its calls go
 * to. Loading resets that record, and unloading stops the shared worker before the library goes.
 * The card helpers keep openCard in step with OpenDevice and CloseDevice, so K8055DSelectCard
 * reopens only when the wanted address differs.
 */
#include "hardware/usb/DLL_Velleman_K8055d.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool K8055DLoaded = false;
TK8055DEntries K8055D;

namespace {
// The board the library's calls go to; -1 while none is open.
int32_t openCard = -1;
} // namespace

TVendorLibrary& K8055DLibrary()
{
    using E = TK8055DEntries;
    static TVendorBinding<E> lib("K8055D.dll", K8055D, K8055DLoaded,
                                 {
                                     {"OpenDevice", &E::OpenDevice},
                                     {"CloseDevice", &E::CloseDevice},
                                     {"ReadAllAnalog", &E::ReadAllAnalog},
                                     {"ReadAllDigital", &E::ReadAllDigital},
                                     {"OutputAllAnalog", &E::OutputAllAnalog},
                                     {"WriteAllDigital", &E::WriteAllDigital},
                                     {"ReadCounter", &E::ReadCounter},
                                     {"ResetCounter", &E::ResetCounter},
                                     Optional("SetCounterDebounceTime", &E::SetCounterDebounceTime),
                                 });
    return lib;
}

bool LoadK8055DDLL()
{
    if (K8055DLoaded)
        return true;
    // No board is open in a library just loaded.
    openCard = -1;
    return K8055DLibrary().Load();
}

void UnloadK8055DDLL()
{
    // No exchange may run into a library on its way out.
    K8055DWorker().StopAll();
    K8055DLibrary().Unload();
}

TLibraryWorker& K8055DWorker()
{
    // One worker for the program, made on the first call.
    static TLibraryWorker worker;
    return worker;
}

int32_t K8055DOpenCard(int32_t cardAddress)
{
    if (!K8055DLoaded)
        return -1;
    openCard = cardAddress;
    return K8055D.OpenDevice(cardAddress);
}

void K8055DSelectCard(int32_t cardAddress)
{
    // Example: with board 0 open, selecting 0 calls nothing and selecting 1 opens board 1. After
    // K8055DCloseCard the record is -1, so any address reopens.
    if (K8055DLoaded && openCard != cardAddress)
        K8055DOpenCard(cardAddress);
}

void K8055DCloseCard()
{
    if (!K8055DLoaded)
        return;
    K8055D.CloseDevice();
    openCard = -1;
}

} // namespace vk
