#pragma once
// Quancom cards through the QLIB library (DLL_QLIB.h).
//
// TQuancom_USBREL8 drives one of four eight-channel USB cards: two relay
// cards (outputs written when they change, switched off at the end of a run)
// and two opto-input cards (read every step). After each exchange the port
// waits 10 ms (the circuit steps on).
//
// The QLIB function components each make one library call per step on any
// card QLIB knows, chosen by its card-type id and device number: read or
// write 1..64 digital lines, write or read an analog value, or run a special
// job on a falling clock.
#include "hardware/core/Io_ports.h"

#include <cstdint>

namespace vk {

constexpr double kQuancomWait = 10;

class TQuancom_USBREL8_DOutPort : public TDOutPort {
public:
    TQuancom_USBREL8_DOutPort();
    std::string ClassName() const override { return "TQuancom_USBREL8_DOutPort"; }
    void SetCardType(int t);
    void MachEsJetzt() override;
    // Relays off (only while a card is open).
    void Reset() override;
    uint32_t Handle = 0;
    uint8_t CardType = 0;
    // Kept from run to run: relays that are all off at a start are not written.
    uint16_t Last = 0;
};

class TQuancom_USBREL8 : public TIOInterface {
public:
    TQuancom_USBREL8();
    static constexpr const char* kClassName = "TQuancom_USBREL8";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "QCOM"; }
    std::string BiboName() override { return "Quancom"; }
    std::string Beschriftung() override { return "Quancom"; }

    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    // 0 USBREL8, 1 USBREL8LC, 2 USBOPTO8, 3 USBOPTO8LC.
    void SetCardType(int t);
    int CardType() const { return cardType_; }
    // The QLIB card-type id of a card type.
    static uint32_t CardTypeId(int t);
    bool EnsureLibrary();
    TQuancom_USBREL8_DOutPort& Port() { return static_cast<TQuancom_USBREL8_DOutPort&>(*Ports[0]); }
    uint32_t Handle = 0;

private:
    int cardType_ = 0;
};

// ---- QLIB function components ----

class TQuancomPort : public TIOPort {
public:
    std::string ClassName() const override { return "TQuancomPort"; }
    virtual void SetWidth(int function) { (void)function; }
    uint32_t Handle = 0;
    uint8_t Function = 0;
    int32_t Channel = 0;
    int32_t Mode = 0;
};

class TQuancomInterface : public TIOInterface {
public:
    TQuancomInterface();
    static constexpr const char* kClassName = "TQuancomInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "QLIB"; }
    std::string Beschriftung() override { return "QLIB"; }
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    int RunConfigDialog() override;
    bool EnsureLibrary();
    // Stores the function, lets the port rebuild its pins.
    void SetFunction(int f);
    TQuancomPort& Port() { return static_cast<TQuancomPort&>(*Ports[0]); }

    int32_t CardTypeId = 0;   // 0..255
    int32_t DeviceNumber = 0; // 0..15
    uint32_t Handle = 0;
};

class TQuancom_DINPort : public TQuancomPort {
public:
    TQuancom_DINPort() { Name = "DIN"; }
    std::string ClassName() const override { return "TQuancom_DINPort"; }
    void SetWidth(int function) override;
    void MachEsJetzt() override;
};

class TQuancom_DOUTPort : public TQuancomPort {
public:
    TQuancom_DOUTPort() { Name = "DOUT"; }
    std::string ClassName() const override { return "TQuancom_DOUTPort"; }
    void SetWidth(int function) override;
    void MachEsJetzt() override;
    uint64_t Last = 0;
};

class TQuancom_DAPort : public TQuancomPort {
public:
    TQuancom_DAPort();
    std::string ClassName() const override { return "TQuancom_DAPort"; }
    void MachEsJetzt() override;
    int32_t Last = 0;
};

class TQuancom_ADPort : public TQuancomPort {
public:
    TQuancom_ADPort();
    std::string ClassName() const override { return "TQuancom_ADPort"; }
    void MachEsJetzt() override;
};

class TQuancom_SpecialPort : public TQuancomPort {
public:
    TQuancom_SpecialPort();
    std::string ClassName() const override { return "TQuancom_SpecialPort"; }
    void MachEsJetzt() override;
};

class TQuancom_ReadDI : public TQuancomInterface {
public:
    TQuancom_ReadDI();
    static constexpr const char* kClassName = "TQuancom_ReadDI";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rRead DI"; }
    const TSettingsTable& Settings() const override;
};

class TQuancom_WriteDO : public TQuancomInterface {
public:
    TQuancom_WriteDO();
    static constexpr const char* kClassName = "TQuancom_WriteDO";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rWrite DO"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

class TQuancom_WriteDA : public TQuancomInterface {
public:
    TQuancom_WriteDA();
    static constexpr const char* kClassName = "TQuancom_WriteDA";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rWrite DA"; }
    void SimStart() override;
    const TSettingsTable& Settings() const override;
};

class TQuancom_ReadAD : public TQuancomInterface {
public:
    TQuancom_ReadAD();
    static constexpr const char* kClassName = "TQuancom_ReadAD";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rRead AD"; }
    const TSettingsTable& Settings() const override;
};

class TQuancom_SpecialFunc : public TQuancomInterface {
public:
    TQuancom_SpecialFunc();
    static constexpr const char* kClassName = "TQuancom_SpecialFunc";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "QLIB\rSpecial Command"; }
    const TSettingsTable& Settings() const override;
};

} // namespace vk
