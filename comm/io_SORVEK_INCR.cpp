/*
 * Sets up the ROTAN3 counter and digital ports, codes the 5-byte requests and 21-byte answers, and
 * runs the serial form with one exchange per step. A scan turns falling edges on the counters'
 * reset and load pins into pending commands. ChooseRotan3Command then picks one of them, a changed
 * port D setting or a poll, and ApplyRotan3Answer puts the answer onto the read ports and
 * counters. Pending edges and the settings last sent are kept in the interface between steps, and
 * SimStart resets them.
 */
#include "comm/io_SORVEK_INCR.h"

#include "comm/CommTexts.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstring>

namespace vk {

// ---- ports ---------------------------------------------------------------------------

void TSORVEK_IncrCounterPort::InitCounter(int k)
{
    FreePins();
    // For example, k = 5 gives "Z2" with the pins "|LD2" and "|RST2". Other code relies on the pin
    // order: 0 read, 1 write, 2 load (kLoadPin), 3 reset (kResetPin).
    Number = k < 1 ? 1 : (k > 6 ? 6 : k);
    const std::string P = Number <= 3 ? "CN" : "Z";
    const std::string n = std::to_string(Number <= 3 ? Number : Number - 3);
    Name = "Counter " + P + n;
    AddPin("Count " + P + n + " (read)", P + n, 0, 5, false)->IsOutput = 0;
    AddPin("Count " + P + n + " (write)", P + n, 0, 5, false)->IsOutput = 1;
    AddPin("Load " + P + n, "|LD" + n, 0, 5, false)->IsOutput = 1;
    AddPin("Reset " + P + n, "|RST" + n, 0, 5, false)->IsOutput = 1;
}

void TSORVEK_IncrDigitalPort::InitPort(char code)
{
    TSORVEK_MultiDigitalPort::InitPort(code);
    // ChooseRotan3Command reads the frequency from pin 6, and only when the port has more than six
    // pins.
    if (code == 'J') {
        TPin* f = AddPin("FREQ D6", "FREQ", 0, 255, false);
        f->IsOutput = 1;
        f->DirectionSelectable = 0;
    }
}

// ---- codec ---------------------------------------------------------------------------

TSORVEK_IncrCounterPort& Rotan3Counter(TIOInterface& itf, int k)
{
    return static_cast<TSORVEK_IncrCounterPort&>(*itf.Ports[size_t(kRotanCounters + k - 1)]);
}

namespace {

constexpr int kLoadPin = 2;
constexpr int kResetPin = 3;

// Edge i of the pending list: 0..5 reset of counter i+1, 6..11 load of counter i-5.
bool& LastLevel(TIOInterface& itf, int i)
{
    // i = 1 and i = 7 both name counter 2, for its reset and its load.
    TSORVEK_IncrCounterPort& c = Rotan3Counter(itf, i % 6 + 1);
    return i < 6 ? c.LastReset : c.LastLoad;
}

bool Level(TIOInterface& itf, int i)
{
    TSORVEK_IncrCounterPort& c = Rotan3Counter(itf, i % 6 + 1);
    return c.Pins[size_t(i < 6 ? kResetPin : kLoadPin)]->IsHigh();
}

// Pascal's Round: to the nearest integer, ties to even, kept in 32 bits.
int32_t Round32(Extended v)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN fails the negated compare and
    // gives INT32_MIN, and 1e10 saturates to INT32_MAX.
    const Extended r = std::nearbyint(v);
    if (!(r > -2147483648.0L))
        return INT32_MIN;
    if (r > 2147483647.0L)
        return INT32_MAX;
    return int32_t(r);
}

void PutRequest(uint8_t req[kRotan3RequestSize], uint8_t command, int32_t value)
{
    // 0x01020304 goes out as 04 03 02 01 after the command, and -1 as four FF bytes.
    const uint32_t v = uint32_t(value);
    req[0] = command;
    for (int i = 0; i < 4; ++i)
        req[1 + i] = uint8_t(v >> (8 * i));
}

int32_t Le32(const uint8_t* p)
{
    // FF FF FF FF gives -1; for two bytes, 00 80 gives -32768.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int16_t Le16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

} // namespace

void ScanRotan3EdgesFirst(TIOInterface& itf, TRotan3Pending& pending)
{
    for (int i = 0; i < 12; ++i) {
        // A pending edge, even one left from an earlier step, stops the scan before any level is
        // recorded. A rising change only updates the level and a falling one adds an edge, so each
        // call adds at most one edge, with resets checked before loads.
        for (bool e : pending.Edge)
            if (e)
                return; // a command is chosen: later changes wait
        const bool level = Level(itf, i);
        bool& last = LastLevel(itf, i);
        if (level == last)
            continue;
        last = level;
        if (!level)
            pending.Edge[i] = true;
    }
}

void ScanRotan3EdgesAll(TIOInterface& itf, TRotan3Pending& pending)
{
    for (int i = 0; i < 12; ++i) {
        const bool level = Level(itf, i);
        bool& last = LastLevel(itf, i);
        if (last && !level)
            pending.Edge[i] = true;
        last = level;
    }
}

void ChooseRotan3Command(TIOInterface& itf, TRotan3Pending& pending, TRotan3Sent& sent,
                         uint8_t req[kRotan3RequestSize])
{
    // The lowest index wins. Index 2 sends "C" with 0, and index 8 sends "I" with counter 3's
    // rounded write pin. The edge is cleared before the request is built, so a lost request is not
    // repeated.
    for (int i = 0; i < 12; ++i) {
        if (!pending.Edge[i])
            continue;
        pending.Edge[i] = false;
        if (i < 6)
            PutRequest(req, uint8_t('A' + i), 0);
        else
            PutRequest(req, uint8_t('G' + i - 6), Round32(Rotan3Counter(itf, i - 5).Pins[1]->GetValue()));
        return;
    }
    auto& dir = static_cast<TSORVEK_MultiDigitalPort&>(*itf.Ports[kRotanDirD]);
    auto& out = static_cast<TSORVEK_MultiDigitalPort&>(*itf.Ports[kRotanWriteD]);
    // This is the complement of the direction port's wire bits, so 0x0F gives 0xF0. Z goes first,
    // then Y, then X, one per call.
    const uint8_t direction = uint8_t(~dir.WireBits());
    if (direction != sent.Direction) {
        sent.Direction = direction;
        PutRequest(req, 'Z', direction);
        return;
    }
    const uint8_t output = out.WireBits();
    if (output != sent.Output) {
        sent.Output = output;
        PutRequest(req, 'Y', output);
        return;
    }
    // The low byte of the rounded value is kept: 127.5 gives 128, and 300 gives 44.
    const uint8_t frequency = out.PinCount() > 6 ? uint8_t(Round32(out.Pins[6]->GetValue()) & 0xFF) : 0;
    if (frequency != sent.Frequency) {
        sent.Frequency = frequency;
        PutRequest(req, 'X', frequency);
        return;
    }
    // This is the poll, which MachEsJetzt holds back until the request delay allows it.
    PutRequest(req, 0, 0);
}

void ApplyRotan3Answer(TIOInterface& itf, const uint8_t* a)
{
    // Bytes 0..2 go to the read ports B, C and D, bytes 3..14 to CN1..CN3 and bytes 15..20 to
    // Z1..Z3, so Z2 is bytes 17 and 18.
    for (int i = 0; i < 3; ++i)
        static_cast<TSORVEK_MultiDigitalPort&>(*itf.Ports[size_t(kRotanRead + i)]).SetWireBits(a[i]);
    for (int k = 1; k <= 3; ++k)
        Rotan3Counter(itf, k).Pins[0]->SetValue(Extended(Le32(a + 3 + 4 * (k - 1))));
    for (int k = 4; k <= 6; ++k)
        Rotan3Counter(itf, k).Pins[0]->SetValue(Extended(Le16(a + 15 + 2 * (k - 4))));
}

// ---- the serial form -------------------------------------------------------------------

TSORVEK_Incr::TSORVEK_Incr()
{
    Name = "µKelt / ROTAN3";
    AddRotan3Ports<TSORVEK_IncrCounterPort, TSORVEK_IncrDigitalPort>(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_Incr::SimStart()
{
    TDorvanSerialInterface::SimStart();
    // The flip makes a port D direction or output that equals the last one sent compare unequal,
    // so it goes out again. The frequency is not flipped.
    pending_.Clear();
    sent_.Invert();
}

void TSORVEK_Incr::MachEsJetzt()
{
    if (!StepReady())
        return;
    TCate* c = GetComm();
    const uint32_t now = GetClock().TickCountMs();
    if (!awaiting_) {
        ScanRotan3EdgesFirst(*this, pending_);
        uint8_t req[kRotan3RequestSize];
        ChooseRotan3Command(*this, pending_, sent_, req);
        if (req[0] == 0) {
            // Only polls wait for the request delay; commands go at once.
            if (!RequestDue(now))
                return;
        }
        // Stale bytes are dropped so that the answer read later starts at this request's reply.
        c->PurgeIn();
        c->Write(req, kRotan3RequestSize);
        awaiting_ = true;
        sentAt_ = now;
        return;
    }
    // A short read drops the bytes without applying them; either way the next step may send again.
    if (c->InQueCount() >= kRotan3AnswerSize) {
        uint8_t a[kRotan3AnswerSize];
        if (c->Read(a, kRotan3AnswerSize) == kRotan3AnswerSize)
            ApplyRotan3Answer(*this, a);
        awaiting_ = false;
    } else if (now < sentAt_) {
        sentAt_ = now; // the tick count wrapped
    } else if (now - sentAt_ > kAnswerTimeoutMs) {
        awaiting_ = false;
    }
}

const TSettingsTable& TSORVEK_Incr::Settings() const
{
    static const TSettingsTable table{
        {SerialComRow(),
         {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
         ModuleRequestDelayRow(Field(&TSORVEK_Incr::RequestDelay), 0)},
        {{"COM", TStreamForm::Byte}, {"RequestDelay"}}};
    return table;
}

} // namespace vk
