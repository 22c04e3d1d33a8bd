#pragma once
// Components that treat pin values as integers of a fixed width: a format
// converter between signed and unsigned integers of 2 to 32 bits, bitwise
// operations on 32-bit words, a word split into bytes and back, a single-bit
// source and a bit test. Values travel as ordinary pin values; the integer
// work happens inside the step.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <cstdint>

namespace vk {

// A pin value as an unsigned 32-bit word: above 2^32 - 1 saturates, a
// negative value (clamped to the signed 32-bit range) gives its two's
// complement, halves round to the even neighbour; NaN gives 0.
uint32_t ToWord32(Extended x);

// The common part: one help topic, zeros at the start of a run and a text
// centred above the body's middle.
class TIntBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void SimStart() override;

protected:
    // The centred text of the symbol; empty draws nothing.
    virtual std::string GlyphText() const { return {}; }
    // Extra drawing after the centred text.
    virtual void PaintExtra(TCanvas& canvas, int32_t cx, int32_t cy) {}
};

// Their names are the same in every language.
extern const TComponentRow kIntFormatRow, kIntOperationRow, kIntToBytesRow, kBytesToIntRow, kIntBitRow,
    kCheckBitRow;

class TBTIntConv : public TStamped<TIntBase, kIntFormatRow> {
    VK_CLASS(TBTIntConv)
public:
    void Calculate() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    // The result for one input value.
    Extended Convert(Extended x) const;
    // "INT16", "UINT8" and the like.
    static std::string FormatName(bool isSigned, int bits);

    int32_t InBits = 16, OutBits = 16;
    int32_t InSigned = 0, OutSigned = 0;   // 0 unsigned, 1 signed

protected:
    void PaintExtra(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

class TBTIntOp : public TStamped<TIntBase, kIntOperationRow> {
    VK_CLASS(TBTIntOp)
public:
    enum { opAnd, opOr, opNand, opNor, opXor };
    void Calculate() override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    static uint32_t Apply(int32_t operation, uint32_t a, uint32_t b);

    int32_t Operation = opAnd;

protected:
    std::string GlyphText() const override;
};

class TBTIntToBytes : public TStamped<TIntBase, kIntToBytesRow> {
    VK_CLASS(TBTIntToBytes)
public:
    void Calculate() override;

protected:
    std::string GlyphText() const override { return "Bytes"; }
};

class TBTIntFromBytes : public TStamped<TIntBase, kBytesToIntRow> {
    VK_CLASS(TBTIntFromBytes)
public:
    void Calculate() override;

protected:
    std::string GlyphText() const override { return "INT"; }
};

// Shared by the bit source and the bit test: one bit number 0..31.
class TIntBitBase : public TIntBase {
public:
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    int32_t BitNumber = 0;
};

class TBTIntBit : public TStamped<TIntBitBase, kIntBitRow> {
    VK_CLASS(TBTIntBit)
public:
    void Calculate() override;

protected:
    std::string GlyphText() const override;
};

class TBTIntCheckBit : public TStamped<TIntBitBase, kCheckBitRow> {
    VK_CLASS(TBTIntCheckBit)
public:
    void Calculate() override;

protected:
    std::string GlyphText() const override;
};

void RegisterIntConvClasses();

} // namespace vk
