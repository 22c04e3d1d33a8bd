#pragma once
// The KALO12 measuring and switching module, on its USB virtual COM port
// (57600 baud, 8N1) and on the network. Twelve value pins (B0..B5, C0..C5)
// carry the channels the module reports; twelve digital output pins (DB0..,
// DC0..) switch the channels configured as digital outputs (on above 2.5).
//
// A run may first send the configuration (auto-upload); then a data request
// and its 226-character answer alternate. Nothing here waits: the upload, the
// answer and the module's 20 ms after each exchange are spread over steps on
// the program clock. The configuration is edited in the KALO12 form, which
// the settings page opens.
#include "comm/DorvanNetInterface.h"
#include "comm/Kalo12Config.h"
#include "comm/Kalo12Upload.h"
#include "hardware/serial/IO_srial.h"

namespace vk {

// Sets up a KALO12 port from its code letter: B, C the digital outputs
// "Digital Out B/C" (DB0.., DC0..), D, E the inputs "Read B/C" (B0.., C0..).
void InitKalo12Port(TIOPort& port, char code);
// Ports in order: Read B, Read C, Digital Out B, Digital Out C.
template <class P> void AddKalo12Ports(TIOInterface& itf)
{
    static const char codes[] = "DEBC";
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<P>();
        InitKalo12Port(*p, codes[i]);
        itf.Ports.push_back(std::move(p));
    }
}
// "B" and one character per output pin: '1' above 2.5, else '0' ('x' for all
// while writing is prohibited).
std::string Kalo12RequestOf(TIOInterface& itf, bool prohibitWrite);
// The value texts of channels 0..11 onto the value pins.
void ApplyKalo12Values(TIOInterface& itf, const TKalo12Config& config);

class TSORVEK_KALO12DigitalPort : public TSerialPort {
public:
    TSORVEK_KALO12DigitalPort() { InitKalo12Port(*this, 'B'); }
    std::string ClassName() const override { return "TSORVEK_KALO12DigitalPort"; }
};

class TSORVEK_KALO12NETDigitalPort : public TIOPort {
public:
    TSORVEK_KALO12NETDigitalPort() { InitKalo12Port(*this, 'B'); }
    std::string ClassName() const override { return "TSORVEK_KALO12NETDigitalPort"; }
};

class TSORVEK_KALO12 : public TSerialInterface {
public:
    TSORVEK_KALO12();
    static constexpr const char* kClassName = "TSORVEK_KALO12";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "µKelt"; }
    std::string BiboName() override { return "µKelt / KALO12"; }
    std::string Beschriftung() override { return "µKelt / KALO12"; }

    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    static constexpr uint32_t kModuleGapMs = 20;

    TKalo12Config Config;
    bool AutoUpload = true;
    int32_t RequestDelay = 0;
    int DialogResult = 0;

    bool Awaiting() const { return awaiting_; }
    const TKalo12Upload& Upload() const { return upload_; }

private:
    TKalo12Upload upload_;
    TKalo12LineReader reader_;
    bool awaiting_ = false;
    uint32_t lastRequest_ = 0;
    uint32_t gapFrom_ = 0;
    uint32_t gapMs_ = 0;
    bool purgeAfterGap_ = false;
};

class TSORVEK_KALO12NET : public TDorvanNetInterface {
public:
    TSORVEK_KALO12NET();
    static constexpr const char* kClassName = "TSORVEK_KALO12NET";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Dorvan / KALO12"; }
    std::string Beschriftung() override { return "Dorvan / KALO12"; }

    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;

    TKalo12Config Config;
    bool AutoUpload = true;
    bool ProhibitWrite = true;
    int DialogResult = 0;

    const TKalo12Upload& Upload() const { return upload_; }

private:
    TKalo12Upload upload_;
    uint32_t startGapFrom_ = 0;
    bool startGap_ = false;
};

} // namespace vk
