#pragma once
// Modbus RTU function interfaces: the serial twins of the Modbus/TCP function
// interfaces. Each performs one Modbus function on a run of coils or
// registers of the unit named by its "Unit-ID" pin when its clock input
// falls. Only one request of all of them is outstanding at a time, also
// across COM ports.
//
// The answer is gathered from the port in the steps that follow the send,
// without blocking a step; the request gives up after the response time-out.
// "Error": 0 good answer or broadcast (unit 0); 256 + exception code; 5.0
// when no valid answer came (silence, a CRC that does not match, a frame of
// another unit or function, a short frame). "Connected" is set by every
// valid answer and cleared by a request that got none.
#include "comm/IO_ModbusTCP.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TRTUOutPort : public TSerialPort {
public:
    TRTUOutPort();
    std::string ClassName() const override { return "TRTUOutPort"; }
    bool LastSendClock = false;
};

class TRTUInPort : public TSerialPort {
public:
    TRTUInPort();
    std::string ClassName() const override { return "TRTUInPort"; }
};

class TModbusRTUDataPort : public TModbusTCPDataPort {
public:
    std::string ClassName() const override { return "TModbusRTUDataPort"; }
};

class TModbusRTU : public TSerialInterface {
public:
    TModbusRTU();
    ~TModbusRTU() override;
    static constexpr const char* kClassName = "TModbusRTU";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "MBRTU-"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    int32_t UnitId = 255;
    int32_t StartAddress = 1; // 1-based
    uint8_t FunctionCode = 0;
    int32_t ChannelCount = 1;
    int32_t ResponseTimeout = 2000; // ms

    std::string FunctionText() const;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void ApplyConfig() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;

    TRTUOutPort* ControlPort() const { return static_cast<TRTUOutPort*>(Ports[0].get()); }
    TRTUInPort* StatusPort() const { return static_cast<TRTUInPort*>(Ports[1].get()); }
    TModbusRTUDataPort* DataPort() const { return static_cast<TModbusRTUDataPort*>(Ports[2].get()); }
    // The interface whose answer is awaited, or none.
    static TModbusRTU* Outstanding;

protected:
    void SetFunction(uint8_t function);

private:
    void SendRequest();
    void TakeAnswer();
    void EndWithoutAnswer();
    TPin& ErrorPin() const { return *StatusPort()->Pins[0]; }
    TPin& ConnectedPin() const { return *StatusPort()->Pins[1]; }
    TPin& BusyPin() const { return *StatusPort()->Pins[2]; }

    bool requestPending_ = false;
    uint8_t sentUnit_ = 0;
    uint32_t sentAt_ = 0;
    std::vector<uint8_t> rx_;
};

class TModbusRTU_ReadCoils : public TModbusRTU {
public:
    TModbusRTU_ReadCoils() { SetFunction(1); }
    static constexpr const char* kClassName = "TModbusRTU_ReadCoils";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_ReadDiscreteInputs : public TModbusRTU {
public:
    TModbusRTU_ReadDiscreteInputs() { SetFunction(2); }
    static constexpr const char* kClassName = "TModbusRTU_ReadDiscreteInputs";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_ReadRegs : public TModbusRTU {
public:
    TModbusRTU_ReadRegs() { SetFunction(3); }
    static constexpr const char* kClassName = "TModbusRTU_ReadRegs";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_ReadInputRegs : public TModbusRTU {
public:
    TModbusRTU_ReadInputRegs() { SetFunction(4); }
    static constexpr const char* kClassName = "TModbusRTU_ReadInputRegs";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_WriteSingleCoil : public TModbusRTU {
public:
    TModbusRTU_WriteSingleCoil() { SetFunction(5); }
    static constexpr const char* kClassName = "TModbusRTU_WriteSingleCoil";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_WriteSingleReg : public TModbusRTU {
public:
    TModbusRTU_WriteSingleReg() { SetFunction(6); }
    static constexpr const char* kClassName = "TModbusRTU_WriteSingleReg";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_WriteCoils : public TModbusRTU {
public:
    TModbusRTU_WriteCoils() { SetFunction(15); }
    static constexpr const char* kClassName = "TModbusRTU_WriteCoils";
    std::string ClassName() const override { return kClassName; }
};
class TModbusRTU_WriteRegs : public TModbusRTU {
public:
    TModbusRTU_WriteRegs() { SetFunction(16); }
    static constexpr const char* kClassName = "TModbusRTU_WriteRegs";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
