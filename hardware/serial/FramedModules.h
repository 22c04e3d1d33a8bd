#pragma once
// ELV digital I/O modules on a COM port that talk in frames with start and
// end bytes and an escape byte: PC-IO 16 (16 outputs, 16 inputs) and CSI 7002
// (8 relays, 8 inputs), which acknowledge every frame with 04 and carry a
// check byte, and IO88 (8 outputs, 8 inputs). Outputs and inputs take turns,
// one frame outstanding at a time; an answer missing for a second counts as
// lost and the next exchange goes out, so the outputs keep following the
// circuit. A reply with a wrong check byte, a foreign start, a broken escape
// or the wrong length is dropped and logged; the pins keep their values.
// A step takes at most kLineBytesPerStep bytes off the line, and a start
// byte begins a new reply, so a line that floods neither holds a step nor
// spoils the reply after the flood.
#include "hardware/framework/CardSupport.h"
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

class QLoggingCategory;

namespace vk {

class TCate;

// How a module family escapes its frame bytes: each of Plain is sent as Esc
// followed by the matching Coded byte.
struct TFrameEscape {
    uint8_t Esc;
    uint8_t Plain[3];
    uint8_t Coded[3];

    // Appends b, escaped when it must be; the new length.
    int Put(uint8_t b, uint8_t* out, int n) const;
    // Undoes the escapes of in[0..n); false for an escape byte followed by
    // anything but a coded byte, or an escape at the end.
    bool Decode(const uint8_t* in, int n, uint8_t* out, int& m) const;
};

extern const TFrameEscape kPcIoEscape;
extern const TFrameEscape kCsiEscape;
extern const TFrameEscape kIo88Escape;

// The bytes of one answer, up to Capacity; more make it overlong.
struct TFrameBuffer {
    static constexpr int Capacity = 10;
    uint8_t Bytes[Capacity];
    int Count = 0;
    bool Overlong = false;
    void Clear()
    {
        Count = 0;
        Overlong = false;
    }
    void Add(uint8_t b)
    {
        if (Count < Capacity)
            Bytes[Count++] = b;
        else
            Overlong = true;
    }
};

class TELVInterfaceDOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TELVInterfaceDOutPort"; }
};
class TELVInterfaceDInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TELVInterfaceDInPort"; }
};
class TCSI7002DOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TCSI7002DOutPort"; }
};
class TCSI7002DInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TCSI7002DInPort"; }
};
class TIO88DOutPort : public TSerialDOutPort {
public:
    std::string ClassName() const override { return "TIO88DOutPort"; }
};
class TIO88DInPort : public TSerialDInPort {
public:
    std::string ClassName() const override { return "TIO88DInPort"; }
};

// PC-IO 16 and CSI 7002: the output frame when the outputs changed (and
// once at the start of a run), then the request for the inputs, each
// acknowledged with 04.
class TAckFramedModule : public TSerialInterface {
public:
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    // 0: the output exchange, 1: the input exchange.
    int Phase = 0;
    // The output value last sent; -1: none this run.
    int32_t LastSent = -1;
    TAnswerWait OutputAck;
    TAnswerWait InputReply;
    TFrameBuffer Reply;

    // The frame that sets the outputs to value, and the input request.
    virtual int OutputFrame(uint16_t value, uint8_t* out) const = 0;
    virtual int InputRequest(uint8_t* out) const = 0;
    // Takes a reply (its bytes before the final 04); false when it is damaged.
    virtual bool TakeReply(const uint8_t* bytes, int n, const char*& why) = 0;

protected:
    // A reply of 01, `data` bytes and, where the module sends one, the check
    // byte (01 xor the data): the data bytes unescaped into out.
    static bool ReadReply(const TFrameEscape& escape, const uint8_t* bytes, int n, int data, uint8_t* out,
                          const char*& why);
    void OutputStep(TCate& c);
    void InputStep(TCate& c);
    virtual uint16_t OutputValue() = 0;
    virtual const QLoggingCategory& Log() const = 0;
};

class TELVInterface : public TAckFramedModule {
public:
    TELVInterface();
    static constexpr const char* kClassName = "TELVInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PC-IO-"; }
    std::string BiboName() override { return "ELV PC-IO 16"; }
    std::string Beschriftung() override { return "ELV PC-IO 16"; }
    void SetComDefaults() override;
    // Resets the module and awaits its acknowledgement.
    void SimStart() override;

    int OutputFrame(uint16_t value, uint8_t* out) const override;
    int InputRequest(uint8_t* out) const override;
    bool TakeReply(const uint8_t* bytes, int n, const char*& why) override;

protected:
    uint16_t OutputValue() override;
    const QLoggingCategory& Log() const override;
};

class TCSI7002 : public TAckFramedModule {
public:
    TCSI7002();
    static constexpr const char* kClassName = "TCSI7002";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CSI"; }
    std::string BiboName() override { return "ELV-CSI-7002"; }
    std::string Beschriftung() override { return "ELV-CSI-7002"; }
    void SetComDefaults() override;

    int OutputFrame(uint16_t value, uint8_t* out) const override;
    int InputRequest(uint8_t* out) const override;
    bool TakeReply(const uint8_t* bytes, int n, const char*& why) override;

protected:
    uint16_t OutputValue() override;
    const QLoggingCategory& Log() const override;
};

// IO88: outputs sent when they change, inputs asked in turn; frames go out
// at least 10 ms apart on the program clock, the steps between do nothing.
class TIO88 : public TSerialInterface {
public:
    TIO88();
    static constexpr const char* kClassName = "TIO88";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "IO88-"; }
    std::string BiboName() override { return "ELV - IO88"; }
    std::string Beschriftung() override { return "ELV - IO88"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    static constexpr uint32_t kGapMs = 10;
    static int OutputFrame(uint8_t value, uint8_t* out);
    // The input byte of a reply (02 49 byte 03, the byte escaped); false when damaged.
    static bool ParseReply(const uint8_t* bytes, int n, uint8_t& value, const char*& why);

    bool OutputsNext = false;
    int32_t LastSent = -1;
    TAnswerWait InputReply;
    TFrameBuffer Reply;

private:
    uint32_t lastFrame_ = 0;
    bool framed_ = false; // a frame went out this run
};

} // namespace vk
