#pragma once
// A/D converter modules on a PC COM port, clocked bit by bit by writing the
// modem-control and line-control registers of the port's UART (port I/O)
// and reading its modem status: SERAI 1-8, 6-10 and 8-12, the Conrad
// 8-channel module and the ELV ADS12. The UART must not belong to the
// system's serial driver meanwhile.
//
// Their palette texts end in "(UART)": the twins on the port object's lines
// (ComConverters.h) have the same names otherwise.
//
// A run starts every module at its first channel; a module that gives a
// conversion one transfer late drops the first one of a run. Without port
// access the registers read nothing sensible, so no pin is touched.
#include "hardware/ports/PortIO.h"

namespace vk {

// The input port of a register-clocked module.
class TUartConverterPort : public TAInPort {
public:
    // Whether this run reaches the registers (direct access or the port library).
    bool Reachable = false;
    // The module's start, once the way to the registers is known.
    virtual void StartModule() {}

protected:
    uint16_t Reg(int offset) const { return uint16_t(BaseAddress + offset); }
    void Mcr(uint8_t v);
    // Read-modify-write of the modem and line control registers.
    void Dtr(bool on);
    void Rts(bool on);
    void Break(bool on, uint8_t offMask = 0xBF);
    bool Cts();
    bool Dsr();
    // A read of the receive buffer whose value is dropped: one bit time.
    void DelayRead();
};

// The interface part the five share: base address 0x3F8, the address row,
// the port access over the UART's registers.
class TUartConverter : public TTVicInterface {
public:
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    int RequestPortAccess() override;

protected:
    void Finish(std::unique_ptr<TUartConverterPort> port);
    int Span = 6;
};

class TSerai18Port : public TUartConverterPort {
public:
    TSerai18Port();
    std::string ClassName() const override { return "TSerai18Port"; }
    void StartModule() override;
    void MachEsJetzt() override;
};

class TSerai18 : public TUartConverter {
public:
    TSerai18();
    static constexpr const char* kClassName = "TSerai18";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SE-"; }
    std::string BiboName() override { return "SERAI 1-8 (UART)"; }
    std::string Beschriftung() override { return ""; }
};

class TSerai610Port : public TUartConverterPort {
public:
    TSerai610Port();
    std::string ClassName() const override { return "TSerai610Port"; }
    void SimStart() override;
    void StartModule() override;
    void MachEsJetzt() override;
    uint8_t Channel = 0;
    uint32_t Stamp = 0;
    bool Primed = false;
};

class TSerai610 : public TUartConverter {
public:
    TSerai610();
    static constexpr const char* kClassName = "TSerai610";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "S610-"; }
    std::string BiboName() override { return "SERAI 6-10 (UART)"; }
    std::string Beschriftung() override { return "SERAI 6-10"; }
};

class TSerai812Port : public TUartConverterPort {
public:
    TSerai812Port();
    std::string ClassName() const override { return "TSerai812Port"; }
    void SimStart() override;
    void StartModule() override;
    void MachEsJetzt() override;
    uint8_t Transfer(uint8_t byte);
    uint8_t Channel = 0;
};

class TSerai812 : public TUartConverter {
public:
    TSerai812();
    static constexpr const char* kClassName = "TSerai812";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "S812-"; }
    std::string BiboName() override { return "SERAI 8-12 (UART)"; }
    std::string Beschriftung() override { return "SERAI 8-12"; }
};

class T8KanalInterfacePort : public TUartConverterPort {
public:
    T8KanalInterfacePort();
    std::string ClassName() const override { return "T8KanalInterfacePort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    uint8_t Channel = 0;
    uint32_t Stamp = 0;
    bool Primed = false;

private:
    // The module needs each level held a while: every write goes ten times.
    void McrTen(uint8_t v);
};

class T8KanalInterface : public TUartConverter {
public:
    T8KanalInterface();
    static constexpr const char* kClassName = "T8KanalInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "C8K"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "Conrad-8"; }
};

class TADS12Port : public TUartConverterPort {
public:
    TADS12Port();
    std::string ClassName() const override { return "TADS12Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    uint8_t Channel = 0;
};

class TADS12 : public TUartConverter {
public:
    TADS12();
    static constexpr const char* kClassName = "TADS12";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ADS"; }
    std::string BiboName() override { return "ELV - ADS12 (UART)"; }
    std::string Beschriftung() override { return "ELV - ADS12"; }
};

} // namespace vk
