// The serial modules that answer each request (CompuLAB, SIOS, H-TRONIC USB,
// PC-IO 16, CSI 7002, IO88, M232, DLP-IO8) and the weather-sensor receiver:
// their frames and answers as tables, and each against a scripted module on
// a pseudo-terminal, on a clock the test moves, including a module that
// stops answering.
#include "hardware/serial/ByteModules.h"
#include "hardware/serial/FramedModules.h"
#include "hardware/serial/IO_M232.h"
#include "hardware/serial/IO_Wetter.h"
#include "hardware/serial/io_DLP_IO8.h"
#include "core/ui/ModalRun.h"
#include "hardware/serial/SerialRegister.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"
#include "hardware/serial/SerialReads.h"
#include "support/HexText.h"
#include "support/LineFlood.h"
#include "PtyModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>

using namespace vk;
using namespace vk::test;

namespace {

// Reads one pin of a port as a double so results can be compared with EXPECT_EQ or EXPECT_NEAR;
// the pin index must lie within the port's Pins.
double Value(TIOPort& port, int pin) { return double(port.Pins[size_t(pin)]->GetValue()); }

// An interface on COM 9 with a module and a clock that stands still: no
// answer runs out of time unless the test moves the clock.
template <class T> struct OnModule {
    // The module is built with the answer function before the interface, because members are built
    // in the order they are declared below.
    explicit OnModule(PtyDevice::Responder answer = {}) : module(std::move(answer))
    {
        // Points the interface at COM 9, which the Module has mapped to its pseudo-terminal's
        // slave path.
        itf.SetComNumber(9);
    }
    void Start()
    {
        // SimStart opens the line; if it fails to open, the assertion prints the line's last
        // error.
        itf.SimStart();
        ASSERT_TRUE(itf.GetComm()->IsOpen()) << itf.GetComm()->LastError();
    }
    // Steps until the module has been sent n bytes in all.
    void StepUntilWritten(size_t n)
    {
        // The count is cumulative: Written keeps every byte sent since the module was built, so n
        // must include all earlier frames (for example 3, then 6, then 9 for three CompuLAB
        // frames).
        StepUntil(itf, [&] { return module.Written().size() >= n; });
    }
    // Declared first so that the ScopedClock is installed before the module and the interface
    // exist and is removed only after both are destroyed; moving these below would let the
    // interface read the real clock.
    FakeClock clock;
    ScopedClock use{clock};
    Module module;
    T itf;
};

} // namespace

// The classes by their stored names, the older component names included.
TEST(RequestModules, StoredNamesPinsAndOlderComponentNames)
{
    TSerialPortTable table;
    // Both registrations are needed before CreateInterface and HardwareClassOfComponent can look
    // classes up by name.
    RegisterHardwareClasses();
    RegisterSerialInterfaceClasses();
    // One row per class: its stored name, its port-name prefix, the Legacy flag, its output and
    // input counts, and the older component name, or nullptr where no such mapping is checked.
    const struct {
        const char* Cls;
        const char* Prefix;
        bool Legacy;
        int Outputs, Inputs;
        const char* Component;
    } modules[] = {
        {"TCompuLab", "CLAB", false, 8, 10, "TBTCompuLab"},
        {"TSios", "SIOS", true, 10, 12, "TBTSIOS"},
        {"THTronic_USB_Modul", "HTR", true, 0, 8, nullptr},
        {"TELVInterface", "PC-IO-", true, 16, 16, "TBTELVInterface"},
        {"TCSI7002", "CSI", false, 8, 8, "TBTCSI7002"},
        {"TIO88", "IO88-", true, 8, 8, nullptr},
        {"TM232", "M232-", true, 0, 14, "TBTM232"},
        {"TWettersensor", "W-", true, 0, 1, "TBTWetter"},
        {"TDLP_IO8", "DLPIO8-", false, 0, 8, nullptr},
    };
    for (const auto& m : modules) {
        auto itf = CreateInterface(m.Cls);
        ASSERT_TRUE(itf) << m.Cls;
        EXPECT_EQ(itf->ClassName(), m.Cls);
        EXPECT_EQ(itf->Praefix(), m.Prefix);
        EXPECT_EQ(itf->Legacy, m.Legacy) << m.Cls;
        EXPECT_EQ(itf->OutputPinCount, m.Outputs) << m.Cls;
        EXPECT_EQ(itf->InputCount(), m.Inputs) << m.Cls;
        // Only rows with an older component name check that the name leads back to the class.
        if (m.Component) {
            EXPECT_STREQ(HardwareClassOfComponent(m.Component), m.Cls);
        }
    }
}

// ---- CompuLAB and SIOS ----

TEST(CompuLab, OutputsGoBeforeEachRequestAndTheAnswersFillDigitalAndAnalogInputs)
{
    // Each request is three bytes and its third byte chooses the answer: 0x40 gets the digital
    // byte 0x0F, anything else gets the analog byte 0x80. Fewer than three bytes stay pending and
    // are seen again with the next ones.
    OnModule<TCompuLab> m([](std::string& pending) {
        std::string out;
        while (pending.size() >= 3) {
            const char ask = pending[2];
            out += ask == 0x40 ? Bytes({0x0F}) : Bytes({0x80});
            pending.erase(0, 3);
        }
        return out;
    });
    // Outputs 0, 2, 5 and 7 high give the output byte 1+4+32+128 = 0xA5, which appears as the
    // second byte of every frame.
    for (int i : {0, 2, 5, 7})
        m.itf.Ports[0]->Pins[size_t(i)]->SetValue(5);
    m.Start();
    m.StepUntilWritten(3);
    // The outputs go first in the frame, then the request 0x40 for the digital inputs.
    EXPECT_EQ(Hex(m.module.Written()), "48 A5 40");
    // Phase 1 follows the digital answer; 0x0F sets inputs 0 to 3 to 5 V and leaves 4 to 7 at 0.
    StepUntil(m.itf, [&] { return m.itf.Phase == 1; });
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Value(*m.itf.Ports[1], i), i < 4 ? 5.0 : 0.0) << "DI" << i;
    m.StepUntilWritten(6);
    // The second request is 0x3A, ':', and is answered with 0x80.
    EXPECT_EQ(Hex(m.module.Written().substr(3)), "48 A5 3A");
    StepUntil(m.itf, [&] { return m.itf.Phase == 0; });
    // 0x80 is 128 on a 0..255 scale to 5 V: 128 * 5 / 255, about 2.51 V.
    EXPECT_NEAR(Value(*m.itf.Ports[2], 1), 128 * 5.0 / 255, 1e-9) << "':' asks for Analog B";
    m.StepUntilWritten(9);
    StepUntil(m.itf, [&] { return m.itf.Phase == 1; });
    // The fourth frame is the second analog request of the cycle.
    m.StepUntilWritten(12);
    EXPECT_EQ(Hex(m.module.Written().substr(9)), "48 A5 3C") << "then '<' for Analog A";
    m.itf.SimStop();
}

// A module that stops answering: the request counts as lost after a second,
// and the outputs go out again with the next one.
TEST(CompuLab, ASilentModuleLosesTheRequestAfterASecondAndTheOutputsGoOutAgain)
{
    // Without an answer function the Module clears whatever is pending and sends nothing back.
    OnModule<TCompuLab> m; // takes everything, answers nothing
    m.Start();
    m.StepUntilWritten(3);
    // Steps with the clock at rest: the request never runs out of time however often the interface
    // steps.
    for (int i = 0; i < 10; ++i)
        m.itf.MachEsJetzt();
    // One millisecond short of the limit the request is still awaited.
    m.clock.AdvanceMs(kModuleAnswerMs - 1);
    m.itf.MachEsJetzt();
    // Gives the pseudo-terminal time to pass on anything the step may have written.
    PumpFor(30);
    // No output has been set yet, so the output byte is 00.
    EXPECT_EQ(Hex(m.module.Written()), "48 00 40") << "one request outstanding";
    m.itf.Ports[0]->Pins[0]->SetValue(5);
    // The clock now stands exactly at kModuleAnswerMs, and that is enough to give the request up.
    m.clock.AdvanceMs(1);
    m.itf.MachEsJetzt(); // gives the answer up
    m.StepUntilWritten(6);
    // Pin 0 gives output byte 01; the lost 0x40 request is not repeated, and the cycle goes on to
    // ':'.
    EXPECT_EQ(Hex(m.module.Written().substr(3)), "48 01 3A") << "the changed output, then the next request";
    m.itf.SimStop();
}

TEST(Sios, OutputsTakeTurnsAndTheAnalogInputsAreAskedInACycle)
{
    // The reset at the start is not answered; each exchange is.
    OnModule<TSios> m([reset = size_t(6)](std::string& pending) mutable {
        // Taking min means a first piece shorter than six bytes is used up and the rest of the
        // reset is skipped on the next call.
        const size_t skip = std::min(reset, pending.size());
        pending.erase(0, skip);
        reset -= skip;
        std::string out;
        while (pending.size() >= 3) {
            out += Bytes({0xFF});
            pending.erase(0, 3);
        }
        return out;
    });
    // Two analog outputs, at 5.0 V and 2.5 V, to be seen in the exchanges that follow.
    m.itf.Ports[1]->Pins[0]->SetValue(5.0);
    m.itf.Ports[1]->Pins[1]->SetValue(2.5);
    // Input pins that already hold values; the start must put them back to 0.
    m.itf.Ports[2]->Pins[7]->SetValue(5.0); // left by an earlier run
    m.itf.Ports[3]->Pins[0]->SetValue(5.0);
    m.Start();
    // The run starts with the outputs at 0 and the inputs at 0 until answered.
    ASSERT_TRUE(m.module.WaitWritten(6));
    // The reset carries every output at 00, although outputs have been set.
    EXPECT_EQ(Hex(m.module.Written()), "10 00 40 00 41 00");
    EXPECT_EQ(Value(*m.itf.Ports[2], 7), 0.0);
    EXPECT_EQ(Value(*m.itf.Ports[3], 0), 0.0);
    // Ten exchanges: each is an output write and a request.
    m.StepUntilWritten(6 + 30);
    const std::string w = m.module.Written().substr(6);
    std::string analogOut, requests;
    // Each frame prints as "AA BB CC": substr(0, 5) is its first two bytes and substr(6) its
    // third, the request.
    for (size_t i = 0; i + 3 <= 30; i += 3) {
        const std::string x = Hex(w.substr(i, 3));
        // Odd frames carry an analog output and even frames the digital outputs, starting with 10.
        if (i / 3 % 2 == 1)
            analogOut += x.substr(0, 5) + "|";
        else
            EXPECT_EQ(x.substr(0, 2), "10") << i;
        requests += x.substr(6) + " ";
    }
    // The two analog outputs take turns: the 2.5 V pin gives 80 and the 5.0 V pin gives FF.
    EXPECT_EQ(analogOut, "41 80|40 FF|41 80|40 FF|41 80|");
    // Every even frame asks 20, and the odd frames step 30, 31, 32, 33 and wrap back to 30: four
    // analog inputs in a cycle.
    EXPECT_EQ(requests, "20 30 20 31 20 32 20 33 20 30 ");
    // Waits until the cycle has reached the fourth analog input and its 0xFF answer has been
    // taken.
    StepUntil(m.itf, [&] { return Value(*m.itf.Ports[3], 3) > 0; });
    // The same 0xFF answer reads 2.5 V on this input and 5.0 V on input 0, because this input's
    // range ends at 2.5.
    EXPECT_NEAR(Value(*m.itf.Ports[3], 2), 2.5, 1e-9) << "AIC reads 0..2.5";
    EXPECT_NEAR(Value(*m.itf.Ports[3], 0), 5.0, 1e-9);
    // The digital answer 0xFF sets the pin that the start had cleared.
    EXPECT_EQ(Value(*m.itf.Ports[2], 7), 5.0);
    m.itf.SimStop();
}

// ---- H-TRONIC USB ----

TEST(HTronicUsb, TenBitChannelsFromAnAnswerInPiecesAndANewRequestAfterASilence)
{
    // No answer function: the test sends the answers itself through dev.Send.
    OnModule<THTronic_USB_Modul> m;
    EXPECT_EQ(m.itf.PinCount(), 8);
    EXPECT_EQ(m.itf.Ports[0]->Pins[7]->ShortName, "IN7");
    m.Start();
    m.StepUntilWritten(2);
    // The request is the two characters "s9".
    EXPECT_EQ(m.module.Written(), "s9");
    // The answer is 17 bytes long, zero except for the bytes set below.
    std::string answer(17, '\0');
    answer[0] = 0x03;
    answer[1] = char(0xFF); // channel 0: 1023
    answer[2] = 0x07;       // only the low two bits count
    answer[3] = 0x00;
    // Sends the first ten bytes in two pieces of five, stepping until the interface's buffer holds
    // 5 and then 10 bytes.
    for (const auto& piece : {std::pair{0, 5}, std::pair{5, 5}}) {
        const size_t end = size_t(piece.first + piece.second);
        m.module.dev.Send(answer.substr(size_t(piece.first), size_t(piece.second)));
        StepUntil(m.itf, [&] { return m.itf.Analog().Buffer.size() >= end; });
    }
    // A partial answer is only buffered; no pin changes until all 17 bytes are in.
    EXPECT_EQ(Value(m.itf.Analog(), 0), 0.0) << "nothing before the whole answer";
    EXPECT_EQ(m.module.Written(), "s9") << "no new request meanwhile";
    m.module.dev.Send(answer.substr(10));
    // The last seven bytes complete the answer; RequestPending clears once it has been read.
    StepUntil(m.itf, [&] { return !m.itf.Analog().RequestPending; });
    // The full 10-bit count 1023 reads 2.047 V, so each count is worth 2.047 / 1023.
    EXPECT_NEAR(Value(m.itf.Analog(), 0), 2.047, 1e-9);
    EXPECT_NEAR(Value(m.itf.Analog(), 1), 3 * 256 * 2.047 / 1023, 1e-9);

    // A complete answer lets the next "s9" go out at once.
    m.StepUntilWritten(4);
    m.module.dev.Send(answer.substr(0, 4)); // and then silence
    StepUntil(m.itf, [&] { return m.itf.Analog().Buffer.size() == 4; });
    // One millisecond past the limit the four buffered bytes are abandoned.
    m.clock.AdvanceMs(kModuleAnswerMs + 1);
    m.itf.MachEsJetzt(); // gives it up
    m.StepUntilWritten(6);
    // The third request follows the abandoned answer.
    EXPECT_EQ(m.module.Written(), "s9s9s9");
    // The four abandoned bytes never reach a pin; channel 0 keeps its value from the first answer.
    EXPECT_NEAR(Value(m.itf.Analog(), 0), 2.047, 1e-9) << "the part of an answer changes nothing";
    m.itf.SimStop();
}

// ---- PC-IO 16, CSI 7002, IO88 ----

TEST(FramedModules, OutputFramesEscapeTheirBytes)
{
    TELVInterface pcio;
    TCSI7002 csi;
    // Big enough for every frame checked here, escaped bytes included.
    uint8_t f[16];
    EXPECT_EQ(Hex(f, size_t(pcio.OutputFrame(0x0104, f))), "01 43 10 84 10 81 47 04");
    EXPECT_EQ(Hex(f, size_t(csi.OutputFrame(0x11, f))), "01 41 11 51 04");
    // The data byte 0x10 goes out as the pair 10 20, while 0x11 goes out unchanged.
    EXPECT_EQ(Hex(f, size_t(csi.OutputFrame(0x10, f))), "01 41 10 20 50 04");
    // TIO88's OutputFrame is static and needs no instance.
    EXPECT_EQ(Hex(f, size_t(TIO88::OutputFrame(0x05, f))), "02 6F 05 15 03");
    EXPECT_EQ(Hex(f, size_t(TIO88::OutputFrame(0x02, f))), "02 6F 05 12 03");
    // 16 outputs and 16 inputs, as in the registry table.
    EXPECT_EQ(pcio.PinCount(), 32);
    // Pin 8 of the output port is the first pin of the second output byte.
    EXPECT_EQ(pcio.Ports[0]->Pins[8]->ShortName, "OB0");
    EXPECT_EQ(csi.Ports[0]->Pins[0]->ShortName, "R1");
}

// The replies before their final end byte: good ones set the inputs, damaged
// ones are dropped and leave the pins as they were.
TEST(FramedModules, RepliesAreCheckedAndDamagedOnesChangeNoPin)
{
    // Each reply is given without its final end byte, together with whether it is accepted and the
    // 16-bit inputs it must set.
    const struct {
        const char* What;
        std::string Reply;
        bool Taken;
        uint16_t Inputs;
    } pcio[] = {
        {"without a check byte", Bytes({0x01, 0x10, 0x81, 0xFF}), true, 0xFF01},
        {"with its check byte", Bytes({0x01, 0x10, 0x84, 0x02, 0x07}), true, 0x0204},
        {"a wrong check byte", Bytes({0x01, 0x10, 0x84, 0x02, 0x06}), false, 0},
        {"a foreign start", Bytes({0x02, 0x05, 0x00}), false, 0},
        {"short", Bytes({0x01, 0x05}), false, 0},
        {"overlong", Bytes({0x01, 0x05, 0x00, 0x04, 0x00}), false, 0},
        {"a broken escape", Bytes({0x01, 0x10, 0x55, 0x00}), false, 0},
    };
    for (const auto& c : pcio) {
        TELVInterface itf;
        // Preset to 0x8000 so that a rejected reply can be seen to leave the pins as they were.
        itf.Ports[1]->SetBits16(0x8000);
        // TakeReply fills this with the reason for a rejection, and it is printed when an
        // expectation fails.
        const char* why = "";
        EXPECT_EQ(itf.TakeReply(reinterpret_cast<const uint8_t*>(c.Reply.data()), int(c.Reply.size()), why), c.Taken)
            << c.What << ": " << why;
        EXPECT_EQ(itf.Ports[1]->GetBits16(), c.Taken ? c.Inputs : 0x8000) << c.What;
    }
    const struct {
        std::string Reply;
        bool Taken;
        uint16_t Inputs;
    } csi[] = {
        {Bytes({0x01, 0x10, 0x14}), true, 0x04},
        {Bytes({0x01, 0x10, 0x14, 0x05}), true, 0x04},
        {Bytes({0x01, 0x10, 0x14, 0x04}), false, 0},
        {Bytes({0x01}), false, 0},
    };
    for (const auto& c : csi) {
        TCSI7002 itf;
        // The CSI 7002 rows use 0x80 for the same purpose.
        itf.Ports[1]->SetBits16(0x80);
        const char* why = "";
        EXPECT_EQ(itf.TakeReply(reinterpret_cast<const uint8_t*>(c.Reply.data()), int(c.Reply.size()), why), c.Taken)
            << Hex(c.Reply);
        EXPECT_EQ(itf.Ports[1]->GetBits16(), c.Taken ? c.Inputs : 0x80) << Hex(c.Reply);
    }
    const struct {
        std::string Reply;
        bool Taken;
        int Value;
    } io88[] = {
        {Bytes({0x02, 0x49, 0x05, 0x13}), true, 3},
        {Bytes({0x02, 0x49, 0xA0}), true, 0xA0},
        {Bytes({0x02, 0x48, 0x01}), false, 0},
        {Bytes({0x02, 0x49, 0x05, 0x99}), false, 0},
        {Bytes({0x02, 0x49}), false, 0},
        {Bytes({0x02, 0x49, 0x01, 0x01}), false, 0},
    };
    for (const auto& c : io88) {
        // ParseReply returns the input byte in v, and v is compared only for accepted rows.
        uint8_t v = 0;
        const char* why = "";
        EXPECT_EQ(TIO88::ParseReply(reinterpret_cast<const uint8_t*>(c.Reply.data()), int(c.Reply.size()), v, why),
                  c.Taken)
            << Hex(c.Reply);
        if (c.Taken) {
            EXPECT_EQ(v, c.Value) << Hex(c.Reply);
        }
    }
}

TEST(FramedModules, PcIoResetsTheModuleAndExchangesOutputsAndInputsInTurn)
{
    // The reply for the input request; the answer function reads it on the pseudo-terminal's
    // thread, so it is shared under mutex m.
    std::string inputs = Bytes({0x01, 0x10, 0x81, 0xFF, 0xFF, 0x04}); // with its check byte
    std::mutex m;
    OnModule<TELVInterface> t([&](std::string& pending) {
        std::string out;
        size_t end;
        // A frame is complete at its 0x04; a frame still without one stays pending for the next
        // call.
        while ((end = pending.find('\x04')) != std::string::npos) {
            // The input request is known by its first three bytes, 01 'F' 'G'; every other frame
            // gets a bare 0x04 as its acknowledgement.
            const bool ask = pending.compare(0, 3, Bytes({0x01, 'F', 'G'})) == 0;
            pending.erase(0, end + 1);
            std::lock_guard<std::mutex> g(m);
            out += ask ? inputs : Bytes({0x04});
        }
        return out;
    });
    t.itf.Ports[0]->Pins[2]->SetValue(5);
    t.itf.Ports[0]->Pins[8]->SetValue(5);
    t.Start();
    ASSERT_TRUE(t.module.WaitWritten(4));
    // WaitWritten only pumps and never steps, so the reset frame is written by Start itself.
    EXPECT_EQ(Hex(t.module.Written()), "01 53 52 04") << "the reset first";
    // 4 reset bytes, then a 4-byte input request and an 8-byte output frame.
    t.StepUntilWritten(4 + 4 + 8);
    // The inputs are asked before the outputs go out, and the reply sets 0xFF01.
    EXPECT_EQ(Hex(t.module.Written().substr(4)), "01 46 47 04 01 43 10 84 10 81 47 04");
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), 0xFF01);

    {
        std::lock_guard<std::mutex> g(m);
        // Swapped under the lock so the answer function never reads a half-written string.
        inputs = Bytes({0x01, 0x00, 0x00, 0x00, 0x04}); // a wrong check byte
    }
    // The end of the output frame followed by a new input request marks the next round, which gets
    // the damaged reply.
    StepUntil(t.itf, [&] { return Hex(t.module.Written()).find("47 04 01 46 47 04") != std::string::npos; });
    // Waits until that reply has been dealt with and the exchange is back at phase 0.
    StepUntil(t.itf, [&] { return !t.itf.InputReply.Pending && t.itf.Phase == 0; });
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), 0xFF01) << "the damaged reply changed nothing";
    t.itf.SimStop();
}

TEST(FramedModules, ASilentCsi7002GoesOnAfterASecondAndSendsItsOutputsAgain)
{
    // Takes every frame and answers none, so the interface must give each one up.
    OnModule<TCSI7002> t; // takes everything, answers nothing
    t.itf.Ports[0]->Pins[1]->SetValue(5);
    t.Start();
    t.StepUntilWritten(5);
    EXPECT_EQ(Hex(t.module.Written()), "01 41 02 42 04");
    // With the clock at rest, however many steps the acknowledgement is still awaited.
    for (int i = 0; i < 5; ++i)
        t.itf.MachEsJetzt();
    // Exactly kModuleAnswerMs is enough to give up.
    t.clock.AdvanceMs(kModuleAnswerMs);
    t.itf.MachEsJetzt(); // the acknowledgement is given up
    t.StepUntilWritten(9);
    EXPECT_EQ(Hex(t.module.Written().substr(5)), "01 44 45 04") << "the inputs are asked";
    t.clock.AdvanceMs(kModuleAnswerMs);
    t.itf.MachEsJetzt(); // the reply is given up
    t.StepUntilWritten(14);
    // The outputs were never acknowledged, so they are sent again though no pin changed.
    EXPECT_EQ(Hex(t.module.Written().substr(9)), "01 41 02 42 04") << "the unacknowledged outputs again";
    t.itf.SimStop();
}

TEST(FramedModules, Io88AsksItsInputsAndSendsChangedOutputsTenMillisecondsApart)
{
    std::string reply = Bytes({0x02, 0x49, 0x05, 0x13, 0x03});
    std::mutex m;
    // Only input requests, with 'I' as the second byte, get the reply; output frames are taken in
    // silence.
    OnModule<TIO88> t([&](std::string& pending) {
        std::string out;
        size_t end;
        while ((end = pending.find('\x03')) != std::string::npos) {
            const bool ask = pending[1] == 'I';
            pending.erase(0, end + 1);
            std::lock_guard<std::mutex> g(m);
            if (ask)
                out += reply;
        }
        return out;
    });
    t.itf.Ports[0]->Pins[0]->SetValue(5);
    t.itf.Ports[0]->Pins[2]->SetValue(5);
    t.Start();
    t.StepUntilWritten(3);
    EXPECT_EQ(Hex(t.module.Written()), "02 49 03");
    // OutputsNext is set once the reply has been read and the outputs have their turn.
    StepUntil(t.itf, [&] { return t.itf.OutputsNext; });
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), 0x03);
    // The output frame must wait kGapMs after the last frame, and the clock has not moved.
    t.itf.MachEsJetzt();
    PumpFor(20);
    EXPECT_EQ(t.module.Written().size(), 3u) << "not before 10 ms";
    t.clock.AdvanceMs(TIO88::kGapMs);
    // Pins 0 and 2 high give the value 0x05, the same frame that OutputFrame(0x05) built above.
    t.StepUntilWritten(8);
    EXPECT_EQ(Hex(t.module.Written().substr(3)), "02 6F 05 15 03");
    {
        std::lock_guard<std::mutex> g(m);
        // Fourteen data bytes, longer than any reply the parser takes.
        reply = Bytes({0x02, 0x49, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x03}); // overlong
    }
    t.clock.AdvanceMs(TIO88::kGapMs);
    // After another gap, the next input request goes out and receives the overlong reply.
    t.StepUntilWritten(11);
    StepUntil(t.itf, [&] { return t.itf.OutputsNext; });
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), 0x03) << "the overlong reply changed nothing";
    t.clock.AdvanceMs(TIO88::kGapMs);
    // The gap has passed, but the outputs are unchanged, so no output frame goes out in their
    // turn.
    t.itf.MachEsJetzt(); // outputs unchanged: nothing sent
    t.clock.AdvanceMs(TIO88::kGapMs);
    t.StepUntilWritten(14);
    // Two input requests follow each other with no output frame between them.
    EXPECT_EQ(Hex(t.module.Written().substr(8)), "02 49 03 02 49 03");
    t.itf.SimStop();
}

// A line that floods while an input reply is awaited: each step takes at
// most its bound, and the reply that comes after the flood is read.
template <class T> void FloodedWhileAwaitingTheInputs(const std::string& reply, uint16_t inputs)
{
    // Acknowledges every frame but the input request, which it leaves to the test.
    OnModule<T> t([](std::string& pending) {
        std::string out;
        // IO88 frames end with 0x03; PC-IO 16 and CSI 7002 frames end with 0x04.
        const char end = std::is_same_v<T, TIO88> ? '\x03' : '\x04';
        size_t at;
        while ((at = pending.find(end)) != std::string::npos) {
            const bool ask = pending.size() > 1 && (pending[1] == 'F' || pending[1] == 'D' || pending[1] == 'I');
            pending.erase(0, at + 1);
            // Only the 0x04 modules acknowledge their other frames; IO88 output frames get no
            // answer, as in the test above.
            if (!ask && end == '\x04')
                out += '\x04';
        }
        return out;
    });
    t.Start();
    // The flood starts only once the interface is waiting for the input reply.
    StepUntil(t.itf, [&] { return t.itf.InputReply.Pending; });
    TCate& line = *t.itf.GetComm();
    // ASSERT_NO_FATAL_FAILURE stops this helper if StepThroughFlood fails one of its own
    // assertions.
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(t.module.dev, line, 0x55, [&] { t.itf.MachEsJetzt(); }));
    EXPECT_TRUE(t.itf.InputReply.Pending) << "the flood ended no reply";
    // The valid reply is sent only after the flood, so reading it shows that the interface found
    // its way back.
    t.module.dev.Send(reply);
    StepUntil(t.itf, [&] { return !t.itf.InputReply.Pending; });
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), inputs) << "the reply after the flood";
    t.itf.SimStop();
}

TEST(FramedModules, AFloodingLineHoldsNoStepAndTheReplyAfterItIsRead)
{
    {
        // SCOPED_TRACE names the module in any failure inside the shared helper.
        SCOPED_TRACE("PC-IO 16");
        FloodedWhileAwaitingTheInputs<TELVInterface>(Bytes({0x01, 0x10, 0x81, 0xFF, 0x04}), 0xFF01);
    }
    {
        SCOPED_TRACE("CSI 7002");
        FloodedWhileAwaitingTheInputs<TCSI7002>(Bytes({0x01, 0x10, 0x14, 0x04}), 0x04);
    }
    {
        SCOPED_TRACE("IO88");
        FloodedWhileAwaitingTheInputs<TIO88>(Bytes({0x02, 0x49, 0x05, 0x13, 0x03}), 0x03);
    }
}

// ---- M232 ----

TEST(M232, OutputByteKeepsTheInputLinesHigh)
{
    TM232 m;
    bool lines[8] = {false, false, true, true, true, true, true, true};
    m.RebuildPins(lines);
    ASSERT_EQ(m.Ports[0]->Pins.size(), 2u);
    EXPECT_EQ(m.Ports[1]->Pins.size(), 6u);
    // Input pins are named after their line number, so the first is I02.
    EXPECT_EQ(m.Ports[1]->Pins[0]->ShortName, "I02");
    m.Ports[0]->Pins[0]->SetValue(5);
    uint8_t f[8];
    EXPECT_EQ(Hex(f, size_t(TM232::OutputFrame(m.OutputByte(), f))), "01 57 46 44 0D");
    EXPECT_EQ(m.Ports[2]->Pins[5]->ShortName, "AN5");
    EXPECT_NE(m.Ports[2]->Pins[5]->Name.find(" 5-Pin 6"), std::string::npos) << m.Ports[2]->Pins[5]->Name;
}

TEST(M232, ExchangesInTurnTakesCheckedAnswersAndGoesOnWithoutOne)
{
    // Digital answers are two hex digits and analog answers three, each ended by 0x06; every other
    // frame gets a bare 0x06.
    std::string digital = "A5\x06", analog = "3FF\x06";
    std::mutex mx;
    OnModule<TM232> t([&](std::string& pending) {
        std::string out;
        size_t end;
        // Frames end with '\r', and the command letter follows the 0x01 start byte.
        while ((end = pending.find('\r')) != std::string::npos) {
            const char cmd = pending[1];
            pending.erase(0, end + 1);
            std::lock_guard<std::mutex> g(mx);
            out += cmd == 'w' ? digital : cmd == 'a' ? analog : std::string("\x06");
        }
        return out;
    });
    t.Start();
    ASSERT_TRUE(t.module.WaitWritten(4));
    // Written by Start itself, since WaitWritten does not step.
    EXPECT_EQ(Hex(t.module.Written()), "01 4D 30 0D") << "the analog setup first";
    StepUntil(t.itf, [&] { return t.itf.Channel == 1; });
    // The literal is split after "\x01" because "\x01a0" would be read as a single hex escape.
    EXPECT_EQ(t.module.Written().substr(4), std::string("\x01WFF\r\x01w\r\x01" "a0\r"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Value(*t.itf.Ports[1], i), (0xA5 >> i) & 1 ? 5.0 : 0.0) << i;
    // 0x3FF is 1023 of 1024 steps: 5 * 1023 / 1024 V.
    EXPECT_NEAR(Value(*t.itf.Ports[2], 0), 5.0 * 1023 / 1024, 1e-9);

    {
        std::lock_guard<std::mutex> g(mx);
        digital = "G5\x06";   // no hex digit
        analog = "40\x06";    // short
    }
    StepUntil(t.itf, [&] { return t.itf.Channel == 2; });
    // Neither damaged answer reaches a pin: the bits stay 0xA5 and analog channel 1 stays 0.
    EXPECT_EQ(t.itf.Ports[1]->GetBits16(), 0xA5) << "damaged answers change no pin";
    EXPECT_EQ(Value(*t.itf.Ports[2], 1), 0.0);
    {
        std::lock_guard<std::mutex> g(mx);
        // 0x400 is 1024, the full 5 V.
        analog = "400\x06";
    }
    StepUntil(t.itf, [&] { return t.itf.Channel == 3; });
    EXPECT_NEAR(Value(*t.itf.Ports[2], 2), 5.0, 1e-9);
    t.itf.SimStop();
}

TEST(M232, AFloodingLineHoldsNoStepAndTheInputsAfterItAreRead)
{
    // Answers every frame but the inputs' request, which waits for the test.
    std::atomic<bool> answerInputs{false};
    OnModule<TM232> t([&](std::string& pending) {
        std::string out;
        size_t end;
        while ((end = pending.find('\r')) != std::string::npos) {
            // Guards pending[1] against a frame of only its end byte.
            const char cmd = pending.size() > 1 ? pending[1] : 0;
            pending.erase(0, end + 1);
            if (cmd == 'w')
                out += answerInputs ? "A5\x06" : "";
            else
                out += cmd == 'a' ? "3FF\x06" : "\x06";
        }
        return out;
    });
    t.Start();
    // The flood begins while the input request is awaited.
    StepUntil(t.itf, [&] { return t.itf.Exchange == TM232::Phase::Inputs && t.itf.Answer.Pending; });
    TCate& line = *t.itf.GetComm();
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(t.module.dev, line, 0x55, [&] { t.itf.MachEsJetzt(); }));
    EXPECT_TRUE(t.itf.Answer.Pending) << "the flood held no acknowledge";
    // The answer that ends the flood is dropped as overlong; the next round's is read.
    answerInputs = true;
    // A bare 0x06 ends the flooded answer, and the interface drops it as overlong.
    t.module.dev.Send("\x06");
    StepUntil(t.itf, [&] { return t.itf.Ports[1]->GetBits16() == 0xA5; });
    // Reading the next round's answer moves the exchange on to the analog input.
    EXPECT_EQ(t.itf.Exchange, TM232::Phase::Analog);
    t.itf.SimStop();
}

TEST(M232, ASilentModuleDoesNotHoldTheOutputs)
{
    OnModule<TM232> t;
    t.Start();
    ASSERT_TRUE(t.module.WaitWritten(4));
    // The setup, the outputs, the inputs and the analog input each given up.
    for (int round = 0; round < 3; ++round) {
        t.clock.AdvanceMs(kModuleAnswerMs);
        t.itf.MachEsJetzt();
        t.itf.MachEsJetzt();
    }
    // Setup 4, outputs 5, inputs 3, analog request 4.
    ASSERT_TRUE(t.module.WaitWritten(4 + 5 + 3 + 4));
    bool lines[8] = {false, true, true, true, true, true, true, true};
    t.itf.RebuildPins(lines);
    t.itf.Ports[0]->Pins[0]->SetValue(0);
    t.clock.AdvanceMs(kModuleAnswerMs);
    t.itf.MachEsJetzt();
    t.itf.MachEsJetzt();
    ASSERT_TRUE(t.module.WaitWritten(4 + 5 + 3 + 4 + 5));
    EXPECT_EQ(t.module.Written().substr(16), std::string("\x01WFE\r")) << "the outputs follow the circuit";
    t.itf.SimStop();
}

TEST(M232, TheDirectionRowsMoveThePinsAtOnceAndCancelBringsThemBack)
{
    TSerialPortTable table;
    TM232 m;
    // Builds the settings dialog and loads the interface's settings into it.
    auto open = [&] {
        m.ConfigDialog = m.CreateConfigDialog();
        m.getKonfigData();
    };
    open();
    auto* line3 = qobject_cast<QComboBox*>(m.SettingsEditor("Line3"));
    ASSERT_NE(line3, nullptr);
    EXPECT_EQ(line3->count(), 2);
    line3->setCurrentIndex(1);
    ASSERT_EQ(m.Ports[0]->Pins.size(), 1u) << "before OK";
    EXPECT_EQ(m.Ports[0]->Pins[0]->Name, "Digital I/O 3");
    EXPECT_EQ(m.Ports[1]->Pins.size(), 7u);
    EXPECT_EQ(m.OutputPinCount, 1);
    // RestoreConfig stands for Cancel and puts the pins back as they were; the test deletes the
    // dialog itself.
    m.RestoreConfig(); // Cancel
    delete m.ConfigDialog;
    m.ConfigDialog = nullptr;
    EXPECT_TRUE(m.Ports[0]->Pins.empty());
    EXPECT_TRUE(m.LineIsInput[3]);

    open();
    qobject_cast<QComboBox*>(m.SettingsEditor("Line3"))->setCurrentIndex(1);
    static_cast<THwPropDialog*>(m.ConfigDialog)->OkClick();
    // OK followed by ApplyConfig keeps the new direction.
    m.ApplyConfig();
    delete m.ConfigDialog;
    m.ConfigDialog = nullptr;
    EXPECT_FALSE(m.LineIsInput[3]);
    EXPECT_EQ(m.Ports[0]->Pins.size(), 1u);

    m.SetComNumber(5);
    TM232 copy;
    // The copy is read from the stream the original wrote: the port and every line direction come
    // through, and the pins are rebuilt from them.
    RoundTrip(m, copy);
    EXPECT_EQ(copy.ComNumber(), 5);
    EXPECT_FALSE(copy.LineIsInput[3]);
    EXPECT_TRUE(copy.LineIsInput[2]);
    EXPECT_EQ(copy.Ports[0]->Pins.size(), 1u);
}

// ---- the weather-sensor receiver ----

TEST(Weather, RecordsDecodeByTheSensorType)
{
    // Each row sets a sensor code, decodes five data bytes and checks one pin; code 50 appears
    // three times to check three pins of one record.
    const struct {
        uint8_t Code;
        std::array<int, 5> Data;
        int Pin;
        double Value;
    } cases[] = {
        {3, {0x01, 0x2C, 0, 0, 0}, 0, 17.2},
        {3, {0x40, 0x64, 0, 0, 0}, 0, -809.2}, // not limited to the range
        {17, {0x00, 0x64, 55, 0, 0}, 1, 55},
        {33, {0x1F, 0x7F, 0, 0, 0}, 0, 15 * 128 + 127},
        {50, {0x00, 0x0A, 0x06, 0x02, 0x68}, 2, 2},
        {50, {0x00, 0x0A, 0x06, 0x02, 0x68}, 1, 360},
        {50, {0x00, 0x0A, 0x06, 0x02, 0x68}, 0, 1.0},
        {66, {0x00, 0xC8 & 0x7F, 40, 0x07, 0x70}, 2, 7 * 128 + 0x70},
        {90, {0x01, 0x00, 0x02, 0, 0}, 0, 12800},
        {104, {0x01, 0x00, 0x03, 0, 0}, 0, 128000},
        {127, {0x0F, 0x01, 0x02, 0x03, 0x0C}, 4, 4},
    };
    for (const auto& c : cases) {
        // A fresh port for each row, so nothing carries over from one row to the next.
        TWettersensorInPort port;
        port.SetCode(c.Code);
        uint8_t d[5];
        std::copy(c.Data.begin(), c.Data.end(), d);
        port.Decode(d);
        EXPECT_NEAR(Value(port, c.Pin), c.Value, 1e-9) << int(c.Code) << " pin " << c.Pin;
    }
    TWettersensorInPort port;
    // A code that no sensor uses leaves the port without pins.
    port.SetCode(85); // no sensor has it
    EXPECT_TRUE(port.Pins.empty());
}

// Each receiver (COM port) reads into a buffer of its own: a record of one
// receiver between the bytes of another's does not spoil it.
TEST(Weather, ReceiversOnTwoPortsDoNotMixAndDamageIsDroppedAndResynchronised)
{
    TWeatherReceiver& a = TWeatherReceiver::OfPort(21);
    TWeatherReceiver& b = TWeatherReceiver::OfPort(22);
    // Cleared so that the record counts below start at 0.
    a.Clear();
    b.Clear();
    const std::string ra = Bytes({0x02, 0x03, 0x01, 0x2C, 0, 0, 0, 0x03});
    const std::string rb = Bytes({0x02, 0x28, 0x00, 0x05, 0, 0, 0, 0x03});
    // Feeds the first half of a's record, then all of b's record, then the rest of a's.
    for (char c : ra.substr(0, 4))
        a.Receive(uint8_t(c));
    for (char c : rb)
        b.Receive(uint8_t(c));
    for (char c : ra.substr(4))
        a.Receive(uint8_t(c));
    EXPECT_EQ(a.Latest(3).Count, 1u);
    EXPECT_EQ(a.Latest(3).Data[1], 0x2C);
    EXPECT_EQ(b.Latest(40).Count, 1u);
    // b's record went only to b.
    EXPECT_EQ(a.Latest(40).Count, 0u);

    // A short record: the next one begins inside it and is still read.
    bool ok = true;
    // Three bytes of a broken record followed by a whole one; ok goes false as soon as any Receive
    // reports damage.
    for (char c : Bytes({0x02, 0x03, 0x01}) + ra)
        ok = a.Receive(uint8_t(c)) && ok;
    EXPECT_FALSE(ok) << "the damage is told";
    // The whole record after the broken start is still counted.
    EXPECT_EQ(a.Latest(3).Count, 2u);
}

TEST(Weather, TwoSensorsOnOneReceiverTakeTheirOwnRecordsAndAStepReadsAllThatCame)
{
    FakeClock clock;
    ScopedClock use(clock);
    // Both sensors open COM 9, the one port the Module maps.
    Module module;
    TWettersensor outdoor, rain;
    outdoor.Sensor().SetCode(0);
    rain.Sensor().SetCode(40);
    outdoor.BuildPinList();
    rain.BuildPinList();
    outdoor.SetComNumber(9);
    rain.SetComNumber(9);
    outdoor.SimStart();
    rain.SimStart();
    ASSERT_TRUE(outdoor.GetComm()->IsOpen());
    // Four eight-byte records: code 0, code 40, code 1, and code 0 again.
    module.dev.Send(Bytes({0x02, 0x00, 0x00, 0x64, 0, 0, 0, 0x03}) + Bytes({0x02, 0x28, 0x01, 0x05, 0, 0, 0, 0x03}) +
                    Bytes({0x02, 0x01, 0x00, 0x01, 0, 0, 0, 0x03}) + Bytes({0x02, 0x00, 0x00, 0x32, 0, 0, 0, 0x03}));
    // Waits until all 32 bytes are waiting on the line, so that a single step can read them.
    ASSERT_TRUE(PumpUntil([&] { return outdoor.GetComm()->InQueCount() >= 32; }));
    outdoor.MachEsJetzt(); // one step reads the four records
    rain.MachEsJetzt();
    // The newest code 0 record carries 0x32 (50), which reads 5.0; the older one carries 0x64
    // (100), which would read 10.0, as in the next test.
    EXPECT_NEAR(Value(outdoor.Sensor(), 0), 5.0, 1e-9) << "the newest record of code 0";
    // Two 7-bit bytes: 1 * 128 + 5 = 133.
    EXPECT_NEAR(Value(rain.Sensor(), 0), 133, 1e-9);
    outdoor.SimStop();
    rain.SimStop();
}

TEST(Weather, AFloodingReceiverHoldsNoStepAndTheRecordAfterItIsRead)
{
    FakeClock clock;
    ScopedClock use(clock);
    Module module;
    TWettersensor outdoor;
    outdoor.Sensor().SetCode(0);
    outdoor.BuildPinList();
    outdoor.SetComNumber(9);
    outdoor.SimStart();
    TCate& line = *outdoor.GetComm();
    ASSERT_TRUE(line.IsOpen());
    // Bytes between records are noise.
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(module.dev, line, 0x41, [&] { outdoor.MachEsJetzt(); }));
    module.dev.Send(Bytes({0x02, 0x00, 0x00, 0x64, 0, 0, 0, 0x03}));
    StepUntil(outdoor, [&] { return Value(outdoor.Sensor(), 0) != 0; });
    // 0x64 is 100 tenths, so the pin reads 10.0.
    EXPECT_NEAR(Value(outdoor.Sensor(), 0), 10.0, 1e-9);
    outdoor.SimStop();
}

TEST(Weather, ThePageChoosesTheSensorAndTheRemoteControlHasNoAddress)
{
    TSerialPortTable table;
    TWettersensor w;
    // The sensor built by default has one pin.
    EXPECT_EQ(w.Sensor().Pins.size(), 1u);
    w.ConfigDialog = w.CreateConfigDialog();
    w.getKonfigData();
    auto* type = qobject_cast<QComboBox*>(w.SettingsEditor("Sensor"));
    auto* address = qobject_cast<QSpinBox*>(w.SettingsEditor("Address"));
    ASSERT_NE(type, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(type->count(), TWettersensor::TypeCount);
    address->setValue(3);
    // Changing the address in the dialog changes the sensor's code at once.
    EXPECT_EQ(w.Sensor().Code(), 3) << "the preview follows";
    type->setCurrentIndex(0);
    // The first type on the page has no address, so the address box is disabled.
    EXPECT_FALSE(address->isEnabled());
    ASSERT_EQ(w.Sensor().Pins.size(), 5u);
    EXPECT_EQ(w.OutputPinCount, 0);
    EXPECT_EQ(w.PinCount(), 5);
    type->setCurrentIndex(7);
    EXPECT_TRUE(address->isEnabled());
    static_cast<THwPropDialog*>(w.ConfigDialog)->OkClick();
    w.ApplyConfig();
    delete w.ConfigDialog;
    w.ConfigDialog = nullptr;
    // The type at index 7 adds the address 3 to its base of 48.
    EXPECT_EQ(w.Sensor().Code(), 48 + 3);
    EXPECT_EQ(w.Sensor().Pins.size(), 3u);

    TWettersensor copy;
    RoundTrip(w, copy);
    EXPECT_EQ(copy.Sensor().Code(), 51);
    EXPECT_EQ(copy.PinCount(), 3);

    // An older file stores the remote control as 255.
    TStream s(true);
    TWriter wr(s);
    w.Sensor().SetCode(TWettersensor::RemoteCode);
    w.BuildPinList();
    w.writeToStream(s, wr);
    s.seek(0);
    TReader first(s);
    // The sensor code is the first integer in the stream.
    EXPECT_EQ(first.ReadInteger(), TWettersensor::RemoteCode);
    TStream old(true);
    TWriter ow(old);
    ow.WriteInteger(255);
    // Copies everything after that first integer behind the 255, so the older stream differs only
    // in its code.
    old.write(s.bytes().data() + s.position(), s.remaining());
    old.seek(0);
    TReader r(old);
    TWettersensor older;
    older.readFromStream(old, r);
    // Reading turns 255 into RemoteCode and rebuilds the remote control's five pins.
    EXPECT_EQ(older.Sensor().Code(), TWettersensor::RemoteCode);
    EXPECT_EQ(older.PinCount(), 5);
}

// ---- DLP-IO8 ----

TEST(DlpIo8, AnswersInVoltsLevelsAndTemperatures)
{
    // The mode goes into DirectionSelectable; the sensor and the unit go into DriverInts.
    const struct {
        uint8_t Mode;
        int Sensor, Unit;
        std::array<int, 2> Answer;
        double Value;
    } cases[] = {
        {dlpio8::Analog, 0, 0, {0x03, 0xFF}, 5.0},
        {dlpio8::Analog, 0, 0, {0x00, 0x00}, 0.0},
        {dlpio8::Digital, 0, 0, {0x01, 0}, 5.0},
        {dlpio8::Digital, 0, 0, {0x00, 0}, 0.0},
        {dlpio8::Temperature, dlpio8::DS18B20, dlpio8::Celsius, {0x91, 0x01}, 25.0625},
        {dlpio8::Temperature, dlpio8::DS18B20, dlpio8::Fahrenheit, {0x91, 0x01}, 77.1125},
        {dlpio8::Temperature, dlpio8::DS1820, dlpio8::Celsius, {0xFF, 0xFF}, -0.5},
        {dlpio8::Temperature, dlpio8::DS18S20, dlpio8::Kelvin, {0xFF, 0xFF}, 272.65},
    };
    for (const auto& c : cases) {
        TPin p;
        p.DirectionSelectable = c.Mode;
        p.DriverInts[dlpio8::kSensorInt] = c.Sensor;
        p.DriverInts[dlpio8::kUnitInt] = c.Unit;
        const uint8_t a[2] = {uint8_t(c.Answer[0]), uint8_t(c.Answer[1])};
        EXPECT_NEAR(double(TDLP_IO8Port::Reading(p, a)), c.Value, 1e-9) << int(c.Mode) << " " << Hex(a, 2);
    }
    EXPECT_EQ(TDLP_IO8Port::RequestByte(7, dlpio8::Temperature), ']');
    EXPECT_EQ(TDLP_IO8Port::OutputByte(7, false), 'I');
}

// Channel 1 a digital output held low since the start, channel 2 an analog
// input, channel 3 a temperature input that never answers, the rest off.
TEST(DlpIo8, EveryOutputGoesOutInTheFirstStepAndASilentChannelIsGivenUp)
{
    // Each 'X' is answered with 03 FF, and every other byte is taken in silence.
    OnModule<TDLP_IO8> t([](std::string& pending) {
        std::string out;
        for (char c : pending)
            if (c == 'X')
                out += Bytes({0x03, 0xFF});
        pending.clear();
        return out;
    });
    TIOPort& ch = t.itf.Channels();
    ch.Pins[0]->DirectionSelectable = dlpio8::Digital;
    ch.Pins[0]->IsOutput = 1;
    ch.Pins[2]->DirectionSelectable = dlpio8::Temperature;
    // Channels 4 to 8 are off; pin 5's value of 3 is there to show that a channel that is off
    // reads 0.
    for (int i = 3; i < 8; ++i)
        ch.Pins[size_t(i)]->DriverInts[dlpio8::kDisabledInt] = 1;
    ch.Pins[5]->SetValue(3);
    // BuildPinList recounts the outputs after the direction change.
    t.itf.BuildPinList();
    EXPECT_EQ(t.itf.OutputPinCount, 1);
    t.Start();
    // '\\' switches the module to binary mode, then every output goes out before channel 1's turn.
    t.itf.MachEsJetzt(); // every output, then channel 1
    ASSERT_TRUE(t.module.WaitWritten(2));
    // 'Q' is channel 1's low output, sent although it has never changed.
    EXPECT_EQ(t.module.Written(), "\\Q") << "binary mode, then the low output";
    t.itf.MachEsJetzt(); // channel 2 asked
    ASSERT_TRUE(t.module.WaitWritten(3));
    // ChannelIndex counts from 0, so 2 is channel 3's turn; the 03 FF answer has set channel 2 to
    // 5 V.
    StepUntil(t.itf, [&] { return t.itf.Channels().ChannelIndex == 2; });
    EXPECT_NEAR(Value(ch, 1), 5.0, 1e-9);
    t.itf.MachEsJetzt(); // channel 3 asked
    ASSERT_TRUE(t.module.WaitWritten(4));
    // 'X' asked channel 2 and '-' asks channel 3, a temperature that never answers.
    EXPECT_EQ(t.module.Written(), "\\QX-");
    for (int i = 0; i < 5; ++i)
        t.itf.MachEsJetzt();
    EXPECT_EQ(t.itf.Channels().ChannelIndex, 2) << "the channel keeps its turn until the time-out";
    // Exactly kModuleAnswerMs gives up channel 3's request.
    t.clock.AdvanceMs(kModuleAnswerMs);
    t.itf.MachEsJetzt(); // given up
    for (int i = 0; i < 5; ++i)
        t.itf.MachEsJetzt(); // the five channels that are off
    EXPECT_EQ(Value(ch, 5), 0.0) << "a channel that is off shows 0";
    ch.Pins[0]->SetValue(5);
    t.itf.MachEsJetzt();
    ASSERT_TRUE(t.module.WaitWritten(5));
    // Channel 1 now sends '1', its high output, in its turn.
    EXPECT_EQ(t.module.Written(), "\\QX-1");
    t.itf.SimStop();
}

// A flood while an answer is awaited: the step takes the answer's bytes and
// drops no more than its bound; the next request's purge drops the rest,
// and the answer that comes after the flood is read.
TEST(DlpIo8, AFloodingLineHoldsNoStepAndTheAnswerAfterItIsRead)
{
    std::atomic<bool> answering{false};
    // Only 'Z' is answered, and only once answering is set; every byte is taken.
    OnModule<TDLP_IO8> t([&](std::string& pending) {
        std::string out;
        for (char c : pending)
            if (c == 'Z' && answering)
                out += Bytes({0x03, 0xFF});
        pending.clear();
        return out;
    });
    TDLP_IO8Port& ch = t.itf.Channels();
    // Only channel 1 stays on, so every request is for channel 1.
    for (int i = 1; i < 8; ++i)
        ch.Pins[size_t(i)]->DriverInts[dlpio8::kDisabledInt] = 1;
    t.Start();
    t.itf.MachEsJetzt(); // channel 1 asked, no answer
    ASSERT_TRUE(t.module.WaitWritten(2));
    ASSERT_TRUE(ch.Answer.Pending);
    TCate& line = *t.itf.GetComm();
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(t.module.dev, line, 0x01, [&] { t.itf.MachEsJetzt(); }));
    answering = true;
    // The request sent during the flood is given up, and the next request is answered.
    t.clock.AdvanceMs(kModuleAnswerMs); // the request the flood's steps sent is given up
    StepUntil(t.itf, [&] { return Value(ch, 0) == 5.0; });
    t.itf.SimStop();
}

TEST(DlpIo8, ThePinDialogSetsModeDirectionAndSensorAndStaysHooked)
{
    RegisterHardwareClasses(); // the settings dialog clears the pin editor's hooks
    TSerialPortTable table;
    TDLP_IO8 itf;
    itf.ConfigDialog = itf.CreateConfigDialog();
    itf.getKonfigData();
    // While the settings dialog is open, the pin editor's OnConfigurePin hook is set.
    TPinEdit* edit = PinPortDialog()->PinEdit;
    ASSERT_TRUE(edit->OnConfigurePin);
    edit->ShowPort(0);
    // Channel 2, which is analog by default.
    TPin* pin = itf.Channels().Pins[1].get();
    edit->ShowPin(pin);
    ASSERT_EQ(edit->CurrentPin, pin);
    bool directionWasOff = false;
    // Stands in for running a modal dialog: the callback sets the rows and presses OK, and its
    // return value becomes the dialog's result.
    SetModalRunner([&](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        std::vector<QComboBox*> rows;
        // The four combo-box rows are mode, direction, sensor and unit.
        for (int i = 0; p && i < p->RowCount(); ++i)
            if (auto* c = qobject_cast<QComboBox*>(p->RowEditor(i)))
                rows.push_back(c);
        EXPECT_EQ(rows.size(), 4u);
        if (rows.size() != 4)
            return 2;
        directionWasOff = !rows[1]->isEnabled() && !rows[2]->isEnabled();
        // Switching to digital enables the direction row.
        rows[0]->setCurrentIndex(dlpio8::Digital);
        EXPECT_TRUE(rows[1]->isEnabled());
        rows[1]->setCurrentIndex(1);
        rows[3]->setCurrentIndex(2);
        p->OkClick();
        return d.result();
    });
    edit->ConfigureClick();
    // Restores normal modal runs for any later dialog.
    SetModalRunner({});
    EXPECT_TRUE(directionWasOff) << "an analog channel has no direction or sensor";
    EXPECT_EQ(pin->DirectionSelectable, dlpio8::Digital);
    EXPECT_EQ(pin->IsOutput, 1);
    // The unit row's index is stored as kUnitInt.
    EXPECT_EQ(pin->DriverInts[dlpio8::kUnitInt], 2);
    EXPECT_EQ(itf.OutputPinCount, 1);
    // The pin dialog leaves the hook set after it closes.
    EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
    delete itf.ConfigDialog;
    itf.ConfigDialog = nullptr;
    // Deleting the settings dialog clears the hook.
    EXPECT_FALSE(edit->OnConfigurePin) << "cleared with the settings dialog";

    TDLP_IO8 copy;
    itf.SetComNumber(7);
    // The copy gets the port, the pin direction and the unit from the stream.
    RoundTrip(itf, copy);
    EXPECT_EQ(copy.ComNumber(), 7);
    EXPECT_EQ(copy.Channels().Pins[1]->IsOutput, 1);
    EXPECT_EQ(copy.Channels().Pins[1]->DriverInts[dlpio8::kUnitInt], 2);
}
