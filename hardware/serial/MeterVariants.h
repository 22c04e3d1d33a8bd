#pragma once
// Meter interfaces reduced to one maker's instruments: the PCE handhelds
// (the manometer PCE-910 and the four-channel thermometer PCE-T390, with the
// display-text pin) and the Trumeter panel meters DPM812 and DPM822, which
// both speak the same polled protocol.
#include "hardware/serial/Io_dmm.h"

namespace vk {

class TPCEInterface : public TDMMStringInterface {
public:
    TPCEInterface();
    static constexpr const char* kClassName = "TPCEInterface";
    std::string ClassName() const override { return kClassName; }
    static constexpr uint8_t kManometer = 34;
    static constexpr uint8_t kThermometer = 35;

    std::string Praefix() override { return "PCE"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "PCE"; }
    // The thermometer by its name; any other name (the interface's own
    // "PCE" of a project never set up) the manometer.
    uint8_t DecoderOfModel(const std::string& model) const override;
    static void ListModels(std::vector<std::string>& list);
    void getKonfigData() override;
};

class TTrumeter : public TDMMInterface {
public:
    TTrumeter();
    static constexpr const char* kClassName = "TTrumeter";
    std::string ClassName() const override { return kClassName; }
    static constexpr uint8_t kDecoder = 25;

    std::string Praefix() override { return "DPM"; }
    std::string BiboName() override { return "Trumeter\rpanel meter"; }
    std::string Beschriftung() override { return "DPM"; }
    // Both models: the name only chooses what the page shows.
    uint8_t DecoderOfModel(const std::string&) const override { return kDecoder; }
    static void ListModels(std::vector<std::string>& list);
    void getKonfigData() override;
};

} // namespace vk
