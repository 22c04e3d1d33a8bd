#pragma once
// The I2C master: on a falling edge at "|NOW" it unfolds its command
// sequence (start, addresses, data bytes, acknowledges, stop, one loop) into
// single bus steps and performs one step per clock event on the open-drain
// outputs "/SCL" and "/SDA", reading the data line back from "SDA". Only one
// master of the program transfers at a time.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

extern const TComponentRow kI2cMasterRow;

// The command sequence as the sequence editor edits it.
class TI2cSequence {
public:
    enum : int32_t {
        kStart, kReadAddress, kWriteAddress, kSendByte, kReceiveByte, kStop, kAck, kWaitAck, kNoAck,
        kLoopStart, kLoopEnd
    };
    static const char* ListText(int32_t code);

    std::vector<int32_t> Commands;
    int Selected = -1;   // the selected line; -1 none

    // Inserts before the selected line or appends. The loop marks exist once:
    // pressed again with a line selected, the mark moves there.
    void Insert(int32_t code);
    void Delete();
    void Up();
    void Down();
    // On showing: the first line is selected when there is one.
    void SelectFirst() { Selected = Commands.empty() ? -1 : 0; }
};

class TBT_I2C_Master : public TStamped<TGrundBT, kI2cMasterRow> {
    VK_CLASS(TBT_I2C_Master)
public:
    enum { kSDA, kSCL, kADR, kWR, kCLK, kNOW };
    enum { kERR, kBSY, kRD, kNSCL, kNSDA };
    // Bus steps of the queue.
    enum : uint8_t { kSclLow = 0, kSclRelease = 1, kSdaLow = 2, kSdaRelease = 3, kReadBit0 = 4, kWaitAckStep = 12 };
    static constexpr int32_t kMaxLoops = 100000;
    static constexpr uint32_t kAckTimeoutMs = 1000;

    void Calculate() override;
    void SimStart() override;
    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;

    // Settings.
    std::vector<int32_t> Sequence;
    bool InternalClock = true;
    int32_t LoopCount = 1;

    // Run state.
    std::vector<uint8_t> Queue;
    size_t Head = 0;
    bool PreviousNow = false, PreviousClk = false;
    std::string SendText;   // Windows-1252 bytes
    size_t SendIndex = 1;
    std::string Received;   // Windows-1252 bytes
    uint8_t ReceiveByte = 0;
    int32_t LoopCounter = 0;
    uint32_t WaitStamp = 0;

    // The bus of all masters is busy.
    static bool BusBusy;

    size_t Pending() const { return Queue.size() - Head; }
    // Appends the bus steps of the sequence for the address byte a.
    void Unfold(uint8_t address);

private:
    void SendByte(uint8_t b);
    void Pop();
};

void RegisterI2cClasses();

} // namespace vk
