// The converter modules clocked through a UART's registers, against the
// simulated port space with a UART whose handshake lines lead to the
// module's model: control bytes and bits the module takes, what the pins
// read, the pacing, and a run without port access.
#include "hardware/ports/PortSimBus.h"
#include "hardware/ports/UartConverters.h"
#include "hardware/serial/ComConverters.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/vendor/TVicPort/LineConverters.h"

#include <dlfcn.h>

#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

// The UART base every module here is placed at. The port ranges the interfaces request are checked
// starting from it.
constexpr uint16_t uartConvertersKBase = 0x2F8;
using Kind = portsim::ConverterKind;

// Binds the simulated library's converter-module entries. A missing entry leaves its pointer null
// and fails the test with the symbol's name. Words and Bits always ask about the module at
// uartConvertersKBase.
struct TUartSim {
    void Bind(void* h)
    {
        auto sym = [h](const char* n) {
            void* p = dlsym(h, n);
            EXPECT_NE(p, nullptr) << n;
            return p;
        };
        Add = reinterpret_cast<decltype(Add)>(sym("PortSim_AddUartConverter"));
        SetValue = reinterpret_cast<decltype(SetValue)>(sym("PortSim_UartConverterSetValue"));
        SetPattern = reinterpret_cast<decltype(SetPattern)>(sym("PortSim_UartConverterSetPattern"));
        SetReady = reinterpret_cast<decltype(SetReady)>(sym("PortSim_UartConverterSetReady"));
        WordCount = reinterpret_cast<decltype(WordCount)>(sym("PortSim_UartConverterWordCount"));
        Word = reinterpret_cast<decltype(Word)>(sym("PortSim_UartConverterWord"));
        BitCount = reinterpret_cast<decltype(BitCount)>(sym("PortSim_UartConverterBitCount"));
        Bit = reinterpret_cast<decltype(Bit)>(sym("PortSim_UartConverterBit"));
    }
    // The words the module has taken, read one at a time through the count and then by index, so
    // the order is the order they arrived in.
    std::vector<int64_t> Words() const
    {
        std::vector<int64_t> w;
        for (int i = 0; i < WordCount(uartConvertersKBase); ++i)
            w.push_back(Word(uartConvertersKBase, i));
        return w;
    }
    // The single bits the module has taken, in the order they arrived. The Conrad test checks them
    // in runs of twelve.
    std::vector<int> Bits() const
    {
        std::vector<int> b;
        for (int i = 0; i < BitCount(uartConvertersKBase); ++i)
            b.push_back(Bit(uartConvertersKBase, i));
        return b;
    }
    void (*Add)(uint16_t, int) = nullptr;
    void (*SetValue)(uint16_t, int, uint16_t) = nullptr;
    void (*SetPattern)(uint16_t, int, int64_t) = nullptr;
    void (*SetReady)(uint16_t, int) = nullptr;
    int (*WordCount)(uint16_t) = nullptr;
    int64_t (*Word)(uint16_t, int) = nullptr;
    int (*BitCount)(uint16_t) = nullptr;
    int (*Bit)(uint16_t, int) = nullptr;
};

} // namespace

class UartConverters : public PortSimTest {
protected:
    void SetUp() override
    {
        PortSimTest::SetUp();
        Program().FastMode = true;
        // A pump that does nothing, so that waiting inside a step never runs other events.
        SetEventPump([] {});
        uart.Bind(PortLibraryHandle());
    }
    // Adds the module model of the given kind at the base, then places the interface there. Each
    // wait, whether in the interface or in any of its ports, then moves the fake clock 1 ms and
    // runs one more step. A module waiting for a handshake line therefore makes progress without
    // real time passing.
    template <class I> void Start(I& itf, Kind kind)
    {
        uart.Add(uartConvertersKBase, int(kind));
        Place(itf, uartConvertersKBase);
        auto step = [this, &itf] {
            clock.AdvanceMs(1);
            ++nested;
            itf.MachEsJetzt();
        };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
        itf.SimStart();
    }
    // Destroying the ScopedClock leaves the fake clock out of use, for a test that must not rely
    // on the fake clock being advanced.
    void UseSystemClock() { scoped.reset(); }

    FakeClock clock;
    // Declared after clock, so it is destroyed first, while the clock it was built from still
    // exists.
    std::unique_ptr<ScopedClock> scoped = std::make_unique<ScopedClock>(clock);
    TUartSim uart;
    int nested = 0;
};

TEST_F(UartConverters, Serai812SendsItsControlBytesAndReadsEachChannel)
{
    TSerai812 s;
    Start(s, Kind::S812);
    for (int c = 0; c < 8; ++c)
        uart.SetValue(uartConvertersKBase, c, uint16_t(300 * c + 1));
    for (int i = 0; i < 8; ++i)
        s.MachEsJetzt();
    // Eight steps give eight control words; only the first and the last are checked. Each
    // channel's raw reading must equal the value set for it. For example, channel 7 reads 300*7+1
    // = 2101.
    const auto words = uart.Words();
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[0], 0xFE);
    EXPECT_EQ(words[7], 0x8E);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(s.Ports[0]->Pins[c]->GetRaw(), 300 * c + 1) << c;
    EXPECT_EQ(s.Ports[0]->Pins[2]->ShortName, "CH3");
    s.SimStop();
}

TEST_F(UartConverters, ConradClocksTheChannelWordOnRtsAndDropsTheRunsFirstResult)
{
    T8KanalInterface k;
    for (auto& p : k.Ports[0]->Pins)
        p->Used = true, p->SetValue(1.0L); // a wired input keeps its value at the start
    Start(k, Kind::Conrad);
    for (int c = 0; c < 8; ++c)
        uart.SetValue(uartConvertersKBase, c, uint16_t(500 * c + 2));
    // The first step after 3 ms makes one transfer. Its result is dropped, so every pin keeps the
    // 1.0 it was wired with.
    clock.AdvanceMs(3);
    k.MachEsJetzt();
    for (auto& p : k.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 1.0L) << "the first result of a run belongs to no channel of it";
    // Only 2 ms after that transfer, so the step makes no new one and the word count stays at 1.
    clock.AdvanceMs(2);
    k.MachEsJetzt();
    EXPECT_EQ(uart.Words().size(), 1u) << "at most one transfer every 3 ms";
    for (int i = 0; i < 8; ++i) {
        clock.AdvanceMs(3);
        k.MachEsJetzt();
    }
    const auto bits = uart.Bits();
    // The first transfer plus eight more give nine transfers of twelve bits each, 108 in all. Bits
    // 36 to 47 are the fourth transfer.
    ASSERT_EQ(bits.size(), 9u * 12);
    EXPECT_EQ(std::vector<int>(bits.begin() + 36, bits.begin() + 48),
              (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
    // Each channel ends at 500*c+2. For example, channel 7 reads 3502, which is still below the
    // RawMax of 4096.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(k.Ports[0]->Pins[c]->GetRaw(), 500 * c + 2) << c;
    k.SimStop();
}

TEST_F(UartConverters, ADS12ReadsEightChannelsAStep)
{
    UseSystemClock();
    TADS12 a;
    Start(a, Kind::ADS12);
    // 0xFFF0 holds 0xFFF = 4095 in its upper twelve bits and zeros below it. It must read as raw
    // 4095, which is 4.095 as a value.
    uart.SetPattern(uartConvertersKBase, 0, 0xFFF0);
    uart.SetPattern(uartConvertersKBase, 1, 0x0008);
    for (int c = 2; c < 8; ++c)
        uart.SetValue(uartConvertersKBase, c, uint16_t(c * 111));
    a.MachEsJetzt();
    EXPECT_EQ(uart.Words().size(), 8u);
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetRaw(), 4095);
    EXPECT_NEAR(double(a.Ports[0]->Pins[0]->GetValue()), 4.095, 1e-12);
    EXPECT_NEAR(double(a.Ports[0]->Pins[1]->GetValue()), 10.0, 1e-12) << "a 1 in the last four bits";
    EXPECT_EQ(a.Ports[0]->Pins[7]->GetRaw(), 777);
    // PortRange includes both ends, so this is nine ports, 0x2F8 through 0x300.
    EXPECT_EQ(RequestedPorts(a), PortRange(uartConvertersKBase, uartConvertersKBase + 8));
    a.SimStop();
}

TEST_F(UartConverters, Serai610WaitsForDsrAndUpdatesEveryConnector)
{
    TSerai610 s;
    for (auto& p : s.Ports[0]->Pins)
        p->Used = true, p->SetValue(0.25L); // a wired input keeps its value at the start
    Start(s, Kind::S610);
    for (int a = 0; a < 6; ++a)
        uart.SetValue(uartConvertersKBase, a, uint16_t(150 * a + 20));
    // With ready at 0, ten steps 3 ms apart must leave every pin at its wired 0.25.
    uart.SetReady(uartConvertersKBase, 0);
    for (int i = 0; i < 10; ++i) {
        clock.AdvanceMs(3);
        s.MachEsJetzt();
    }
    for (auto& p : s.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 0.25L) << "not ready: nothing changes";
    // Once ready is set, seven steps are enough for all six connectors to take their values. For
    // example, connector 5 reads 150*5+20 = 770.
    uart.SetReady(uartConvertersKBase, 1);
    for (int i = 0; i < 7; ++i) {
        clock.AdvanceMs(3);
        s.MachEsJetzt();
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.Ports[0]->Pins[k]->GetRaw(), 150 * k + 20) << k;
    EXPECT_EQ(RequestedPorts(s), PortRange(uartConvertersKBase, uartConvertersKBase + 6));
    s.SimStop();
}

TEST_F(UartConverters, Serai18ReadsItsByte)
{
    // A new interface for each value. 255, 0 and 0xA5 cover all bits set, no bits set and a mixed
    // pattern.
    for (int raw : {255, 0, 0xA5}) {
        TSerai18 s;
        Start(s, Kind::S18);
        uart.SetValue(uartConvertersKBase, 0, uint16_t(raw));
        s.MachEsJetzt();
        EXPECT_EQ(s.Ports[0]->Pins[0]->GetRaw(), raw);
        s.SimStop();
    }
}

// There is no port library, and the port driver does not open, so neither interface gets any port
// access.
class UartConvertersWithoutAccess : public PortDriverTest {};

TEST_F(UartConvertersWithoutAccess, NoPinTakesTheMeaninglessReadingsAndTheRunSaysSoOnce)
{
    Program().FastMode = true;
    T8KanalInterface k;
    TSerai18 s;
    for (auto& p : k.Ports[0]->Pins)
        p->Used = true, p->SetValue(1.5L); // a wired input keeps its value at the start
    s.Ports[0]->Pins[0]->Used = true, s.Ports[0]->Pins[0]->SetValue(2.5L); // a wired input keeps its value at the start
    k.SimStart();
    s.SimStart();
    for (int i = 0; i < 20; ++i) {
        k.MachEsJetzt();
        s.MachEsJetzt();
    }
    for (auto& p : k.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 1.5L);
    EXPECT_EQ(s.Ports[0]->Pins[0]->GetValue(), 2.5L);
    // Twenty steps of two interfaces produce exactly one collected message, while every wired pin
    // keeps its preset value.
    EXPECT_EQ(env.messages.size(), 1u);
    k.SimStop();
    s.SimStop();
}

TEST(UartConverterNames, AddressesNamesAndPins)
{
    TSerai18 s18;
    EXPECT_EQ(s18.BaseAddress, 0x3F8);
    EXPECT_TRUE(s18.Legacy);
    EXPECT_EQ(s18.OutputPinCount, 0);
    EXPECT_EQ(s18.Ports[0]->BaseAddress, 0x3F8);
    EXPECT_EQ(s18.Ports[0]->Pins[0]->RawMax, 255);
    TADS12 ads;
    EXPECT_FALSE(ads.Ports[0]->Pins[0]->Configurable);
    EXPECT_EQ(ads.Ports[0]->Pins[0]->ShortName, "IN0");
    T8KanalInterface k;
    EXPECT_EQ(k.Ports[0]->Pins[0]->RawMax, 4096);
    // The 8-channel name depends on the language, so the expectation is built with ByLanguage
    // rather than fixed.
    EXPECT_EQ(k.BiboName(), std::string("CONRAD\r") + ByLanguage("8-Kanal", "8-Channel", "8 Canaux") + " (UART)");
    EXPECT_EQ(s18.BiboName(), "SERAI 1-8 (UART)") << "told apart from the twin on the port's lines";
    TSerai610 s610;
    EXPECT_EQ(s610.Ports[0]->Pins[1]->Max, 10);
    EXPECT_EQ(s610.Ports[0]->Pins[0]->ShortName, "K2");
}
