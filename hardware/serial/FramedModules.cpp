/*
 * Drives serial digital I/O modules that exchange frames with start, end and escape bytes.
 * TAckFramedModule runs two turns. In Phase 0 it sends the outputs when they changed and awaits
 * the 04 end byte. In Phase 1 it purges the line, sends the input request, collects the reply up
 * to 04, and checks it in ReadReply and the subclass TakeReply. TELVInterface and TCSI7002 supply
 * only the frames, the escape table and the port widths. TIO88 runs its own loop of input request,
 * then output frame, at least kGapMs apart. Every step returns at once while anything is waited
 * for or the port is closed.
 */
#include "hardware/serial/FramedModules.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/ByteModules.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <algorithm>
#include <iterator>

namespace vk {

// One category per driver, so each module's warnings can be filtered on their own;
// TAckFramedModule reaches its category through Log().
Q_LOGGING_CATEGORY(lcPcIo, "velmarok.driver.pc_io16")
Q_LOGGING_CATEGORY(lcCsi7002, "velmarok.driver.csi7002")
Q_LOGGING_CATEGORY(lcIo88, "velmarok.driver.io88")

const TFrameEscape kPcIoEscape{0x10, {0x01, 0x04, 0x10}, {0x81, 0x84, 0x90}};
// The PC-IO and CSI tables share Esc and Plain but differ in Coded, so a body escaped with one
// table does not decode with the other.
const TFrameEscape kCsiEscape{0x10, {0x01, 0x04, 0x10}, {0x11, 0x14, 0x20}};
const TFrameEscape kIo88Escape{0x05, {0x02, 0x03, 0x05}, {0x12, 0x13, 0x15}};

namespace {

// Ends every frame of the acknowledged modules in both directions: output frames and requests
// close with it, and CollectUntil stops on it.
constexpr uint8_t kAck = 0x04;

const TDriverText kDigitalOutputs{"Digitalausgänge", "Digital outputs", "Sorties digitales"};
const TDriverText kDigitalInputs{"Digitaleingänge", "Digital inputs", "Entrées digitales"};

// Takes what has arrived, at most a step's bound, into the answer until end
// arrives; true when it did (what follows it goes with the purge before the
// next request). The start byte is always escaped inside a frame, so one
// on the line begins a new answer: what came before it (noise, the rest of
// a lost answer) is dropped, and a flood that overflowed the buffer does
// not spoil the answer after it.
bool CollectUntil(TCate& c, TFrameBuffer& reply, uint8_t start, uint8_t end)
{
    bool ended = false;
    TakeLineBytes(c, kLineBytesPerStep, [&](uint8_t b) {
        // The end byte is never added, so the buffer holds the start byte through the last body
        // byte.
        if (b == end)
            return ended = true;
        if (b == start)
            reply.Clear();
        // The start byte itself is kept, so Bytes[0] is the start byte that ReadReply and
        // ParseReply check.
        reply.Add(b);
        return false;
    });
    return ended;
}

// A short write counts as a failure; callers log it and hand the turn to the other exchange
// instead of retrying at once.
bool Send(TCate& c, const uint8_t* bytes, int n) { return c.Write(bytes, n) == n; }

// A damaged reply: why it was dropped.
bool Damaged(const char*& why, const char* what)
{
    // Always false, so a check reads as one return statement; why points at a string literal,
    // which outlives the call.
    why = what;
    return false;
}

} // namespace

// Writes one or two bytes at out[n], so the caller must leave room for two per byte. Example:
// kPcIoEscape.Put(0x04, out, 2) writes 10 84 into out[2] and out[3] and returns 4; a byte of 05 is
// written as is and 3 is returned.
int TFrameEscape::Put(uint8_t b, uint8_t* out, int n) const
{
    for (int i = 0; i < 3; ++i)
        if (b == Plain[i]) {
            out[n++] = Esc;
            out[n++] = Coded[i];
            return n;
        }
    out[n++] = b;
    return n;
}

// Decoding only shrinks, so out needs room for n bytes. Example: with kIo88Escape, 05 13 decodes
// to 03, while 05 05 fails because 05 is not in Coded.
bool TFrameEscape::Decode(const uint8_t* in, int n, uint8_t* out, int& m) const
{
    m = 0;
    for (int i = 0; i < n; ++i) {
        if (in[i] != Esc) {
            out[m++] = in[i];
            continue;
        }
        if (++i >= n)
            return false;
        int k = 0;
        while (k < 3 && Coded[k] != in[i])
            ++k;
        if (k == 3)
            return false;
        out[m++] = Plain[k];
    }
    return true;
}

// ---- the acknowledged exchange of PC-IO 16 and CSI 7002 ----

void TAckFramedModule::SimStart()
{
    // Phase 0 and LastSent -1 make the first output exchange of a run send its frame even when all
    // outputs are off. Clearing both waits and Reply drops whatever the previous run left.
    Phase = 0;
    LastSent = -1;
    OutputAck.Done();
    InputReply.Done();
    Reply.Clear();
    TSerialInterface::SimStart();
}

const TSettingsTable& TAckFramedModule::Settings() const { return ComByteSettings(); }

void TAckFramedModule::MachEsJetzt()
{
    TCate* c = GetComm();
    // A closed port was reported once at the start: nothing goes out, so
    // nothing is awaited.
    if (!Running || AnyWaiting() || !PortOpen(c))
        return;
    // Each step serves only the exchange Phase names.
    if (Phase == 0)
        OutputStep(*c);
    else
        InputStep(*c);
}

void TAckFramedModule::OutputStep(TCate& c)
{
    if (OutputAck.Pending) {
        // Only the arrival of 04 matters here, not what precedes it, so the buffer is emptied on
        // every step before it is reused.
        Reply.Clear();
        if (CollectUntil(c, Reply, 0x01, kAck)) {
            OutputAck.Done();
            Phase = 1;
        } else if (OutputAck.Expired()) {
            // Sent again in the next output exchange.
            qCWarning(Log()) << Name.c_str() << "outputs not acknowledged within" << kModuleAnswerMs << "ms";
            OutputAck.Done();
            // Forgetting the sent value makes the next output turn resend even unchanged outputs.
            LastSent = -1;
            Phase = 1;
        }
        return;
    }
    const uint16_t value = OutputValue();
    // LastSent of -1 matches no uint16_t, so a value of 0 is still sent at the start of a run.
    if (int32_t(value) == LastSent) {
        Phase = 1;
        return;
    }
    // The longest frame is 9 bytes: 01 and 'C', then three bytes that may each escape to two, then
    // 04.
    uint8_t frame[16];
    const int n = OutputFrame(value, frame);
    // Leftover bytes must not be taken for this frame's acknowledgement.
    c.PurgeIn();
    if (!Send(c, frame, n)) {
        qCWarning(Log()) << Name.c_str() << "output frame not sent, tried again";
        // LastSent keeps its old value, so the next output turn sees a difference and sends again.
        Phase = 1;
        return;
    }
    // Set when the frame is sent, not when it is acknowledged; an expired acknowledgement resets
    // it above.
    LastSent = value;
    OutputAck.Start();
}

bool TAckFramedModule::ReadReply(const TFrameEscape& escape, const uint8_t* bytes, int n, int data, uint8_t* out,
                                 const char*& why)
{
    // Capacity is enough because Reply never holds more and decoding only shrinks.
    uint8_t plain[TFrameBuffer::Capacity];
    int m = 0;
    if (!escape.Decode(bytes, n, plain, m))
        return Damaged(why, "broken escape");
    if (m < 1 || plain[0] != 0x01)
        return Damaged(why, "foreign start");
    // Example with data 1: 01 xx is accepted without a check byte, 01 xx cc only when cc equals 01
    // xor xx, and anything of another length is refused.
    if (m != data + 1 && m != data + 2)
        return Damaged(why, m < data + 1 ? "short" : "overlong");
    uint8_t check = 0;
    // The check covers the 01 start byte and the data bytes, not the module's command letter.
    for (int i = 0; i <= data; ++i)
        check ^= plain[i];
    if (m == data + 2 && plain[data + 1] != check)
        return Damaged(why, "wrong check byte");
    std::copy(plain + 1, plain + 1 + data, out);
    return true;
}

void TAckFramedModule::InputStep(TCate& c)
{
    if (!InputReply.Pending) {
        uint8_t frame[8];
        const int n = InputRequest(frame);
        // A late answer to a lost request is no answer to this one.
        c.PurgeIn();
        Reply.Clear();
        if (!Send(c, frame, n)) {
            qCWarning(Log()) << Name.c_str() << "input request not sent, tried again";
            // The outputs get their turn before the request is tried again.
            Phase = 0;
            return;
        }
        InputReply.Start();
        return;
    }
    if (CollectUntil(c, Reply, 0x01, kAck)) {
        // Pre-set because an overlong buffer skips TakeReply, which would otherwise set the
        // reason.
        const char* why = "overlong";
        if (Reply.Overlong || !TakeReply(Reply.Bytes, Reply.Count, why))
            qCWarning(Log()) << Name.c_str() << "input reply dropped:" << why;
    } else if (InputReply.Expired()) {
        qCWarning(Log()) << Name.c_str() << "no input reply within" << kModuleAnswerMs << "ms";
    } else {
        // Neither ended nor expired: the collected bytes and the phase stay for the next step.
        return;
    }
    // A taken, dropped or missing reply each ends the exchange; a dropped reply leaves the input
    // pins as they were.
    Reply.Clear();
    InputReply.Done();
    Phase = 0;
}

// ---- PC-IO 16 ----

TELVInterface::TELVInterface()
{
    Name = "ELV PC-IO Interface";
    auto out = std::make_unique<TELVInterfaceDOutPort>();
    auto in = std::make_unique<TELVInterfaceDInPort>();
    out->Name = kDigitalOutputs.Text();
    in->Name = kDigitalInputs.Text();
    out->FreePins();
    in->FreePins();
    const std::string o = HwTranslate("Ausgang"), i = HwTranslate("Eingang");
    for (const char* bank : {"A", "B"})
        for (int n = 0; n < 8; ++n) {
            // Bank A bits map to connector pins 2 to 9 and bank B to 15 to 22, e.g. B3 is Pin 18.
            const std::string pin = std::to_string(n + (bank[0] == 'A' ? 2 : 15));
            out->AddPin(o + " " + bank + std::to_string(n) + " - Pin " + pin, std::string("O") + bank + std::to_string(n),
                        0, 5, false);
            in->AddPin(i + " " + bank + std::to_string(n) + " - Pin " + pin, std::string("I") + bank + std::to_string(n),
                       0, 5, false);
        }
    out->SetInputPort(false);
    in->SetInputPort(true);
    // Outputs must be Ports[0] and inputs Ports[1]; OutputValue and TakeReply index them that way.
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    Legacy = true;
    BuildPinList();
    OutputPinCount = 16;
    CopyAddressToPorts();
}

void TELVInterface::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__38400, TStopBits::_2, false, TParity::Odd);
}

void TELVInterface::SimStart()
{
    TAckFramedModule::SimStart();
    TCate* c = GetComm();
    if (!PortOpen(c))
        return;
    // The reset frame's acknowledgement is awaited in OutputStep, which then moves to the input
    // turn. The output frame therefore goes out at the following Phase 0, sent because LastSent is
    // -1.
    static const uint8_t reset[] = {0x01, 'S', 'R', kAck};
    c->PurgeIn();
    if (Send(*c, reset, int(sizeof reset)))
        OutputAck.Start();
}

int TELVInterface::OutputFrame(uint16_t value, uint8_t* out) const
{
    // The low byte goes first in the frame.
    const auto lo = uint8_t(value & 0xFF), hi = uint8_t(value >> 8);
    int n = 0;
    out[n++] = 0x01;
    out[n++] = 'C';
    n = kPcIoEscape.Put(lo, out, n);
    n = kPcIoEscape.Put(hi, out, n);
    // The check is taken over the unescaped bytes and is then escaped itself. Example: value
    // 0x0102 gives lo 02, hi 01 and check 01^43^02^01 = 41, so the frame is 01 43 02 10 81 41 04.
    n = kPcIoEscape.Put(uint8_t(0x01 ^ 'C' ^ lo ^ hi), out, n);
    out[n++] = kAck;
    return n;
}

int TELVInterface::InputRequest(uint8_t* out) const
{
    static const uint8_t request[] = {0x01, 'F', 'G', kAck};
    std::copy(std::begin(request), std::end(request), out);
    return int(sizeof request);
}

bool TELVInterface::TakeReply(const uint8_t* bytes, int n, const char*& why)
{
    // The low and the high byte of the inputs.
    uint8_t d[2];
    if (!ReadReply(kPcIoEscape, bytes, n, 2, d, why))
        return false;
    // d[0] is the low byte and d[1] the high byte of the 16 input bits.
    Ports[1]->SetBits16(uint16_t(d[1] << 8 | d[0]));
    return true;
}

uint16_t TELVInterface::OutputValue() { return Ports[0]->GetBits16(); }

const QLoggingCategory& TELVInterface::Log() const { return lcPcIo(); }

// ---- CSI 7002 ----

TCSI7002::TCSI7002()
{
    Name = "ELV-CSI 7002";
    auto out = std::make_unique<TCSI7002DOutPort>();
    auto in = std::make_unique<TCSI7002DInPort>();
    const std::string r = HwTranslate("Relais"), i = HwTranslate("Eingang");
    out->Name = r + " 1-8";
    in->Name = i + " 1-8";
    out->FreePins();
    in->FreePins();
    for (int n = 1; n <= 8; ++n) {
        out->AddPin(r + " " + std::to_string(n), "R" + std::to_string(n), 0, 5, false);
        in->AddPin(i + " " + std::to_string(n), "IN" + std::to_string(n), 0, 5, false);
    }
    out->SetInputPort(false);
    in->SetInputPort(true);
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    Legacy = false;
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

void TCSI7002::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__38400, TStopBits::_2, false, TParity::Odd);
}

int TCSI7002::OutputFrame(uint16_t value, uint8_t* out) const
{
    // Only the low 8 bits are sent, one per relay.
    const auto b = uint8_t(value & 0xFF);
    int n = 0;
    out[n++] = 0x01;
    out[n++] = 'A';
    n = kCsiEscape.Put(b, out, n);
    n = kCsiEscape.Put(uint8_t(0x01 ^ 'A' ^ b), out, n);
    out[n++] = kAck;
    return n;
}

int TCSI7002::InputRequest(uint8_t* out) const
{
    static const uint8_t request[] = {0x01, 'D', 'E', kAck};
    std::copy(std::begin(request), std::end(request), out);
    return int(sizeof request);
}

bool TCSI7002::TakeReply(const uint8_t* bytes, int n, const char*& why)
{
    uint8_t inputs;
    if (!ReadReply(kCsiEscape, bytes, n, 1, &inputs, why))
        return false;
    Ports[1]->SetBits16(inputs);
    return true;
}

// Masking makes the LastSent comparison ignore any bits beyond the 8 relays.
uint16_t TCSI7002::OutputValue() { return uint16_t(Ports[0]->GetBits16() & 0xFF); }

const QLoggingCategory& TCSI7002::Log() const { return lcCsi7002(); }

// ---- IO88 ----

TIO88::TIO88()
{
    Name = "ELV-IO88";
    auto out = std::make_unique<TIO88DOutPort>();
    auto in = std::make_unique<TIO88DInPort>();
    out->Name = kDigitalOutputs.Text();
    in->Name = kDigitalInputs.Text();
    out->FreePins();
    in->FreePins();
    const std::string o = HwTranslate("Ausgang"), i = HwTranslate("Eingang");
    for (int n = 0; n < 8; ++n) {
        out->AddPin(o + " " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
        in->AddPin(i + " " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
    }
    out->SetInputPort(false);
    in->SetInputPort(true);
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    Legacy = true;
    BuildPinList();
    OutputPinCount = 8;
    CopyAddressToPorts();
}

void TIO88::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::___9600, TStopBits::_1, true, TParity::Even);
}

const TSettingsTable& TIO88::Settings() const { return ComByteSettings(); }

void TIO88::SimStart()
{
    // Inputs first, then the outputs, sent whatever was sent before.
    OutputsNext = false;
    LastSent = -1;
    InputReply.Done();
    Reply.Clear();
    framed_ = false;
    TSerialInterface::SimStart();
}

int TIO88::OutputFrame(uint8_t value, uint8_t* out)
{
    int n = 0;
    // No check byte and no acknowledgement; 03 ends the frame.
    out[n++] = 0x02;
    out[n++] = 'o';
    n = kIo88Escape.Put(value, out, n);
    out[n++] = 0x03;
    return n;
}

bool TIO88::ParseReply(const uint8_t* bytes, int n, uint8_t& value, const char*& why)
{
    // Start byte and 'I' are checked raw, before decoding, since neither is ever escaped.
    if (n < 2 || bytes[0] != 0x02 || bytes[1] != 'I')
        return Damaged(why, n < 2 ? "short" : "foreign start");
    uint8_t plain[TFrameBuffer::Capacity];
    int m = 0;
    if (!kIo88Escape.Decode(bytes + 2, n - 2, plain, m))
        return Damaged(why, "broken escape");
    // Exactly one byte must remain after decoding, e.g. 02 49 05 12 yields 02.
    if (m != 1)
        return Damaged(why, m < 1 ? "short" : "overlong");
    value = plain[0];
    return true;
}

void TIO88::MachEsJetzt()
{
    TCate* c = GetComm();
    if (!Running || AnyWaiting() || !PortOpen(c))
        return;
    // While a reply is awaited, no frame goes out.
    if (InputReply.Pending) {
        if (CollectUntil(*c, Reply, 0x02, 0x03)) {
            uint8_t value = 0;
            const char* why = "overlong";
            if (!Reply.Overlong && ParseReply(Reply.Bytes, Reply.Count, value, why))
                Ports[1]->SetBits16(value);
            else
                qCWarning(lcIo88) << Name.c_str() << "input reply dropped:" << why;
        } else if (InputReply.Expired()) {
            qCWarning(lcIo88) << Name.c_str() << "no input reply within" << kModuleAnswerMs << "ms";
        } else {
            return;
        }
        Reply.Clear();
        InputReply.Done();
        OutputsNext = true;
        return;
    }
    // The unsigned subtraction stays correct when the tick count wraps.
    const uint32_t now = GetClock().TickCountMs();
    if (framed_ && now - lastFrame_ < kGapMs)
        return;
    uint8_t frame[8];
    if (OutputsNext) {
        // Cleared before the comparison: unchanged outputs give up this turn, and since lastFrame_
        // is not touched, the request may go out on the next step.
        OutputsNext = false;
        const auto value = uint8_t(Ports[0]->GetBits16() & 0xFF);
        if (int32_t(value) == LastSent)
            return;
        const int n = OutputFrame(value, frame);
        if (!Send(*c, frame, n)) {
            qCWarning(lcIo88) << Name.c_str() << "output frame not sent, tried again";
            // OutputsNext is already false and LastSent unchanged, so the request goes next and
            // the outputs are retried after it.
            return;
        }
        LastSent = value;
    } else {
        static const uint8_t request[] = {0x02, 'I', 0x03};
        c->PurgeIn();
        Reply.Clear();
        if (!Send(*c, request, int(sizeof request))) {
            qCWarning(lcIo88) << Name.c_str() << "input request not sent, tried again";
            // A failed request hands the turn to the outputs.
            OutputsNext = true;
            return;
        }
        InputReply.Start();
    }
    // The gap counts from the last frame sent, not from the last reply.
    lastFrame_ = now;
    framed_ = true;
}

} // namespace vk
