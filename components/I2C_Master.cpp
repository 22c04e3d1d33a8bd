/*
 * Implements the I2C master component and its sequence model. Calculate waits for a falling edge
 * at |NOW; then, if no master holds the shared BusBusy flag, it takes the address and the send
 * text, and Unfold turns the command list into a queue of one-byte bus steps. Each clock event
 * runs the step at Head on the inverted outputs /SCL and /SDA, sampling SDA for read steps and
 * acknowledge waits, and Pop advances. When the queue drains, BusBusy is released and RD shows the
 * received text.
 */
#include "components/I2C_Master.h"

#include "components/I2C_Dlg.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vk {

const TComponentRow kI2cMasterRow{
    .ClassName = "TBT_I2C_Master", .Prefix = {"I2CM"},
    .DefaultName = {"I\xC2\xB2""C Master"},
    .HelpContext = 18757, .Inputs = 6, .Outputs = 5,
    .InputNames = "SDA SCL ADR $WR CLK |NOW", .OutputNames = "ERR BSY $RD /SCL /SDA", .HasDialog = true};

// Shared by every instance; cleared by SimStart and whenever a queue drains.
bool TBT_I2C_Master::BusBusy = false;

// ---- sequence ----

const char* TI2cSequence::ListText(int32_t code)
{
    static const char* const kTexts[] = {
        "START", "  SEND READ ADDRESS", "  SEND WRITE ADDRESS", "  SEND DATA BYTE", "  RECEIVE DATA BYTE", "STOP",
        "  ACKNOWLEDE", "  WAIT ACKNOWLEDGE", "  NO ACKNOWLEDE", "----- LOOP START -----", "-----  LOOP END  -----",
    };
    return code >= 0 && code <= kLoopEnd ? kTexts[code] : "";
}

void TI2cSequence::Insert(int32_t code)
{
    const bool hasSelection = Selected >= 0 && Selected < int(Commands.size());
    if (code == kLoopStart || code == kLoopEnd) {
        const auto it = std::find(Commands.begin(), Commands.end(), code);
        if (it != Commands.end()) {
            // Without a selection, a second mark is not added and the first stays where it is.
            if (!hasSelection)
                return;
            // The mark moves to the selected line.
            const int from = int(it - Commands.begin());
            Commands.erase(it);
            int to = Selected;
            // Erasing shifts later lines up by one. For [A, LS, B, C] with Selected 3: from is 1,
            // so to becomes 2, giving [A, B, LS, C], with the mark still just before C.
            if (from < to)
                --to;
            Commands.insert(Commands.begin() + to, code);
            Selected = to;
            return;
        }
    }
    if (hasSelection)
        Commands.insert(Commands.begin() + Selected, code);
    else
        Commands.push_back(code);
}

void TI2cSequence::Delete()
{
    if (Selected < 0 || Selected >= int(Commands.size()))
        return;
    Commands.erase(Commands.begin() + Selected);
    // Deleting the last line selects the new last one; an emptied list gives -1.
    if (Selected >= int(Commands.size()))
        Selected = int(Commands.size()) - 1;
}

void TI2cSequence::Up()
{
    if (Selected <= 0 || Selected >= int(Commands.size()))
        return;
    std::swap(Commands[size_t(Selected)], Commands[size_t(Selected - 1)]);
    --Selected;
}

void TI2cSequence::Down()
{
    if (Selected < 0 || Selected + 1 >= int(Commands.size()))
        return;
    std::swap(Commands[size_t(Selected)], Commands[size_t(Selected + 1)]);
    ++Selected;
}

// ---- component ----

void TBT_I2C_Master::SendByte(uint8_t b)
{
    for (int bit = 7; bit >= 0; --bit) {
        // Most significant bit first: a 1 releases SDA, a 0 pulls it low, then one clock pulse, so
        // 24 steps a byte.
        Queue.push_back((b >> bit) & 1 ? kSdaRelease : kSdaLow);
        Queue.push_back(kSclRelease);
        Queue.push_back(kSclLow);
    }
}

void TBT_I2C_Master::Unfold(uint8_t address)
{
    // Only the first loop-start mark is a jump target.
    const auto loopStart = std::find(Sequence.begin(), Sequence.end(), TI2cSequence::kLoopStart);
    for (size_t i = 0; i < Sequence.size(); ++i) {
        switch (Sequence[i]) {
        case TI2cSequence::kStart:
            // Start condition: SDA falls while SCL is high; the send text restarts at its first
            // character.
            Queue.insert(Queue.end(), {kSdaRelease, kSclRelease, kSdaLow, kSclLow});
            SendIndex = 1;
            break;
        case TI2cSequence::kReadAddress:
            // The address is already shifted left, so +1 sets the read bit: ADR 80 gives 160 for
            // writing and 161 for reading.
            SendByte(uint8_t(address + 1));
            break;
        case TI2cSequence::kWriteAddress:
            SendByte(address);
            break;
        case TI2cSequence::kSendByte:
            if (!SendText.empty()) {
                // SendIndex counts from 1. With "AB" and three SEND DATA BYTE commands, the bytes
                // are 'A', 'B', 'B'.
                SendByte(uint8_t(SendText[SendIndex - 1]));
                // The last character repeats.
                if (SendIndex < SendText.size())
                    ++SendIndex;
            }
            break;
        case TI2cSequence::kReceiveByte:
            // SDA is released so the slave can drive it; each bit is sampled between SCL high and
            // low, most significant first.
            Queue.push_back(kSdaRelease);
            for (int bit = 7; bit >= 0; --bit)
                Queue.insert(Queue.end(), {kSclRelease, uint8_t(kReadBit0 + bit), kSclLow});
            break;
        case TI2cSequence::kStop:
            // Stop condition: SDA rises while SCL is high.
            Queue.insert(Queue.end(), {kSdaLow, kSclRelease, kSdaRelease});
            break;
        case TI2cSequence::kAck:
            Queue.insert(Queue.end(), {kSdaLow, kSclRelease, kSclLow});
            break;
        case TI2cSequence::kWaitAck:
            Queue.insert(Queue.end(), {kSdaRelease, kSclRelease, kWaitAckStep, kSclLow});
            break;
        case TI2cSequence::kNoAck:
            Queue.insert(Queue.end(), {kSdaRelease, kSclRelease, kSclLow});
            break;
        case TI2cSequence::kLoopStart:
            LoopCounter = LoopCount;
            break;
        case TI2cSequence::kLoopEnd:
            // With LoopCount 3, the counter falls to 2 and 1 with jumps, then to 0 without one, so
            // the body runs three times. Setting i to the mark lets ++i continue after it, so the
            // counter is not reset.
            if (LoopCounter > 0 && --LoopCounter > 0 && loopStart != Sequence.end())
                i = size_t(loopStart - Sequence.begin());   // the walk goes on after the mark
            break;
        default:
            break;
        }
    }
}

void TBT_I2C_Master::Pop()
{
    ++Head;
    // A drained queue releases the shared bus.
    if (Head >= Queue.size()) {
        Queue.clear();
        Head = 0;
        BusBusy = false;
    }
}

void TBT_I2C_Master::Calculate()
{
    const bool now = InputHigh(kNOW);
    if (now != PreviousNow) {
        PreviousNow = now;
        // A falling edge while the bus is busy is dropped, since PreviousNow already took the new
        // level.
        if (!now && !BusBusy && !Sequence.empty()) {
            BusBusy = true;
            double a = double(InputValue(kADR));
            // !(a >= 0) also catches NaN; the address is rounded within 0..127 and doubled, so
            // 80.4 gives 160.
            if (!(a >= 0))
                a = 0;
            if (a > 127)
                a = 127;
            const auto address = uint8_t(std::nearbyint(a) * 2);
            Received.clear();
            // One byte a character, so SendByte can send each as it stands.
            SendText = Utf8ToCp1252(InputText(kWR));
            SendIndex = 1;
            Unfold(address);
        }
    }
    const bool clk = InputHigh(kCLK);
    // With an external clock a step runs on each change of CLK, both edges; with the internal
    // clock, on every call.
    if (clk == PreviousClk && !InternalClock)
        return;
    PreviousClk = clk;
    if (Pending() == 0) {
        SetOutputText(kRD, Cp1252ToUtf8(Received));
        SetOutputHigh(kBSY, false);
        if (BusBusy) {
            // While some master holds the shared bus, one with an empty queue keeps both of its
            // lines released.
            SetOutputHigh(kNSCL, false);
            SetOutputHigh(kNSDA, false);
        }
        return;
    }
    SetOutputHigh(kBSY, true);
    const uint8_t step = Queue[Head];
    switch (step) {
    // Outputs are inverted: a high /SCL pulls SCL low.
    case kSclLow: SetOutputHigh(kNSCL, true); break;
    case kSclRelease: SetOutputHigh(kNSCL, false); break;
    case kSdaLow: SetOutputHigh(kNSDA, true); break;
    case kSdaRelease: SetOutputHigh(kNSDA, false); break;
    case kWaitAckStep:
        // SDA high means no acknowledge yet: the step repeats until SDA goes low or kAckTimeoutMs
        // pass, then ERR is set and the queue moves on. A tick of 0 is stored as 1 because 0 means
        // no wait is running; unsigned subtraction survives the counter wrapping.
        if (InputHigh(kSDA)) {
            const uint32_t tick = GetClock().TickCountMs();
            if (WaitStamp == 0) {
                WaitStamp = tick == 0 ? 1 : tick;
                return;
            }
            if (uint32_t(tick - WaitStamp) <= kAckTimeoutMs)
                return;
            WaitStamp = 0;
            SetOutputHigh(kERR, true);
        } else {
            WaitStamp = 0;
            SetOutputHigh(kERR, false);
        }
        break;
    default: {   // read steps: bit 0 (4) to bit 7 (11)
        // Steps 4..11 are bits 0..7; bit 0 comes last and completes the byte.
        const int bit = step - kReadBit0;
        if (InputHigh(kSDA))
            ReceiveByte = uint8_t(ReceiveByte | (1u << bit));
        else
            ReceiveByte = uint8_t(ReceiveByte & ~(1u << bit));
        if (bit == 0)
            Received += char(ReceiveByte);
        break;
    }
    }
    Pop();
}

void TBT_I2C_Master::SimStart()
{
    PreviousNow = false;
    PreviousClk = false;
    Queue.clear();
    Head = 0;
    // Both lines released first.
    Queue.push_back(kSclRelease);
    Queue.push_back(kSdaRelease);
    SetOutputHigh(kERR, false);
    SetOutputHigh(kBSY, false);
    WaitStamp = 0;
    BusBusy = false;
    LoopCounter = 0;
}

void TBT_I2C_Master::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    DrawVerticalCaption(canvas, "I\xC2\xB2""C Master", canvas.Pen.Color);
}

void TBT_I2C_Master::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteBoolean(InternalClock);
    w.WriteInteger(LoopCount);
    w.WriteInteger(int32_t(Sequence.size()));
    for (int32_t c : Sequence)
        w.WriteInteger(c);
}

void TBT_I2C_Master::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    InternalClock = r.ReadBoolean();
    // The dialog's range: a damaged count must not multiply the queue.
    LoopCount = std::clamp(r.ReadInteger(), 1, kMaxLoops);
    const int32_t n = r.ReadInteger();
    Sequence.clear();
    // A negative count reads no commands.
    for (int32_t i = 0; i < n; ++i)
        Sequence.push_back(r.ReadInteger());
}

int TBT_I2C_Master::EditProperties()
{
    return EditI2cSequence(*this);
}

void RegisterI2cClasses()
{
    RegisterClass<TBT_I2C_Master>();
}

} // namespace vk
