// The FTDI modules' steps allocate nothing: requests, answers byte by byte,
// changed outputs and the UIO88's waits, on a chip that answers from a fixed
// buffer.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/usb/FtdiDevice.h"
#include "hardware/usb/io_ELV_FTDI.h"
#include "hardware/usb/io_TCTEC.h"
#include "platform/Clock.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// One chip of any description; what it answers to a write depends on the
// write's first bytes, and lives in a fixed ring.
class TQuietFtdi : public TFtdiBackend {
public:
    // The description of the single listed device, which the module under test looks for.
    std::string Description;
    int Writes = 0;

    bool Available() override { return true; }
    int List(std::vector<TFtdiDeviceEntry>& out) override
    {
        // Exactly one device, with serial Q1. Index 0 and serial "Q1" are the only opens that
        // succeed, and both give handle 7.
        out.assign(1, {Description, "Q1"});
        return kFtOk;
    }
    int OpenByIndex(int index, uint32_t& h) override
    {
        h = index == 0 ? 7 : 0;
        return h ? kFtOk : kFtDeviceNotFound;
    }
    int OpenBySerial(const std::string& s, uint32_t& h) override
    {
        h = s == "Q1" ? 7 : 0;
        return h ? kFtOk : kFtDeviceNotFound;
    }
    int Close(uint32_t) override { return kFtOk; }
    int ResetDevice(uint32_t) override { return kFtOk; }
    int SetBaudRate(uint32_t, uint32_t) override { return kFtOk; }
    int SetDataCharacteristics(uint32_t, uint8_t, uint8_t, uint8_t) override { return kFtOk; }
    int SetFlowControl(uint32_t, uint16_t, uint8_t, uint8_t) override { return kFtOk; }
    int SetTimeouts(uint32_t, uint32_t, uint32_t) override { return kFtOk; }
    int Purge(uint32_t, uint32_t) override
    {
        // A purge of either direction empties the ring.
        head_ = count_ = 0;
        return kFtOk;
    }
    int SetBitMode(uint32_t, uint8_t, uint8_t) override { return kFtOk; }
    int Write(uint32_t, const uint8_t* d, uint32_t n, uint32_t& written) override
    {
        written = n;
        ++Writes;
        // The answer depends on the leading bytes. A '#' write gets the first 4 bytes of the reply
        // when followed by 'P', otherwise all 6. A write starting 0x01 gets one byte when the
        // second is 0x41, otherwise three. Three-byte writes starting 0x02 get a five-byte frame
        // for 'I', otherwise a six-byte one.
        if (n >= 2 && d[0] == '#') {
            Push("#0003\r", d[1] == 'P' ? 4 : 6);
        } else if (n >= 2 && d[0] == 0x01) {
            Push(d[1] == 0x41 ? "\x04" : "\x05\x45\x04", d[1] == 0x41 ? 1 : 3);
        } else if (n == 3 && d[0] == 0x02 && d[1] == 'I') {
            Push("\x02I\x05\x13\x03", 5);
        } else if (n == 3 && d[0] == 0x02) {
            Push("\x02" "1234\x03", 6);
        }
        return kFtOk;
    }
    int Read(uint32_t, uint8_t* buf, uint32_t n, uint32_t& got) override
    {
        got = 0;
        while (got < n && count_ > 0) {
            buf[got++] = ring_[head_];
            // head_ wraps modulo the 64-byte ring, so reading neither moves memory nor allocates.
            head_ = (head_ + 1) % sizeof ring_;
            --count_;
        }
        return kFtOk;
    }
    int QueueStatus(uint32_t, uint32_t& n) override
    {
        n = count_;
        return kFtOk;
    }

private:
    void Push(const char* s, uint32_t n)
    {
        // Stops once 64 bytes are queued; the rest of an answer is dropped rather than written
        // over unread bytes.
        for (uint32_t i = 0; i < n && count_ < sizeof ring_; ++i, ++count_)
            ring_[(head_ + count_) % sizeof ring_] = uint8_t(s[i]);
    }
    uint8_t ring_[64] = {};
    uint32_t head_ = 0, count_ = 0;
};

struct StepRig {
    // scoped puts the fake clock in place for the rig's life, and the event pump is set to an
    // empty function.
    StepRig(const char* description) : scoped(clock)
    {
        SetEventPump([] {});
        auto b = std::make_unique<TQuietFtdi>();
        chip = b.get();
        chip->Description = description;
        SetFtdiBackend(std::move(b));
    }
    ~StepRig() { SetFtdiBackend(nullptr); }
    // Runs warm-up steps, then counts the allocations of n more while the
    // outputs change.
    long Count(TIOInterface& itf, int n)
    {
        // Each port wait moves the fake clock by 1 ms, so a module's waits end in fake time.
        for (auto& p : itf.Ports)
            p->OnWait = [this] { clock.AdvanceMs(1); };
        itf.BaseAddress = 1;
        itf.SimStart();
        EXPECT_TRUE(itf.Running) << itf.Name;
        // Forty steps of 30 ms, 1.2 s of fake time, let start-up work and any first allocations
        // happen before counting begins.
        for (int i = 0; i < 40; ++i) {
            clock.AdvanceMs(30);
            itf.MachEsJetzt();
        }
        // Comparing with before after the count shows the counted steps did write to the chip, so
        // a zero count is not zero work.
        const int before = chip->Writes;
        test::AllocCounter allocations;
        for (int i = 0; i < n; ++i) {
            // Pin k in step i gets 1.0 when i+k is a multiple of 3, otherwise 4.0. Each pin cycles
            // 1.0, 4.0, 4.0 and so changes in two steps out of three; step 0 sets pins 0, 3 and 6
            // to 1.0.
            for (int k = 0; k < itf.OutputPinCount; ++k)
                itf.SetValue(k, (i + k) % 3 == 0 ? 1.0 : 4.0);
            clock.AdvanceMs(30);
            itf.MachEsJetzt();
        }
        const long count = allocations.Stop();
        EXPECT_GT(chip->Writes, before) << itf.Name;
        itf.SimStop();
        return count;
    }

    HwTestEnv env;
    FakeClock clock;
    ScopedClock scoped;
    TQuietFtdi* chip = nullptr;
};

} // namespace

TEST(FtdiStepAllocation, EveryModuleStepsWithoutAllocating)
{
    VK_REQUIRE_ALLOC_COUNTING();
    {
        StepRig rig("TCTEC USB RELAY");
        TSuper4Rel s;
        EXPECT_EQ(rig.Count(s, 20), 0);
    }
    // Each TOP16 mode gets its own rig and module, since BuildPins fixes the pins before counting.
    for (int mode : {TTop16::DigitalOut, TTop16::PwmOut, TTop16::CounterIn, TTop16::AnalogIn}) {
        StepRig rig("TCTEC TOP16DIO");
        TTop16 t;
        t.BuildPins(mode);
        EXPECT_EQ(rig.Count(t, 20), 0) << mode;
    }
    {
        StepRig rig("ELV CSI 8");
        TELV_CSI8 k;
        EXPECT_EQ(rig.Count(k, 30), 0);
    }
    {
        StepRig rig("ELV USB-I/O-Interface");
        TUIO88 u;
        // Q1 is the one serial TQuietFtdi opens by.
        u.PreferredSerialNo = "Q1";
        EXPECT_EQ(rig.Count(u, 30), 0);
    }
    {
        StepRig rig("ELV USB-AD-Wandler");
        TUAD8 a;
        EXPECT_EQ(rig.Count(a, 20), 0);
    }
    {
        StepRig rig("ELV USB-DA-Wandler");
        TUDA7 d;
        EXPECT_EQ(rig.Count(d, 20), 0);
    }
}
