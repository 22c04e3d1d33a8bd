#pragma once
// The HYGROSENS hand-held meters (hygrometers, anemometers, thermometers,
// manometers, sound-level and pH meters) on the meter framework: this class
// only brings its model list and which of the framework's decoders each
// model uses; reception, decoding and the channel pins are the framework's.
#include "hardware/serial/Io_dmm.h"

namespace vk {

class THygrotecInterface : public TDMMInterface {
public:
    THygrotecInterface();
    static constexpr const char* kClassName = "THygrotecInterface";
    std::string ClassName() const override { return kClassName; }
    static constexpr uint8_t kDefaultDecoder = 10;

    std::string Praefix() override { return "HYG"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "HYG"; }
    // A name not in the list gives the hygrometer's decoder.
    uint8_t DecoderOfModel(const std::string& model) const override;
    static void ListModels(std::vector<std::string>& list);
    void getKonfigData() override;
};

} // namespace vk
