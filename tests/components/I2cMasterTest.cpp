// The I2C master against a simulated bus: a slave that samples SDA on each
// rising SCL, acknowledges its address and drives the bits of a read.
#include "components/I2C_Dlg.h"
#include "components/I2C_Master.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/CircuitParts.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;
using Seq = TI2cSequence;

namespace {

// A one-output component whose output value or text the test sets by hand to drive an input of the
// master.
std::unique_ptr<TIOBauteil> Source(const char* name = "Q")
{
    auto s = MakeObject<TIOBauteil>();
    s->SetOutputCount(1);
    s->Out(0).SetName(name);
    return s;
}

// The master's lines plus a slave at one address. Frames are the bytes seen
// between a start and a stop, each with the level of its acknowledge slot.
struct Bus {
    TBT_I2C_Master& m;
    // sda feeds the modelled wired bus line back into the master's SDA input. adr, wr and now
    // drive the address, the text to write and the start trigger.
    std::unique_ptr<TIOBauteil> sda = Source(), adr = Source(), wr = Source("$WR"), now = Source();
    // 0x50 is 80. Shifted left with the write bit 0, it gives the 0xA0 that the write tests expect
    // on the bus.
    int slaveAddress = 0x50;
    std::vector<uint8_t> readData;   // what the slave answers to a read
    bool slavePresent = true;

    struct Frame {
        std::vector<uint8_t> bytes;
        std::vector<int> acks;
    };
    // One entry per start condition. bits holds every bit sampled in the current frame: nine per
    // byte, the ninth being the acknowledge slot.
    std::vector<Frame> frames;
    std::vector<int> bits;
    // The bus starts idle with both lines high. pull is the slave holding SDA low for the current
    // slot.
    bool scl = true, line = true, pull = false, inFrame = false;
    // Index into readData of the byte the slave is sending; it moves on after each acknowledge
    // slot of a read data byte.
    size_t readIndex = 0;

    // "|NOW" starts high so that a later low counts as a fall. SDA starts released.
    explicit Bus(TBT_I2C_Master& master) : m(master)
    {
        m.In(TBT_I2C_Master::kSDA).Driver = &sda->Out(0);
        m.In(TBT_I2C_Master::kADR).Driver = &adr->Out(0);
        m.In(TBT_I2C_Master::kWR).Driver = &wr->Out(0);
        m.In(TBT_I2C_Master::kNOW).Driver = &now->Out(0);
        now->Out(0).Value = kHigh;
        sda->Out(0).Value = kHigh;
    }
    // The lowest bit of the first byte is the read/write bit; for example 0x43 is 0x21 shifted
    // left with bit 1 set.
    bool reading() const { return !frames.empty() && !frames.back().bytes.empty() && (frames.back().bytes[0] & 1); }
    bool addressed() const
    {
        return !frames.empty() && !frames.back().bytes.empty() && (frames.back().bytes[0] >> 1) == slaveAddress;
    }
    // Decides the slave's pull for the slot that the next rising SCL samples.
    void drive()
    {
        pull = false;
        if (!slavePresent || !inFrame)
            return;
        // k is the number of bits already sampled, so the next slot belongs to byte k/9 at bit
        // k%9. For example, k = 8 is the acknowledge slot of the address byte.
        const size_t k = bits.size(), byte = k / 9, bit = k % 9;
        // The address is acknowledged only when it matches. Later bytes are acknowledged by the
        // slave only on writes, because on reads the master gives the acknowledge.
        if (bit == 8)
            pull = byte == 0 ? (frames.back().bytes[0] >> 1) == slaveAddress : addressed() && !reading();
        else if (byte >= 1 && reading() && addressed()) {
            const uint8_t d = readIndex < readData.size() ? readData[readIndex] : 0xFF;
            pull = !((d >> (7 - bit)) & 1);
        }
    }
    void step()
    {
        m.Calculate();
        // The outputs are inverted: a high /SCL or /SDA means the master pulls that line low. So
        // newScl and masterSda are true when the master releases the line.
        const bool newScl = !(m.Out(TBT_I2C_Master::kNSCL).Value >= kThreshold);
        const bool masterSda = !(m.Out(TBT_I2C_Master::kNSDA).Value >= kThreshold);
        // Wired-AND: the line is high only if neither side pulls it low.
        bool newLine = masterSda && !pull;
        // SDA changing while SCL stays high: a fall is a start and a rise is a stop. A slot where
        // the slave is pulling does not count as either.
        if (scl && newScl && line != masterSda && !pull) {
            if (!masterSda) {   // start
                frames.push_back({});
                bits.clear();
                inFrame = true;
                readIndex = 0;
            } else {   // stop
                inFrame = false;
            }
        }
        if (!scl && newScl && inFrame) {   // rising SCL: sample
            bits.push_back(newLine ? 1 : 0);
            const size_t k = bits.size();
            // At k%9 == 8 the last eight bits form a data byte; at k%9 == 0 the bit is the
            // acknowledge level.
            if (k % 9 == 8) {
                uint8_t b = 0;
                for (size_t i = k - 8; i < k; ++i)
                    b = uint8_t(b << 1 | bits[i]);
                frames.back().bytes.push_back(b);
            } else if (k % 9 == 0) {
                frames.back().acks.push_back(bits.back());
                // k/9 >= 2 means a data byte (not the address) has just been acknowledged, so on a
                // read the slave moves to its next byte.
                if (k / 9 >= 2 && reading())
                    ++readIndex;
            }
        }
        if (scl && !newScl)   // falling SCL: the slave sets up the next slot
            drive();
        scl = newScl;
        // Recomputed because drive() may have just changed pull.
        newLine = masterSda && !pull;
        line = newLine;
        // With the slave absent, the SDA input always reads high, whatever the master drives.
        sda->Out(0).Value = slavePresent && !line ? kLow : kHigh;
    }
    // A fall at "|NOW": high for one step, then low.
    void start()
    {
        now->Out(0).Value = kHigh;
        step();
        now->Out(0).Value = kLow;
        step();
    }
    void run(int maxSteps = 5000)
    {
        // Runs at least three steps so a sequence that was just triggered gets going, then
        // continues while steps are pending, capped at maxSteps.
        for (int i = 0; i < maxSteps && (m.Pending() > 0 || i < 3); ++i)
            step();
        step();
    }
};

std::unique_ptr<TBT_I2C_Master> master(std::vector<int32_t> seq)
{
    // The sequence is set before SimStart, so the run uses it.
    auto m = MakeObject<TBT_I2C_Master>();
    m->Sequence = std::move(seq);
    m->SimStart();
    return m;
}

} // namespace

TEST(I2cMaster, ClassValues)
{
    auto m = MakeObject<TBT_I2C_Master>();
    EXPECT_EQ(m->Prefix, "I2CM");
    EXPECT_EQ(m->HelpContext, 18757);
    EXPECT_EQ(m->GetDefaultName(), "I\xC2\xB2""C Master");
    const char* ins[] = {"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"};
    const char* outs[] = {"ERR", "BSY", "$RD", "/SCL", "/SDA"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m->In(i).Name, ins[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->Out(i).Name, outs[i]);
    // New masters use the internal clock and one loop.
    EXPECT_TRUE(m->InternalClock);
    EXPECT_EQ(m->LoopCount, 1);
    // Creating by class name needs the classes registered first.
    RegisterComponentClasses();
    EXPECT_NE(CreateObjectByName("TBT_I2C_Master"), nullptr);
}

TEST(I2cMaster, AddressWriteQueueOnTheBus)
{
    auto m = master({Seq::kStart, Seq::kWriteAddress, Seq::kWaitAck, Seq::kStop});
    Bus bus(*m);
    // 80 is the slave address 0x50.
    bus.adr->Out(0).Value = 80;
    bus.step();
    bus.step();   // the two release steps of the start
    // Nothing is queued before "|NOW" falls.
    ASSERT_EQ(m->Pending(), 0u);
    bus.now->Out(0).Value = kLow;
    m->Calculate();   // the fall unfolds the sequence, then makes its first step
    // The queue holds 35 entries. Head has already moved past the first one, so Pending is 34.
    const std::vector<uint8_t> expected = {3, 1, 2, 0, 3, 1, 0, 2, 1, 0, 3, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0,
                                           2, 1, 0, 2, 1, 0, 3, 1, 12, 0, 2, 1, 3};
    EXPECT_EQ(m->Pending() + 1, 35u);
    EXPECT_EQ(std::vector<uint8_t>(m->Queue.begin(), m->Queue.end()), expected);
    bus.run();
    ASSERT_EQ(bus.frames.size(), 1u);
    // 0xA0 is the address with the write bit. An acknowledge level of 0 means the slave pulled the
    // line low.
    EXPECT_EQ(bus.frames[0].bytes, std::vector<uint8_t>{0xA0});
    EXPECT_EQ(bus.frames[0].acks, std::vector<int>{0});
    EXPECT_FALSE(bus.inFrame);   // the stop was seen
    EXPECT_EQ(m->Out(TBT_I2C_Master::kERR).Value, kLow);
    EXPECT_EQ(m->Out(TBT_I2C_Master::kBSY).Value, kLow);
    // BusBusy is a static shared by all masters, and it is cleared once the stop has run.
    EXPECT_FALSE(TBT_I2C_Master::BusBusy);
}

TEST(I2cMaster, DataBytesRepeatTheLastCharacterAndLoop)
{
    struct Case {
        std::vector<int32_t> seq;
        int loops;
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{Seq::kStart, Seq::kWriteAddress, Seq::kWaitAck, Seq::kSendByte, Seq::kWaitAck, Seq::kSendByte,
          Seq::kWaitAck, Seq::kSendByte, Seq::kWaitAck, Seq::kStop},
         1, "AB", {0xA0, 'A', 'B', 'B'}},
        {{Seq::kStart, Seq::kWriteAddress, Seq::kWaitAck, Seq::kLoopStart, Seq::kSendByte, Seq::kWaitAck,
          Seq::kLoopEnd, Seq::kStop},
         3, "xyz", {0xA0, 'x', 'y', 'z'}},
        {{Seq::kStart, Seq::kWriteAddress, Seq::kWaitAck, Seq::kSendByte, Seq::kStop}, 1, "", {0xA0}},
    };
    for (auto& c : cases) {
        auto m = master(c.seq);
        m->LoopCount = c.loops;
        Bus bus(*m);
        // 80.4 must round to 80 so that the address still matches the slave.
        bus.adr->Out(0).Value = 80.4;   // the nearest integer
        bus.wr->Out(0).SetText(c.text);
        // As the cases show, a SendByte past the end of the text repeats its last character. A
        // loop repeats its body LoopCount times, taking the next character each time. An empty
        // text sends no data byte.
        bus.start();
        bus.run();
        ASSERT_EQ(bus.frames.size(), 1u) << c.text;
        EXPECT_EQ(bus.frames[0].bytes, c.bytes) << c.text;
        EXPECT_EQ(m->Out(TBT_I2C_Master::kERR).Value, kLow);
    }
}

TEST(I2cMaster, ReadsBytesIntoItsText)
{
    auto m = master({Seq::kStart, Seq::kReadAddress, Seq::kWaitAck, Seq::kReceiveByte, Seq::kAck,
                     Seq::kReceiveByte, Seq::kNoAck, Seq::kStop});
    Bus bus(*m);
    // 0x21 becomes 0x43 on the bus with the read bit.
    bus.slaveAddress = 0x21;
    bus.readData = {'H', 0xE9};
    bus.adr->Out(0).Value = 0x21;
    bus.start();
    bus.run();
    ASSERT_EQ(bus.frames.size(), 1u);
    EXPECT_EQ(bus.frames[0].bytes, (std::vector<uint8_t>{0x43, 'H', 0xE9}));
    // The slave acknowledges the address, the master acknowledges the first byte, and NoAck leaves
    // the last slot high.
    EXPECT_EQ(bus.frames[0].acks, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(m->Out(TBT_I2C_Master::kRD).Text, "H\xC3\xA9");   // two characters, 0xE9 is "é"
}

TEST(I2cMaster, AcknowledgeTimeout)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto m = master({Seq::kStart, Seq::kWriteAddress, Seq::kWaitAck, Seq::kStop});
    Bus bus(*m);
    // No slave, so nothing ever acknowledges.
    bus.slavePresent = false;
    m->In(TBT_I2C_Master::kSDA).Driver = nullptr;   // unconnected: reads high
    bus.start();
    for (int i = 0; i < 60; ++i)
        bus.step();
    ASSERT_EQ(m->Queue[m->Head], TBT_I2C_Master::kWaitAckStep);
    const size_t held = m->Pending();
    // At exactly 1000 ms the master still waits. One millisecond more ends the wait, raises ERR
    // and moves the sequence on.
    clock.AdvanceMs(1000);
    bus.step();
    EXPECT_EQ(m->Pending(), held);
    EXPECT_EQ(m->Out(TBT_I2C_Master::kERR).Value, kLow);
    clock.AdvanceMs(1);
    bus.step();
    EXPECT_EQ(m->Pending(), held - 1);
    EXPECT_EQ(m->Out(TBT_I2C_Master::kERR).Value, kHigh);
    // After the error the remaining steps still run and free the bus.
    bus.run();
    EXPECT_EQ(m->Pending(), 0u);
    EXPECT_FALSE(TBT_I2C_Master::BusBusy);
}

TEST(I2cMaster, StartsOnlyWhenItMayAndMovesOnlyWithItsClock)
{
    // An empty sequence starts nothing and leaves the bus free.
    auto empty = master({});
    Bus b0(*empty);
    b0.run();
    b0.start();
    EXPECT_FALSE(TBT_I2C_Master::BusBusy);
    EXPECT_EQ(empty->Pending(), 0u);

    // While one master is busy, a fall at another's "|NOW" is ignored.
    auto first = master({Seq::kStart, Seq::kStop});
    auto second = master({Seq::kStart, Seq::kStop});
    Bus b1(*first), b2(*second);
    // Lets each master settle with "|NOW" high before its fall.
    b1.run();
    b2.run();
    b1.start();
    // The flag is shared, so the second master sees the bus as taken.
    EXPECT_TRUE(TBT_I2C_Master::BusBusy);
    b2.start();
    EXPECT_EQ(second->Pending(), 0u);
    b1.run();
    EXPECT_FALSE(TBT_I2C_Master::BusBusy);

    // External clock, "CLK" unconnected: nothing moves after the start;
    // each change of "CLK" makes one step.
    auto ext = master({Seq::kStart, Seq::kStop});
    ext->InternalClock = false;
    Bus b3(*ext);
    b3.start();
    const size_t pending = ext->Pending();
    for (int i = 0; i < 5; ++i)
        b3.step();
    EXPECT_EQ(ext->Pending(), pending);
    auto clk = Source();
    ext->In(TBT_I2C_Master::kCLK).Driver = &clk->Out(0);
    clk->Out(0).Value = kLow;   // unconnected read high: this is a change
    // "CLK" held low over two steps moves the queue only once, because only a change makes a step.
    b3.step();
    b3.step();
    EXPECT_EQ(ext->Pending(), pending - 1);
    clk->Out(0).Value = kHigh;
    // The rise back to high is another change, so one more step is made.
    b3.step();
    EXPECT_EQ(ext->Pending(), pending - 2);
}

TEST(I2cSequence, Editing)
{
    Seq s;
    s.Insert(Seq::kStart);
    s.Insert(Seq::kStop);
    s.Selected = 1;
    s.Insert(Seq::kWriteAddress);   // before the selected line
    EXPECT_EQ(s.Commands, (std::vector<int32_t>{Seq::kStart, Seq::kWriteAddress, Seq::kStop}));
    s.Selected = -1;
    // With no line selected, Insert appends at the end.
    s.Insert(Seq::kLoopStart);
    s.Insert(Seq::kLoopStart);      // exists, nothing selected: unchanged
    EXPECT_EQ(std::count(s.Commands.begin(), s.Commands.end(), Seq::kLoopStart), 1);
    s.Selected = 1;
    s.Insert(Seq::kLoopStart);      // moves to the selected line
    EXPECT_EQ(s.Commands, (std::vector<int32_t>{Seq::kStart, Seq::kLoopStart, Seq::kWriteAddress, Seq::kStop}));
    s.Selected = 3;
    // Up swaps the selected line with the one above and follows it: Stop moves from 3 to 2.
    s.Up();
    EXPECT_EQ(s.Selected, 2);
    EXPECT_EQ(s.Commands[2], Seq::kStop);
    s.Selected = 0;
    s.Up();                         // not beyond the top
    EXPECT_EQ(s.Commands[0], Seq::kStart);
    s.Selected = 3;
    s.Down();                       // not beyond the end
    EXPECT_EQ(s.Selected, 3);
    s.Selected = 1;
    s.Delete();
    EXPECT_EQ(s.Selected, 1);
    EXPECT_EQ(s.Commands, (std::vector<int32_t>{Seq::kStart, Seq::kStop, Seq::kWriteAddress}));
    s.Selected = 2;
    // Deleting the last line moves the selection to the new last line.
    s.Delete();
    EXPECT_EQ(s.Selected, 1);
    EXPECT_STREQ(Seq::ListText(Seq::kAck), "  ACKNOWLEDE");
    EXPECT_STREQ(Seq::ListText(Seq::kLoopEnd), "-----  LOOP END  -----");
}

TEST(I2cSequence, DialogCopiesBackOnOk)
{
    for (bool ok : {true, false}) {
        auto m = MakeObject<TBT_I2C_Master>();
        m->Sequence = {Seq::kStart, Seq::kStop};
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TI2C_Dlg&>(d);
            EXPECT_EQ(dlg.lbProgramm->count(), 2);
            EXPECT_EQ(dlg.lbProgramm->currentRow(), 0);   // the first line selected
            EXPECT_EQ(dlg.lbProgramm->item(0)->text(), "START");
            dlg.lbProgramm->setCurrentRow(1);
            dlg.Button("SEND WRITE ADRESS")->click();
            dlg.Button("DOWN")->click();
            EXPECT_EQ(dlg.lbProgramm->item(2)->text(), "  SEND WRITE ADDRESS");
            dlg.LoopSpin->setValue(7);
            dlg.cb_CLK->setChecked(false);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result() == QDialog::Accepted ? 1 : 2;
        };
        EXPECT_EQ(m->EditProperties(), ok ? 1 : 2);
        // Cancel leaves the sequence, the loop count and the clock choice as they were.
        if (ok)
            EXPECT_EQ(m->Sequence, (std::vector<int32_t>{Seq::kStart, Seq::kStop, Seq::kWriteAddress}));
        else
            EXPECT_EQ(m->Sequence, (std::vector<int32_t>{Seq::kStart, Seq::kStop}));
        EXPECT_EQ(m->LoopCount, ok ? 7 : 1);
        EXPECT_EQ(m->InternalClock, !ok);
    }
    // Clears the hook so it does not outlive this test's variables.
    DialogHooks() = TDialogHooks{};
}

TEST(I2cMaster, Record)
{
    auto m = MakeObject<TBT_I2C_Master>();
    m->Sequence = {Seq::kStart, Seq::kLoopStart, Seq::kSendByte, Seq::kLoopEnd, Seq::kStop};
    m->LoopCount = 12;
    m->InternalClock = false;
    TStream s;
    {
        TWriter w(s);
        m->SaveToStream(w);
    }
    TStream in(s.bytes(), false);
    TReader r(in);
    auto back = MakeObject<TBT_I2C_Master>();
    back->LoadFromStream(r, 46);
    // Loading must consume exactly the saved record.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back->Sequence, m->Sequence);
    EXPECT_EQ(back->LoopCount, 12);
    EXPECT_FALSE(back->InternalClock);
}
