#pragma once
// Any 8- or 16-bit I/O register at a user-given address, written or read on
// a falling edge of a clock input "|CK" that lies beyond the data pins.
// TwPort holds the shared code; the other three differ only in width and
// direction.
#include "hardware/ports/PortIO.h"

namespace vk {

// The data port of a register interface: 8 or 16 pins "Bit n" / "Dn".
class TRegisterDataPort : public TIOPort {
public:
    TRegisterDataPort(const char* className, int bits, bool write);
    std::string ClassName() const override { return className_; }
    // One byte or word access at the base; nothing below 255.
    void MachEsJetzt() override;

private:
    const char* className_;
    int bits_;
    bool write_;
};

class TwPort : public TTVicInterface {
public:
    TwPort();
    static constexpr const char* kClassName = "TwPort";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override;
    std::string BiboName() override;
    std::string Beschriftung() override;
    const TSettingsTable& Settings() const override;

    std::string OutputPinShortName(int i) override;
    void SetValue(int i, Extended x) override;
    void SetPinUsed(int i, bool used) override;
    void SimStart() override;
    void MachEsJetzt() override;
    int RequestPortAccess() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    void readFromStream(TStream& s, TReader& r) override;
    int ClockInputPin() const override { return write_ ? bits_ : 0; }

    bool ClockHigh = false;
    bool WritePending = false;

protected:
    TwPort(int bits, bool write);

private:
    void CountClockInput();
    int bits_;
    bool write_;
};

class TrPort : public TwPort {
public:
    TrPort() : TwPort(8, false) {}
    static constexpr const char* kClassName = "TrPort";
    std::string ClassName() const override { return kClassName; }
};

class TwPort16 : public TwPort {
public:
    TwPort16() : TwPort(16, true) {}
    static constexpr const char* kClassName = "TwPort16";
    std::string ClassName() const override { return kClassName; }
};

class TrPort16 : public TwPort {
public:
    TrPort16() : TwPort(16, false) {}
    static constexpr const char* kClassName = "TrPort16";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
