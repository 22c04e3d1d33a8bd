#pragma once
// Byte-wide memories of 256 bytes to 64 KiB whose contents live in the
// project: the RAM, written on the falling edge of "|R/W", and the ROM. Both
// write their data outputs only when the byte shown changes, and both can
// reload their contents from a memory text file at the start of a run.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

#include <vector>

namespace vk {

extern const TComponentRow kRamRow, kRomRow;

class TMemoryBase : public TBoxedBlock {
public:
    static constexpr int kMinBits = 8, kMaxBits = 16;

    void NameInputs() override;
    void NameOutputs() override;
    std::string GetHintText() const override;
    int EditProperties() override;
    // The content file, when a run reads it at its start.
    void StandAloneFiles(std::vector<std::string>& files) const override
    {
        if (LoadAtStart)
            files.push_back(FileName);
    }

    // The number of address inputs k; the memory holds 2^k bytes.
    virtual int AddressBits() const = 0;
    int Size() const { return 1 << AddressBits(); }
    // Sets k through the input count.
    virtual void SetAddressBits(int k) = 0;

    std::vector<uint8_t> Contents = std::vector<uint8_t>(65536, 0);
    bool LoadAtStart = false;
    std::string FileName;
    int View = 0;            // the editor's view; not stored
    int LastByte = -1;       // the byte on the outputs; -1 none

protected:
    uint32_t Address() const { return InputBits(0, AddressBits()); }
    void Show(int byte);
    // Reads the file named in the component, if asked to.
    void LoadFileAtStart();
    void WriteContents(TWriter& w) const;
    void ReadContents(TReader& r);
};

class TBTRAM : public TStamped<TMemoryBase, kRamRow> {
    VK_CLASS(TBTRAM)
public:
    int AddressBits() const override;
    void SetAddressBits(int k) override { SetInputCount(k + 9); }
    void Calculate() override;
    void SimStart() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;

    bool PreviousRW = false;
};

class TBTROM : public TStamped<TMemoryBase, kRomRow> {
    VK_CLASS(TBTROM)
public:
    int AddressBits() const override;
    void SetAddressBits(int k) override { SetInputCount(k); }
    void Calculate() override;
    void SimStart() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
};

void RegisterMemoryClasses();

} // namespace vk
