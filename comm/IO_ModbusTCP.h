#pragma once
// Modbus/TCP function interfaces: each performs one Modbus function on a run
// of coils or registers of one device when its clock input falls. Only one
// request of all of them is outstanding at a time.
//
// "Error" pin: 0 good answer; 256 + exception code; 512 while polling found
// nothing yet; 5.0 after a time-out, a failed read or an answer that does not
// fit the request; 768 while the connection is down.
#include "comm/IO_TCP_Pure.h"
#include "comm/ModbusTcpProtocol.h"

namespace vk {

namespace modbus {
// "01 Read Coils" ... or "Unsupported function <code>".
std::string FunctionText(uint8_t code);
bool ReadsData(uint8_t code);   // functions 1-4
bool CarriesBits(uint8_t code); // coils and discrete inputs
bool SingleValue(uint8_t code); // functions 5 and 6
} // namespace modbus

class TModbusTCPDataPort : public TIOPort {
public:
    TModbusTCPDataPort();
    std::string ClassName() const override { return "TModbusTCPDataPort"; }
    void BuildPins(uint8_t function, int count);
};

class TModbusTCP : public TPureTCP {
public:
    TModbusTCP();
    ~TModbusTCP() override;
    static constexpr const char* kClassName = "TModbusTCP";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "MBTCP-"; }
    std::string BiboName() override;
    std::string Beschriftung() override;

    int32_t UnitId = 1;
    int32_t StartAddress = 1; // 1-based
    uint8_t FunctionCode = 0;
    int32_t ChannelCount = 1;

    std::string FunctionText() const;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;

    TModbusTCPDataPort* DataPort() const { return static_cast<TModbusTCPDataPort*>(Ports[2].get()); }
    // The interface whose answer is awaited, or none.
    static TModbusTCP* Outstanding;

protected:
    // Subclasses fix the function.
    void SetFunction(uint8_t function);

private:
    void SendRequest();
    void EndAsTimeOut();
    TPin& ErrorPin() const { return *InPort()->Pins[0]; }
    TPin& BusyPin() const { return *InPort()->Pins[2]; }

    bool requestPending_ = false;
    modbus::TExchange exchange_;
};

#define VK_MODBUS_TCP_FUNCTION(cls, code)                                    \
    class cls : public TModbusTCP {                                          \
    public:                                                                  \
        cls() { SetFunction(code); }                                         \
        static constexpr const char* kClassName = #cls;                      \
        std::string ClassName() const override { return kClassName; }        \
    };
VK_MODBUS_TCP_FUNCTION(TModbus_ReadCoils, 1)
VK_MODBUS_TCP_FUNCTION(TModbus_ReadDiscreteInputs, 2)
VK_MODBUS_TCP_FUNCTION(TModbus_ReadRegs, 3)
VK_MODBUS_TCP_FUNCTION(TModbus_ReadInputRegs, 4)
VK_MODBUS_TCP_FUNCTION(TModbus_WriteSingleCoil, 5)
VK_MODBUS_TCP_FUNCTION(TModbus_WriteSingleReg, 6)
VK_MODBUS_TCP_FUNCTION(TModbus_WriteCoils, 15)
VK_MODBUS_TCP_FUNCTION(TModbus_WriteRegs, 16)
#undef VK_MODBUS_TCP_FUNCTION

} // namespace vk
