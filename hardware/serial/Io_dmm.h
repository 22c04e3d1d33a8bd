#pragma once
// A serially connected measuring instrument as circuit hardware: the user
// picks the model and the COM port; the component gets one output per
// channel of the instrument and an error output. The interface owns one
// meter driver (MeterDrivers.h) chosen by the model; the driver reads the
// instrument on a port object of its own, and every step only hands out its
// latest values.
#include "hardware/serial/IO_srial.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

class TSerialMultimeter;

// The channels of a meter and its error pin.
class TDMMInPort : public TSerialPort {
public:
    TDMMInPort();
    std::string ClassName() const override { return "TDMMInPort"; }
    TSerialMultimeter* Meter = nullptr;

    // Channel pins, then "Error"/"ERR".
    virtual void setKanalPins();
    Extended GetInputValue(int i) override;
    int64_t GetInputTime(int i) override;
    // 5.0 when the meter is silent or shows an overload.
    Extended ErrorValue() const;
};

// Adds the text pin "$Data" with the display text ("Error" on an error).
class TDMMStringPort : public TDMMInPort {
public:
    std::string ClassName() const override { return "TDMMStringPort"; }
    void setKanalPins() override;
    std::string getStringInput(int i) override;
};

class TDMMInterface : public TSerialInterface {
public:
    TDMMInterface();
    ~TDMMInterface() override;
    static constexpr const char* kClassName = "TDMMInterface";
    std::string ClassName() const override { return kClassName; }

    uint8_t DecoderCode = 0;
    std::vector<std::string> SortedModels;
    int32_t ModelIndex = 0;
    std::vector<std::string> Models;

    void Reset() override {}
    void ApplyConfig() override;
    void getKonfigData() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void CopyAddressToPorts() override;
    std::string Praefix() override { return "DMM"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "DMM"; }
    const TSettingsTable& Settings() const override;

    virtual uint8_t DecoderOfModel(const std::string& model) const;
    static void ListModels(std::vector<std::string>& list);

    TSerialMultimeter* Meter() const { return meter_.get(); }
    TDMMInPort& MeterPort() const;

protected:
    // Closes and frees the meter, makes the one of DecoderCode and its pins.
    void ExchangeMeter();
    std::unique_ptr<TSerialMultimeter> meter_;
};

class TDMMStringInterface : public TDMMInterface {
public:
    TDMMStringInterface();
    static constexpr const char* kClassName = "TDMMStringInterface";
    std::string ClassName() const override { return kClassName; }
    // Not the plain meter's caption: the palette lists and finds parts by it.
    std::string BiboName() override;
};

// A Sartorius balance: weight and ready pins, one model.
class TSartoriusInterface : public TDMMInterface {
public:
    TSartoriusInterface();
    static constexpr const char* kClassName = "TSartoriusInterface";
    std::string ClassName() const override { return kClassName; }
    static constexpr uint8_t kDecoder = 12;

    std::string Praefix() override { return "SAR"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "SAR"; }
    uint8_t DecoderOfModel(const std::string&) const override { return kDecoder; }
    static void ListModels(std::vector<std::string>& list);
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
};

} // namespace vk
