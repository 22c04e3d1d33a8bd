/*
 * Keeps a process-wide list of live controls, so that unloading a vendor library can free every
 * control made from it. Each control holds references to the library's create and free entry
 * pointers and reads them only when Make or Free runs, so it uses the addresses present at that
 * moment. TControlErrors reports the first failing status of a run as a warning dialog and logs
 * later ones at debug level until Reset.
 */
#include "hardware/framework/VendorControl.h"

#include "core/Translation.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcVendorControl, "velmarok.driver.control")

namespace {

// Kept for the program's life: interfaces may go after the statics do.
std::vector<TVendorControl*>& LiveControls()
{
    static auto* live = new std::vector<TVendorControl*>;
    return *live;
}

} // namespace

TVendorControl::TVendorControl(TVendorLibrary& (*library)(), const Create_t& create, const Free_t& free)
    : library_(library), create_(create), free_(free)
{
    LiveControls().push_back(this);
}

TVendorControl::~TVendorControl()
{
    Free();
    auto& live = LiveControls();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool TVendorControl::Make()
{
    // Refuses when a control already exists, so a second Make never replaces and loses the first
    // handle.
    if (handle_ || !library_().Load() || !create_)
        return false;
    handle_ = create_();
    return handle_ != nullptr;
}

void TVendorControl::Free()
{
    // free_ is called only while the library is loaded; otherwise the handle is just dropped.
    if (handle_ && library_().Loaded() && free_)
        free_(handle_);
    handle_ = nullptr;
}

void TVendorControl::FreeAllOf(TVendorLibrary& lib)
{
    for (TVendorControl* c : LiveControls())
        if (&c->library_() == &lib)
            c->Free();
}

bool TControlErrors::Check(int32_t status, const std::string& caption, const char* member)
{
    if (status == 0)
        return true;
    // Later failures in the same run go to debug output only.
    if (said_) {
        qCDebug(lcVendorControl) << caption.c_str() << member << "failed:" << status;
        return false;
    }
    qCWarning(lcVendorControl) << caption.c_str() << member << "failed:" << status;
    said_ = true;
    HwWarning(caption, std::string(ByLanguage("Das Steuerelement meldet einen Fehler bei \"",
                                              "The control reports an error in \"",
                                              "Le contr\u00F4le signale une erreur dans \"")) +
                           member +
                           ByLanguage("\" (" , "\" (", "\" (") + std::to_string(status) +
                           ByLanguage("); der Lauf geht weiter.", "); the run goes on.", ") ; l'ex\u00E9cution continue."));
    return false;
}

} // namespace vk
