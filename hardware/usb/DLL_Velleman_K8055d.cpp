#include "hardware/usb/DLL_Velleman_K8055d.h"

#include "hardware/core/VendorLibrary.h"

namespace vk {

bool K8055DLoaded = false;
TK8055DEntries K8055D;

namespace {
// The board the library's calls go to; -1 while none is open.
int32_t openCard = -1;
} // namespace

TVendorLibrary& K8055DLibrary()
{
    static TVendorLibrary lib("K8055D.dll", {
                                                {"OpenDevice"},
                                                {"CloseDevice"},
                                                {"ReadAllAnalog"},
                                                {"ReadAllDigital"},
                                                {"OutputAllAnalog"},
                                                {"WriteAllDigital"},
                                                {"ReadCounter"},
                                                {"ResetCounter"},
                                                {"SetCounterDebounceTime", false},
                                            });
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        lib.OnUnload = [] {
            K8055DLoaded = false;
            K8055D = TK8055DEntries{};
            openCard = -1;
        };
    }
    return lib;
}

bool LoadK8055DDLL()
{
    if (K8055DLoaded)
        return true;
    TVendorLibrary& lib = K8055DLibrary();
    if (!lib.Load())
        return false;
    K8055D.OpenDevice = lib.Fn<k8055d::OpenDevice_t>(0);
    K8055D.CloseDevice = lib.Fn<k8055d::CloseDevice_t>(1);
    K8055D.ReadAllAnalog = lib.Fn<k8055d::ReadAllAnalog_t>(2);
    K8055D.ReadAllDigital = lib.Fn<k8055d::ReadAllDigital_t>(3);
    K8055D.OutputAllAnalog = lib.Fn<k8055d::OutputAllAnalog_t>(4);
    K8055D.WriteAllDigital = lib.Fn<k8055d::WriteAllDigital_t>(5);
    K8055D.ReadCounter = lib.Fn<k8055d::ReadCounter_t>(6);
    K8055D.ResetCounter = lib.Fn<k8055d::ResetCounter_t>(7);
    K8055D.SetCounterDebounceTime = lib.Fn<k8055d::SetCounterDebounceTime_t>(8);
    K8055DLoaded = true;
    openCard = -1;
    return true;
}

void UnloadK8055DDLL() { K8055DLibrary().Unload(); }

int32_t K8055DOpenCard(int32_t cardAddress)
{
    if (!K8055DLoaded)
        return -1;
    openCard = cardAddress;
    return K8055D.OpenDevice(cardAddress);
}

void K8055DSelectCard(int32_t cardAddress)
{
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
