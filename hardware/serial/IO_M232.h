#pragma once
// ELV M232 module on a COM port: eight digital lines, each an input or an
// output as the user sets them, and six 10-bit analog inputs. ASCII commands
// framed by 01 and CR, each acknowledged with 06; the outputs, the digital
// inputs and one analog input are exchanged in turn, one at a time, across
// steps. An answer missing for a second counts as lost and the next exchange
// goes out; an answer that is not what was asked for is dropped and logged.
#include "hardware/framework/CardSupport.h"
#include "hardware/serial/FramedModules.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

namespace vk {

class TM232DOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TM232DOutPort"; }
};
class TM232DInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TM232DInPort"; }
};
class TM232AInPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TM232AInPort"; }
};

class TM232 : public TSerialInterface {
public:
    TM232();
    static constexpr const char* kClassName = "TM232";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "M232-"; }
    std::string BiboName() override { return "ELV - M232"; }
    std::string Beschriftung() override { return "ELV - M232"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;

    enum class Phase { Setup, Outputs, Inputs, Analog };

    // The output frame: the byte as two upper-case hex digits.
    static int OutputFrame(uint8_t value, uint8_t* out);
    // The output byte: each output pin clears its line's bit when low;
    // the bits of input lines stay 1.
    uint8_t OutputByte();
    // Gives the lines their pins by direction: each line's pin
    // "Digital I/O n" goes to the input or the output port.
    void RebuildPins(const bool (&lineIsInput)[8]);

    bool LineIsInput[8] = {true, true, true, true, true, true, true, true};
    Phase Exchange = Phase::Outputs;
    int Channel = 0; // the analog input asked next
    TAnswerWait Answer;
    TFrameBuffer Reply;

private:
    bool Send(const uint8_t* bytes, int n);
    void TakeReply();
    bool PinsFollowLines() const;
};

} // namespace vk
