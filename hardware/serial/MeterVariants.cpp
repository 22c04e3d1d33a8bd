/*
 * Sets up two meter interfaces: the PCE handhelds on the string-based DMM base and the Trumeter
 * panel meters on the plain DMM base. Each constructor fills its model list, sets a decoder code,
 * calls ExchangeMeter, sets the name, sets no output pins and copies the address to the ports.
 * getKonfigData runs the base setup and then titles the dialog, if there is one.
 */
#include "hardware/serial/MeterVariants.h"

#include "core/Translation.h"

#include <QDialog>

namespace vk {

// ---------------------------------------------------------------------------
// PCE handhelds

TPCEInterface::TPCEInterface()
{
    Legacy = false;
    ListModels(Models);
    SortedModels.clear();
    DecoderCode = kManometer;
    ExchangeMeter();
    Name = "PCE";
    OutputPinCount = 0;
    CopyAddressToPorts();
}

std::string TPCEInterface::BiboName()
{
    return ByLanguage("PCE\rMessger\u00E4te", "PCE\rmeter", "PCE\rvum\u00E8tre");
}

uint8_t TPCEInterface::DecoderOfModel(const std::string& model) const
{
    // Models[1] is "PCE-T390" as ListModels fills it; the size check keeps a list shorter than two
    // from being indexed, and such a list gives the manometer.
    return Models.size() > 1 && model == Models[1] ? kThermometer : kManometer;
}

void TPCEInterface::ListModels(std::vector<std::string>& list) { list = {"PCE-910", "PCE-T390"}; }

void TPCEInterface::getKonfigData()
{
    TDMMStringInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle("PCE");
}

// ---------------------------------------------------------------------------
// Trumeter panel meters

TTrumeter::TTrumeter()
{
    ListModels(Models);
    SortedModels.clear();
    MeterPort().Name = "Trumeter";
    DecoderCode = kDecoder;
    ExchangeMeter();
    Name = "DPM822";
    OutputPinCount = 0;
    CopyAddressToPorts();
}

void TTrumeter::ListModels(std::vector<std::string>& list) { list = {"DPM812", "DPM822"}; }

void TTrumeter::getKonfigData()
{
    TDMMInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle("Trumeter");
}

} // namespace vk
