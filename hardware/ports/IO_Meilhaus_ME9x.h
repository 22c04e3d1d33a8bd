#pragma once
// The older Meilhaus digital cards through their Windows libraries: the
// ME-630 (16 relays, 8 TTL and 8 opto-isolated inputs, "ME630.dll") and the
// ME-94, ME-95 and ME-96 (byte ports A, B and two lines of C whose
// directions the model fixes, "ME9x_32.dll"). The board number (0..31) is
// the interface's base address.
//
// Each port step makes its library calls and then waits a few milliseconds
// (the circuit steps on meanwhile). A missing library shows the
// driver-missing box at every start and instead of the settings page.
#include "hardware/ports/MeilhausDLL.h"

#include <cstdint>

namespace vk {

// ---- ME-630 ------------------------------------------------------------------------------

class TME630Relais : public TMeilhausPort {
public:
    TME630Relais();
    std::string ClassName() const override { return "TME630Relais"; }
    // Compares with the relay word read back from the card: a relay that
    // something else switched is switched back.
    void MachEsJetzt() override;
};

class TME630TTLIn : public TMeilhausPort {
public:
    TME630TTLIn();
    std::string ClassName() const override { return "TME630TTLIn"; }
    void MachEsJetzt() override;
};

class TME630OptoIn : public TMeilhausPort {
public:
    TME630OptoIn();
    std::string ClassName() const override { return "TME630OptoIn"; }
    void MachEsJetzt() override;
};

class TME630 : public TMeilhausCard {
public:
    TME630();
    static constexpr const char* kClassName = "TME630";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ME630-"; }
    std::string BiboName() override { return "Meilhaus\rME-630"; }
    std::string Beschriftung() override { return "ME-630"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void SimStart() override;
};

// ---- ME-94/95/96 ------------------------------------------------------------------------

namespace me9x {
enum TModel : uint8_t { ME94 = 0, ME95 = 1, ME96 = 2 };
}

// Port A, B or C (0, 1, 2) of a model, input or output.
class TME9xDIOPort : public TMeilhausPort {
public:
    TME9xDIOPort(uint8_t model, int32_t port, bool input);
    std::string ClassName() const override { return "TME9xDIOPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint8_t Model;
    int32_t PortNumber;
    // The byte last written; -1 (no byte) at a start.
    int32_t Shadow = -1;
};

class TME9x : public TMeilhausCard {
public:
    std::string Praefix() override;
    std::string BiboName() override;
    std::string Beschriftung() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void SimStart() override;
    const uint8_t Model;

protected:
    explicit TME9x(uint8_t model);
};

class TME94 : public TME9x {
public:
    TME94() : TME9x(me9x::ME94) {}
    static constexpr const char* kClassName = "TME94";
    std::string ClassName() const override { return kClassName; }
};

class TME95 : public TME9x {
public:
    TME95() : TME9x(me9x::ME95) {}
    static constexpr const char* kClassName = "TME95";
    std::string ClassName() const override { return kClassName; }
};

class TME96 : public TME9x {
public:
    TME96() : TME9x(me9x::ME96) {}
    static constexpr const char* kClassName = "TME96";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
