#pragma once
// I/O modules on a COM port that answer one-byte commands with one byte:
// CompuLAB (8 digital outputs and inputs, 2 analog inputs) and SIOS (8
// digital outputs and inputs, 2 analog outputs, 4 analog inputs); and the
// H-TRONIC USB module (8 analog inputs polled with "s9"), a member of the
// H-TRONIC family. One request is outstanding at a time; the outputs go out
// before every request, so they keep following the circuit even while the
// module is silent, and an answer missing for a second counts as lost.
#include "hardware/framework/CardSupport.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/io_HTRONIC_Bluetooth.h"

#include <cstdint>
#include <string>

class QLoggingCategory;

namespace vk {

class TCate;

class TCompuLabDOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TCompuLabDOutPort"; }
};
class TCompuLabDInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TCompuLabDInPort"; }
};
class TCompuLabAInPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TCompuLabAInPort"; }
};
class TSiosDOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TSiosDOutPort"; }
};
class TSiosAOutPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TSiosAOutPort"; }
};
class TSiosDInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TSiosDInPort"; }
};
class TSiosAInPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TSiosAInPort"; }
};

// The exchange the two byte-command modules share: outputs and a request
// in one write, the one-byte answer taken in a later step.
class TByteCommandModule : public TSerialInterface {
public:
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    // 0: the digital inputs are asked next (or now), 1: an analog input.
    int Phase = 0;
    TAnswerWait Answer;

protected:
    virtual void ResetExchange();
    // The output bytes that go before the request (at most 2).
    virtual int OutputBytes(uint8_t* out) = 0;
    virtual uint8_t RequestByte() const = 0;
    // The answer to the current request; nullptr: it was lost.
    virtual void TakeAnswer(const uint8_t* answer) = 0;
    virtual const QLoggingCategory& Log() const = 0;
};

class TCompuLab : public TByteCommandModule {
public:
    TCompuLab();
    static constexpr const char* kClassName = "TCompuLab";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CLAB"; }
    std::string BiboName() override { return "CompuLAB RS232"; }
    std::string Beschriftung() override { return "CompuLAB (RS232)"; }
    void SetComDefaults() override;

    // Which analog input is asked next: false "Analog B" (':'), true "Analog A" ('<').
    bool AnalogToggle = false;

protected:
    void ResetExchange() override;
    int OutputBytes(uint8_t* out) override;
    uint8_t RequestByte() const override;
    void TakeAnswer(const uint8_t* answer) override;
    const QLoggingCategory& Log() const override;
};

class TSios : public TByteCommandModule {
public:
    TSios();
    static constexpr const char* kClassName = "TSios";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SIOS"; }
    std::string BiboName() override { return "SIOS"; }
    std::string Beschriftung() override { return "SIOS"; }
    void SetComDefaults() override;
    // Every run starts with the module's outputs at 0 (10 00, 40 00, 41 00)
    // and the input pins at 0 until the module answers.
    void SimStart() override;
    // Besides the base reset, the same as at the start of a run.
    void Reset() override;

    // Which output port writes before the next request: false digital, true analog.
    bool OutputToggle = false;
    // Which analog output the analog port writes next: false B (0x41), true A (0x40).
    bool AnalogOutToggle = false;
    // The analog input asked next, 0..3.
    int Channel = 0;

protected:
    void ResetExchange() override;
    int OutputBytes(uint8_t* out) override;
    uint8_t RequestByte() const override;
    void TakeAnswer(const uint8_t* answer) override;
    const QLoggingCategory& Log() const override;

private:
    void ResetModule();
};

// The H-TRONIC USB module asks like the Bluetooth module's analog port, with
// its own command, 10-bit channels and the family's one-second answer time.
class THTronic_USB_ModulAInPort : public THTronic_BT_ModulAInPort {
public:
    THTronic_USB_ModulAInPort();
    std::string ClassName() const override { return "THTronic_USB_ModulAInPort"; }
};

class THTronic_USB_Modul : public TSerialInterface {
public:
    THTronic_USB_Modul();
    static constexpr const char* kClassName = "THTronic_USB_Modul";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HTR"; }
    std::string BiboName() override { return "H-TRONIC USB"; }
    std::string Beschriftung() override { return "H-TRONIC USB"; }
    void SetComDefaults() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    THTronic_USB_ModulAInPort& Analog() const { return static_cast<THTronic_USB_ModulAInPort&>(*Ports[0]); }
};

// The settings of the modules that keep only a COM number, stored as one byte.
const TSettingsTable& ComByteSettings();

} // namespace vk
