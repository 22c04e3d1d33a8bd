/*
 * Supplies the HYGROSENS model table and maps a model name to its decoder code, searching by name
 * rather than by position. Everything else comes from the DMM interface.
 */
#include "hardware/serial/Io_hytec.h"

#include "core/Translation.h"

#include <QDialog>

namespace vk {

namespace {

struct TModel {
    const char* Name;
    uint8_t Decoder;
};

// In this order: the position is what stored projects rely on.
const TModel kModels[] = {
    {"Hygrometer 8711", 10},  {"Anemometer 8903", 9},    {"Thermometer 8851", 16},
    {"Manometer 82...", 17},  {"Anemometer 89...", 9},   {"Hygrometer 87...", 10},
    {"Schallpegel 89...", 17}, {"pH/mV-Meter 86...", 17}, {"Thermometer 8856", 18},
};

} // namespace

THygrotecInterface::THygrotecInterface()
{
    Legacy = true;
    // The base constructor built a driver from the DMM list. Here the list is replaced and
    // SortedModels is cleared so the next dialog sorts this list. The driver is rebuilt with the
    // default decoder, which is also the first model's code 10, so Name and DecoderCode agree.
    ListModels(Models);
    SortedModels.clear();
    MeterPort().Name = ByLanguage("Kan\u00E4le", "channels", "canaux");
    DecoderCode = kDefaultDecoder;
    Name = kModels[0].Name;
    ExchangeMeter();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

std::string THygrotecInterface::BiboName()
{
    return ByLanguage("HYGROSENS\rMessger\u00E4te", "HYGROSENS\rmeter", "HYGROSENS\rvum\u00E8tre");
}

uint8_t THygrotecInterface::DecoderOfModel(const std::string& model) const
{
    for (const TModel& m : kModels)
        if (model == m.Name)
            return m.Decoder;
    return kDefaultDecoder;
}

void THygrotecInterface::ListModels(std::vector<std::string>& list)
{
    list.clear();
    for (const TModel& m : kModels)
        list.emplace_back(m.Name);
}

void THygrotecInterface::getKonfigData()
{
    TDMMInterface::getKonfigData();
    if (ConfigDialog)
        ConfigDialog->setWindowTitle("Hygrosens");
}

} // namespace vk
