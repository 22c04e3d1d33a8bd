#pragma once
// ELV's modules behind an FTDI chip:
// - CSI 8: eight switching outputs and eight inputs, SOH/EOT frames with an
//   XOR check byte (a model on the FTDI base, chosen by description);
// - UIO88: eight digital outputs and inputs, STX/ETX frames, chosen by its
//   serial number (kept as the preferred one), else by its place in the list;
// - UAD 8 / UDA 7: eight-channel A/D and D/A converters in STX/ETX-framed
//   ASCII, the n-th attached chip with the converter's description.
//
// None waits for the module in a step: answers are collected as they come.
// A CSI 8 that stays silent for 100 ms is asked again (and a change of its
// outputs that was not acknowledged is sent again). Every run sends all
// outputs at its first exchange. A configured module that is not attached
// is reported once at the start, and the interface stays idle for the run.
#include "hardware/usb/io_FTDI_D2XX.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// The escaped byte sequences of the two frame kinds.
// CSI 8: 0x01 -> 10 11, 0x04 -> 10 14, 0x10 -> 10 20.
int Csi8Escape(uint8_t b, uint8_t* out);
// UIO88 and UDA 7: 0x02 -> 05 12, 0x03 -> 05 13, 0x05 -> 05 15.
int StxEscape(uint8_t b, uint8_t* out);

// ---- CSI 8 ---------------------------------------------------------------------

class TELV_CSI8_DOUT_Port : public TFTDIPort {
public:
    std::string ClassName() const override { return "TELV_CSI8_DOUT_Port"; }
    uint8_t LastByte = 0;
    bool AckPending = false;
};

class TELV_CSI8_DIN_Port : public TFTDIPort {
public:
    std::string ClassName() const override { return "TELV_CSI8_DIN_Port"; }
    bool AnswerPending = false;
};

class TELV_CSI8 : public TFTDIDevice {
public:
    TELV_CSI8();
    static constexpr const char* kClassName = "TELV_CSI8";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    std::string Praefix() override { return "CSI8"; }
    std::string BiboName() override { return "ELV-CSI 8"; }
    std::string Beschriftung() override { return "ELV-CSI 8"; }

    uint8_t Phase = 1; // 0 outputs, 1 inputs

private:
    TELV_CSI8_DOUT_Port& Out() { return static_cast<TELV_CSI8_DOUT_Port&>(*Ports[0]); }
    TELV_CSI8_DIN_Port& In() { return static_cast<TELV_CSI8_DIN_Port&>(*Ports[1]); }
    void Send(const uint8_t* frame, uint32_t n);
    void ReadByte();
    bool sendAll_ = true;
    int64_t lastHeard_ = 0;
    uint8_t rx_[16] = {};
    uint32_t rxLen_ = 0;
};

// ---- UIO88 ---------------------------------------------------------------------

class TUIO88;

class TUIO88DOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TUIO88DOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    TUIO88* Owner = nullptr;
    uint32_t FTHandle = 0;
    uint8_t LastByte = 0;

private:
    bool sendAll_ = true;
};

class TUIO88DInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TUIO88DInPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    TUIO88* Owner = nullptr;
    uint32_t FTHandle = 0;
    bool AnswerPending = false;

private:
    uint8_t rx_[16] = {};
    uint32_t rxLen_ = 0;
};

class TUIO88 : public TIOInterface {
public:
    TUIO88();
    ~TUIO88() override;
    static constexpr const char* kClassName = "TUIO88";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "UIO88-"; }
    std::string BiboName() override { return "ELV-UIO88"; }
    std::string Beschriftung() override { return "ELV-UIO88"; }

    // The serial numbers of the attached UIO88s in index order.
    void ListDevices();

    std::string PreferredSerialNo;
    std::vector<std::string> SerialList;
    std::vector<std::string> DeviceItems;
    uint32_t FTHandle = 0;
    bool ServeOutputs = true;
    TFtdiRunFault Fault;

    bool Ok(const char* function, int status) { return Fault.Check(Name, function, status); }
    int64_t ListedDeviceNumber() const;
    // The FTDI layer can be used; otherwise the driver-missing box.
    bool CheckLibrary();
};

// ---- UAD 8 / UDA 7 ---------------------------------------------------------------

// What the two converters share: the device chosen as the n-th attached chip
// with the converter's description, listed by its place among all chips.
class TElvConverter : public TIOInterface {
public:
    ~TElvConverter() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;

    std::string DeviceDescription;
    std::vector<std::string> DeviceItems;
    uint32_t FTHandle = 0;
    bool Opened = false;
    uint8_t Channel = 1;
    TFtdiRunFault Fault;

    bool Ok(const char* function, int status) { return Fault.Check(Name, function, status); }
    int64_t ListedDeviceNumber() const;
    // The FTDI layer can be used; otherwise the driver-missing box.
    bool CheckLibrary();

protected:
    // Opens the device; false (and reported) when a configured one is missing.
    bool OpenDevice();
    bool Usable() const { return Running && Opened && !Fault.Failed; }
};

class TUAD8AINPort : public TIOPort {
public:
    std::string ClassName() const override { return "TUAD8AINPort"; }
};

class TUAD8 : public TElvConverter {
public:
    TUAD8();
    static constexpr const char* kClassName = "TUAD8";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    std::string Praefix() override { return "UAD8-"; }
    std::string BiboName() override { return "ELV-UAD 8"; }
    std::string Beschriftung() override { return "ELV-UAD 8"; }

    bool AnswerPending = false;

private:
    uint8_t rx_[16] = {};
    uint32_t rxLen_ = 0;
};

class TUDA7AOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TUDA7AOutPort"; }
};

class TUDA7 : public TElvConverter {
public:
    TUDA7();
    static constexpr const char* kClassName = "TUDA7";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    std::string Praefix() override { return "UDA7-"; }
    std::string BiboName() override { return "ELV-UDA 7"; }
    std::string Beschriftung() override { return "ELV-UDA 7"; }
};

} // namespace vk
