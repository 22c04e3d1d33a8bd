#pragma once
// The control lines of a COM port as digital I/O: DTR, RTS and the transmit
// line (held in break) as outputs, CTS, DSR, RI and DCD as inputs, switched
// and read in every step. It opens the COM device itself, not through the
// shared port object. The COM number is kept in the base address (0: none).
#include "hardware/framework/Io_ports.h"

#include <memory>

namespace vk {

class TSerialLines;

class TCOM_DOutPort : public TDOutPort {
public:
    TCOM_DOutPort();
    std::string ClassName() const override { return "TCOM_DOutPort"; }
    void MachEsJetzt() override;
    int Fd = -1;
    TSerialLines* Lines = nullptr;
};

class TCOM_DInPort : public TDInPort {
public:
    TCOM_DInPort();
    std::string ClassName() const override { return "TCOM_DInPort"; }
    void MachEsJetzt() override;
    int Fd = -1;
    TSerialLines* Lines = nullptr;
};

class TCOM_D : public TIOInterface {
public:
    TCOM_D();
    ~TCOM_D() override;
    static constexpr const char* kClassName = "TCOM_D";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "COMD"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "COM"; }

    bool IsOpen() const { return fd_ >= 0; }

    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void Reset() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

private:
    void HandToPorts();
    int fd_ = -1;
    std::unique_ptr<TSerialLines> lines_;
};

// A COM number from what older files stored: the UART address of COM 1 to 4,
// or the number itself (0 to 19); anything else is no port.
int ComNumberOfStoredAddress(int32_t stored);

} // namespace vk
