/*
 * Defines the shared entry tables and loaded flags of the six card libraries and, for each
 * library, a function that returns one binding tying its file name to its table, its flag and the
 * list of exported names to fill in. CheckVendorLibrary loads such a binding on demand and, when
 * that fails, logs the binding's error text and shows the driver-missing box. The card base clears
 * its idle mark at the start of each run, and MeilhausBoardList gives the 32 board entries the
 * pages offer.
 */
#include "hardware/ports/MeilhausDLL.h"

#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

namespace vk {

// Category for load failures, which CheckVendorLibrary writes at info level.
Q_LOGGING_CATEGORY(lcMeilhaus, "velmarok.driver.meilhaus")

bool ME630Loaded = false, ME9xLoaded = false, ME1400Loaded = false, ME8100Loaded = false, ME1000Loaded = false,
     ME4000Loaded = false;
// The tables the bindings fill; their members are null by default, so callers test the matching
// loaded flag before calling through one.
TME630Entries ME630;
TME9xEntries ME9x;
TME1400Entries ME1400;
TME8100Entries ME8100;
TME1000Entries ME1000;
TME4000Entries ME4000;

// A function-local static, so the binding is built on the first call and every later caller gets
// that same object, tied once to ME630 and ME630Loaded.
TVendorLibrary& ME630Library()
{
    using E = TME630Entries;
    // Each pair names an exported symbol and the member that receives its address; this library's
    // names carry a leading underscore, unlike the other libraries' names.
    static TVendorBinding<E> lib("ME630.dll", ME630, ME630Loaded,
                                 {
                                     {"_me630DIGetTTLByte", &E::DIGetTTLByte},
                                     {"_me630DIGetOptoByte", &E::DIGetOptoByte},
                                     {"_me630DOSetRelayWord", &E::DOSetRelayWord},
                                     {"_me630DIGetRelayWord", &E::DIGetRelayWord},
                                 });
    return lib;
}

TVendorLibrary& ME9xLibrary()
{
    using E = TME9xEntries;
    // The 94 and 96 boards have their own DisableInt and DIGetByte entries, while output uses the
    // 95 and 96 entries.
    static TVendorBinding<E> lib("ME9x_32.dll", ME9x, ME9xLoaded,
                                 {
                                     {"me94DisableInt", &E::me94DisableInt},
                                     {"me96DisableInt", &E::me96DisableInt},
                                     {"me94DIGetByte", &E::me94DIGetByte},
                                     {"me96DIGetByte", &E::me96DIGetByte},
                                     {"me95DOSetByte", &E::me95DOSetByte},
                                     {"me96DOSetByte", &E::me96DOSetByte},
                                 });
    return lib;
}

TVendorLibrary& ME1400Library()
{
    using E = TME1400Entries;
    static TVendorBinding<E> lib("ME1400.dll", ME1400, ME1400Loaded,
                                 {
                                     {"me1400DIOSetPortDirection", &E::DIOSetPortDirection},
                                     {"me1400DIGetByte", &E::DIGetByte},
                                     {"me1400DOSetByte", &E::DOSetByte},
                                     {"me1400CntWrite", &E::CntWrite},
                                     {"me1400CntRead", &E::CntRead},
                                     {"me1400CntInitSrc", &E::CntInitSrc},
                                 });
    return lib;
}

TVendorLibrary& ME8100Library()
{
    using E = TME8100Entries;
    static TVendorBinding<E> lib("ME8100.dll", ME8100, ME8100Loaded,
                                 {
                                     {"me8100DIGetWord", &E::DIGetWord},
                                     {"me8100DOSetWord", &E::DOSetWord},
                                     {"me8100SetSinkSourceMode", &E::SetSinkSourceMode},
                                     {"me8100DIOSetTristateON", &E::DIOSetTristateON},
                                     {"me8100DIOSetTristateOFF", &E::DIOSetTristateOFF},
                                     {"me8100CntWrite", &E::CntWrite},
                                     {"me8100CntRead", &E::CntRead},
                                 });
    return lib;
}

TVendorLibrary& ME1000Library()
{
    using E = TME1000Entries;
    static TVendorBinding<E> lib("ME1000.dll", ME1000, ME1000Loaded,
                                 {
                                     {"me1000DIOSetPortDirection", &E::DIOSetPortDirection},
                                     {"me1000DIGetLong", &E::DIGetLong},
                                     {"me1000DOSetLong", &E::DOSetLong},
                                 });
    return lib;
}

TVendorLibrary& ME4000Library()
{
    using E = TME4000Entries;
    // Nine entries, the most of any binding here: analog in and out with their conversions,
    // digital I/O and the counter.
    static TVendorBinding<E> lib("ME4000.dll", ME4000, ME4000Loaded,
                                 {
                                     {"me4000AISingle", &E::AISingle},
                                     {"me4000AIDigitToVolt", &E::AIDigitToVolt},
                                     {"me4000AOVoltToDigit", &E::AOVoltToDigit},
                                     {"me4000AOSingle", &E::AOSingle},
                                     {"me4000DIOConfig", &E::DIOConfig},
                                     {"me4000DIOGetByte", &E::DIOGetByte},
                                     {"me4000DIOSetByte", &E::DIOSetByte},
                                     {"me4000CntWrite", &E::CntWrite},
                                     {"me4000CntRead", &E::CntRead},
                                 });
    return lib;
}

// Returns true as soon as Load succeeds. Otherwise it logs the caption with the binding's error
// text, shows the box and returns false. Nothing here remembers a shown failure, so each failing
// call shows the box again.
bool CheckVendorLibrary(TVendorLibrary& lib, const std::string& caption)
{
    if (lib.Load())
        return true;
    qCInfo(lcMeilhaus) << caption.c_str() << lib.ErrorText().c_str();
    ShowDriverMissing(caption);
    return false;
}

void TMeilhausCard::SimStart()
{
    // The mark is cleared before the base start, so whatever that start runs can still set it for
    // this run, and TMeilhausPort::Active then skips every call of the card's ports.
    Idle = false;
    TIOInterface::SimStart();
}

std::vector<std::string> MeilhausBoardList()
{
    std::vector<std::string> items;
    // n starts at 1, so the text counts from 1 while the list index, which counts from 0, is the
    // board number.
    for (int n = 1; n <= 32; ++n)
        items.push_back(HwTranslate("Karte") + " #" + std::to_string(n));
    return items;
}

} // namespace vk
