/*
 * Builds the frequency module's nine ports, encodes and decodes its exchanges, and runs the serial
 * form. AddFreqPorts lays the ports out in the order of the kFreq indices, and the codec reaches
 * every pin by port and pin index. So adding, removing or reordering pins in a port constructor
 * shifts what each request byte and answer field means. On each poll, BuildFreqRequest packs
 * output pins, generator settings and wiring options into ten bytes, and ShowFreqFeedback works
 * out the feedback from those same bytes. ApplyFreqAnswer spreads an answer over the counter,
 * converter and read pins, and TSorvekFreq does one send or read step per MachEsJetzt call.
 */
#include "comm/io_sorvek_FreqCounter.h"

#include "comm/CommTexts.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <cmath>

namespace vk {

// ---- ports ---------------------------------------------------------------------------

namespace {

// Adds an input pin ranging 0 to max, with 5 as the default ceiling.
TPin* In(TIOPort& p, const char* name, const char* shortName, Extended max = 5)
{
    TPin* pin = p.AddPin(name, shortName, 0, max, false);
    pin->IsOutput = 0;
    return pin;
}

TPin* Out(TIOPort& p, const char* name, const char* shortName, Extended max = 5)
{
    TPin* pin = p.AddPin(name, shortName, 0, max, false);
    pin->IsOutput = 1;
    return pin;
}

} // namespace

// Pin order is fixed: BuildFreqRequest reads Gate select as pin 4 and Counter Reset as pin 5, and
// ApplyFreqAnswer writes F, T, TE and CNT as pins 0 to 3.
TCounterPort::TCounterPort()
{
    Name = CommTranslate("Zähler");
    In(*this, "Frequency value [Hz]", "F");
    In(*this, "Period [s]", "T");
    In(*this, "Time ellapsed [s]", "TE");
    In(*this, "Counter value", "CNT");
    Out(*this, "Gate select", "GT");
    Out(*this, "Counter Reset", "|RES");
}

// Changes only the ceiling of pins the base port created; ApplyFreqAnswer overwrites it with
// VRef/1000 on every answer.
TADPort::TADPort()
{
    for (auto& p : Pins)
        p->Max = 1.1L;
}

// The first five outputs fill bits 3 to 7 of request byte 0; the sixth, D7, becomes bit 7 of byte
// 8.
TDOPort::TDOPort()
{
    Name = "Digital OUT";
    for (const char* line : {"B2", "B3", "B5", "D3", "D6", "D7"}) {
        const std::string n = std::string("DOUT ") + line;
        Out(*this, n.c_str(), line);
    }
}

// Pins 0 to 3 are the settings sent in the request; pins 4 and 5 are computed feedback that
// ShowFreqFeedback writes.
TGEN1Port::TGEN1Port()
{
    Name = "Generator 1 @D6";
    Out(*this, "Clock Source select", "SC1", 7);
    Out(*this, "Mode select", "MD1", 3);
    Out(*this, "Compare value", "CP1", 255);
    Out(*this, "Ext. clock enable", "EC1", 255);
    In(*this, "Frequency {Hz]", "F1", 255);
    In(*this, "Pulse width [%]", "PW1", 255);
}

// Pins 0 to 4 are sent (TH2 and TL2 as 16-bit words); pins 5 to 7 are feedback in seconds and
// percent.
TGEN2Port::TGEN2Port()
{
    Name = "Generator 2 @D3 Pulse";
    Out(*this, "Timebase select", "TB2", 3);
    Out(*this, "Time High", "TH2", 65535);
    Out(*this, "Time Low", "TL2", 65535);
    Out(*this, "Cont./Single shot", "CT2");
    Out(*this, "Trigger/ Sync", "|TG2");
    In(*this, "Time high [s]", "TH2", 255);
    In(*this, "Time low [s]", "TL2", 255);
    In(*this, "Pulse width [%]", "PW2", 255);
}

TGEN3Port::TGEN3Port()
{
    Name = "Generator 3 @B3) 72KHz PWM";
    Out(*this, "Compare value", "CP3", 255);
    In(*this, "Pulse width [%]", "PW3", 255);
}

// The push order must match kFreqCounter through kFreqGen3, since every index in the codec depends
// on it.
void AddFreqPorts(TIOInterface& itf)
{
    itf.Ports.push_back(std::make_unique<TCounterPort>());
    itf.Ports.push_back(std::make_unique<TADPort>());
    for (char code : {'B', 'C', 'D'}) {
        auto p = std::make_unique<TSORVEK_DigitalPort>();
        p->InitPort(code);
        itf.Ports.push_back(std::move(p));
    }
    itf.Ports.push_back(std::make_unique<TDOPort>());
    itf.Ports.push_back(std::make_unique<TGEN1Port>());
    itf.Ports.push_back(std::make_unique<TGEN2Port>());
    itf.Ports.push_back(std::make_unique<TGEN3Port>());
}

// ---- codec ---------------------------------------------------------------------------

namespace {

TPin& PinOf(TIOInterface& itf, int port, int pin) { return *itf.Ports[size_t(port)]->Pins[size_t(pin)]; }

// Pascal's Round (ties to even), kept in 32 bits.
int32_t Rounded(Extended v)
{
    const Extended r = std::nearbyint(v);
    // A NaN fails this comparison too, so it comes out as INT32_MIN, as do values at or below it.
    if (!(r > -2147483648.0L))
        return INT32_MIN;
    if (r > 2147483647.0L)
        return INT32_MAX;
    return int32_t(r);
}

// The pin fell since the last request; its level is remembered either way.
bool Fell(TPin& p)
{
    // Example: high at one request and low at the next gives true once; at the request after that,
    // low to low gives false.
    const bool level = p.IsHigh();
    const bool fell = p.LastState && !level;
    p.LastState = level;
    return fell;
}

TADPort& AdcOf(TIOInterface& itf) { return static_cast<TADPort&>(*itf.Ports[kFreqAdc]); }

// Each code is the 18.432 MHz clock divided by 1, 8, 64, 256 or 1024. Codes 0, 6 and 7 give 0,
// which makes generator 1's frequency show 0.
double ClockOfSource(int code)
{
    switch (code) {
    case 1: return 18432000;
    case 2: return 2304000;
    case 3: return 288000;
    case 4: return 72000;
    case 5: return 18000;
    default: return 0;
    }
}

// Little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

void BuildFreqRequest(TIOInterface& itf, const TFreqOptions& o, bool prohibitWrite, uint8_t req[kFreqRequestSize])
{
    TIOPort& dout = *itf.Ports[kFreqOut];
    uint8_t b0 = 0;
    // Only the first five output pins go here; pin 5 is handled with byte 8.
    for (int i = 0; i < 5; ++i)
        if (dout.Pins[size_t(i)]->IsHigh())
            b0 |= uint8_t(1u << (3 + i));
    // The gate index shares the byte with the outputs: kept to its three bits.
    b0 = uint8_t(b0 + (Rounded(PinOf(itf, kFreqCounter, 4).GetValue()) & 7));
    req[0] = b0;
    req[1] = uint8_t(Rounded(PinOf(itf, kFreqGen1, 2).GetValue()) & 0xFF);
    req[2] = uint8_t(Rounded(PinOf(itf, kFreqGen3, 0).GetValue()) & 0xFF);
    // Byte 3 packs the clock source in bits 0 to 2, the reset edge in bit 3, the mode in bits 4
    // and 5, and generator 2's timebase in bits 6 and 7.
    uint8_t b3 = uint8_t(Rounded(PinOf(itf, kFreqGen1, 0).GetValue()) & 7);
    if (Fell(PinOf(itf, kFreqCounter, 5)))
        b3 |= 0x08;
    b3 |= uint8_t((Rounded(PinOf(itf, kFreqGen1, 1).GetValue()) & 3) << 4);
    b3 |= uint8_t((Rounded(PinOf(itf, kFreqGen2, 0).GetValue()) & 3) << 6);
    req[3] = b3;
    // Values outside 0 to 65535 wrap when cast to 16 bits.
    const uint16_t th = uint16_t(Rounded(PinOf(itf, kFreqGen2, 1).GetValue()));
    const uint16_t tl = uint16_t(Rounded(PinOf(itf, kFreqGen2, 2).GetValue()));
    req[4] = uint8_t(th);
    req[5] = uint8_t(th >> 8);
    req[6] = uint8_t(tl);
    req[7] = uint8_t(tl >> 8);
    uint8_t b8 = 0;
    if (o.ResetInput)
        b8 |= 0x01;
    if (o.SyncInput)
        b8 |= 0x02;
    if (o.EnableInput)
        b8 |= 0x04;
    if (PinOf(itf, kFreqGen2, 3).IsHigh())
        b8 |= 0x08;
    if (Fell(PinOf(itf, kFreqGen2, 4)))
        b8 |= 0x10;
    // Inverted: bit 0x20 is set when Ext. clock enable is low.
    if (!PinOf(itf, kFreqGen1, 3).IsHigh())
        b8 |= 0x20;
    if (o.ClockOutput)
        b8 |= 0x40;
    if (dout.Pins[5]->IsHigh())
        b8 |= 0x80;
    req[8] = b8;
    // Bit 7 of the last byte is set when prohibitWrite is true.
    req[9] = uint8_t(Breno18ReferenceCode(AdcOf(itf).RefSource) + (prohibitWrite ? 0x80 : 0));
}

double Gen1Frequency(double clock, int mode, int compare)
{
    // A compare value of 255 gives 0 in every mode. Example: clock 18432000, mode 2, compare 99
    // gives 18432000/2/100, which is 92160 Hz.
    if (compare == 255)
        return 0;
    switch (mode & 3) {
    case 0: return clock / 512;
    case 1: return clock / 2 / 255;
    case 2: return clock / 2 / (compare + 1);
    default: return clock / 256;
    }
}

void ShowFreqFeedback(TIOInterface& itf, const uint8_t req[kFreqRequestSize])
{
    const int sc1 = req[3] & 7;
    const int md1 = (req[3] >> 4) & 3;
    const int cp1 = req[1];
    PinOf(itf, kFreqGen1, 4).SetValue(Gen1Frequency(ClockOfSource(sc1), md1, cp1));
    // Modes 0 and 2 always report 50 %. Other modes report the compare value as a share of 255:
    // 128 gives 50.2, which rounds to 50.
    PinOf(itf, kFreqGen1, 5).SetValue(md1 == 0 || md1 == 2 ? 50 : Rounded(cp1 / 255.0L * 100));

    static const double kBase[4] = {0.000125, 0.0005, 0.005, 0.5};
    const double base = kBase[(req[3] >> 6) & 3];
    const unsigned th = unsigned(req[4] | req[5] << 8);
    const unsigned tl = unsigned(req[6] | req[7] << 8);
    // If either time is zero, all three generator 2 pins are cleared. Example: th = tl = 400 on
    // the 0.000125 s base gives 0.05 s each and 50 %.
    if (th != 0 && tl != 0) {
        PinOf(itf, kFreqGen2, 5).SetValue(th * base);
        PinOf(itf, kFreqGen2, 6).SetValue(tl * base);
        PinOf(itf, kFreqGen2, 7).SetValue(Rounded(Extended(th) / (th + tl) * 100));
    } else {
        PinOf(itf, kFreqGen2, 5).SetValue(0);
        PinOf(itf, kFreqGen2, 6).SetValue(0);
        PinOf(itf, kFreqGen2, 7).SetValue(0);
    }
    PinOf(itf, kFreqGen3, 1).SetValue(Rounded(req[2] / 255.0L * 100));
}

int FrequencyDigits(int gate, double x)
{
    static const double kLimits[8] = {0.1, 1, 10, 100, 1000, 1e4, 1e5, 1e6};
    // col is the index of the first limit above x, or 8 when x is at least 1e6. Example: x = 250
    // gives col 4.
    int col = 8;
    for (int i = 0; i < 8; ++i)
        if (x < kLimits[i]) {
            col = i;
            break;
        }
    struct Row {
        int gate[2];
        int digits[9];
    };
    static const Row kRows[] = {
        {{0, 0}, {7, 0, 0, 0, 0, 0, 0, 0, 0}},     {{3, 7}, {7, 5, 4, 3, 2, 2, 3, 3, 3}},
        {{15, 15}, {7, 5, 4, 3, 2, 2, 3, 4, 4}},   {{31, 31}, {7, 5, 4, 3, 2, 2, 4, 4, 4}},
        {{63, 63}, {7, 5, 4, 3, 3, 3, 4, 5, 4}},   {{127, 127}, {7, 5, 4, 3, 3, 3, 4, 5, 5}},
        {{255, 255}, {7, 5, 4, 3, 3, 4, 5, 6, 7}},
    };
    // Gates 3 and 7 share a row. A gate matching no row gives 7, and so does gate 0, whatever x
    // is. Example: gate 15 with col 4 gives 2 digits.
    for (const Row& r : kRows)
        if (gate == r.gate[0] || gate == r.gate[1])
            return r.digits[col];
    return 7;
}

void ApplyFreqAnswer(TIOInterface& itf, const uint8_t* a)
{
    // Answer layout: three tick stamps at bytes 0, 4 and 8, the count at 12, ports B to D at 16 to
    // 18, the gate code at 19, and six converter words from 20 on.
    const uint32_t t0 = U32(a), t1 = U32(a + 4), t2 = U32(a + 8);
    const uint32_t cnt = U32(a + 12);
    const int g = a[19];
    const bool counting = g == 0;
    // A gate code of 0 means counting: the frequency starts at 0 and the CNT pin gets the raw
    // count. Otherwise the count is divided by g/100, so cnt 5000 with g 50 gives 10000.
    double f = counting ? 0 : cnt / (g / 100.0);
    const double te = (double(t2) - double(t1)) * kFreqTickSeconds;
    const double p = (double(t1) - double(t0)) * kFreqTickSeconds;
    // A positive period between t0 and t1 replaces the gated frequency with 1/p. One tick is
    // 256/18432000 s.
    if (p > 0)
        f = 1 / p;
    const int digits = FrequencyDigits(g, f);
    // The frequency shows 0 once te exceeds ten periods; with p at 0, any positive te triggers
    // this too.
    PinOf(itf, kFreqCounter, 0).SetValue(te > 10 * p ? 0 : (digits ? RoundSignificant(digits, f) : f));
    PinOf(itf, kFreqCounter, 3).SetValue(counting ? Extended(cnt) : 0);
    // When f is 0, only the period is cleared; TE keeps its last value.
    if (f != 0) {
        PinOf(itf, kFreqCounter, 1).SetValue(1 / Extended(f));
        PinOf(itf, kFreqCounter, 2).SetValue(te);
    } else {
        PinOf(itf, kFreqCounter, 1).SetValue(0);
    }
    TADPort& adc = AdcOf(itf);
    const Extended max = Extended(adc.VRef) / 1000;
    for (int i = 0; i < 6 && i < adc.PinCount(); ++i) {
        TPin& pin = *adc.Pins[size_t(i)];
        pin.Max = max;
        pin.SetRaw(uint16_t(a[20 + 2 * i] | a[21 + 2 * i] << 8));
    }
    for (int i = 0; i < 3; ++i)
        static_cast<TSORVEK_MultiDigitalPort&>(*itf.Ports[size_t(kFreqRead + i)]).SetWireBits(a[16 + i]);
}

std::vector<TSettingRow> FreqRows(TFreqOptions& (*options)(TIOInterface&), TSettingAccess requestDelay,
                                  int requestDelayDefault)
{
    // Builds an accessor for one option through a pointer to member; any nonzero number stores
    // true.
    auto flag = [options](bool TFreqOptions::*member) {
        TSettingAccess a;
        a.GetNumber = [options, member](TIOInterface& i) { return int64_t(options(i).*member); };
        a.SetNumber = [options, member](TIOInterface& i, int64_t v) { options(i).*member = v != 0; };
        return a;
    };
    // The converter reference rows come first, followed by the caption, the four flags and the
    // request delay row.
    std::vector<TSettingRow> rows = AdcReferenceRows(
        [](TIOInterface& i) -> TSORVEK_MultiAInPort& { return AdcOf(i); });
    std::vector<TSettingRow> more{
        {.Kind = TSettingKind::Caption, .Id = "Config", .Label = TDriverText::Word(CommTranslate, "Konfiguration")},
        {.Kind = TSettingKind::Flag,
         .Id = "OptReset",
         .Label = "B0 = RESET input (Counter)",
         .Access = flag(&TFreqOptions::ResetInput)},
        {.Kind = TSettingKind::Flag,
         .Id = "OptEnable",
         .Label = "B4 = ENABLE input (Counter) ",
         .Access = flag(&TFreqOptions::EnableInput)},
        {.Kind = TSettingKind::Flag,
         .Id = "OptSync",
         .Label = "B1 = SYNC/TRG input (Generator 2)",
         .Access = flag(&TFreqOptions::SyncInput)},
        {.Kind = TSettingKind::Flag,
         .Id = "OptClock",
         .Label = "D7 = CLOCK output (Gate)",
         .Access = flag(&TFreqOptions::ClockOutput)},
        {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
        ModuleRequestDelayRow(std::move(requestDelay), requestDelayDefault, 90),
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// ---- the serial form -------------------------------------------------------------------

TSorvekFreq::TSorvekFreq()
{
    // The ports must exist before the address is copied to them and the pin list is built from
    // them.
    Name = "SORVEK µKelt / FREQ";
    AddFreqPorts(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSorvekFreq::SetComDefaults()
{
    TDorvanSerialInterface::SetComDefaults();
    GetComm()->SetBisteGDM(false);
}

void TSorvekFreq::MachEsJetzt()
{
    // No COM number or an unfinished step makes this a no-op; otherwise each call does exactly one
    // send or one read step.
    if (ComNumber() < 1 || !StepReady())
        return;
    if (awaiting_)
        ReadAnswer();
    else
        SendRequest();
}

void TSorvekFreq::SendRequest()
{
    const uint32_t now = GetClock().TickCountMs();
    if (!RequestDue(now))
        return;
    uint8_t req[kFreqRequestSize];
    BuildFreqRequest(*this, Options, false, req);
    TCate* c = GetComm();
    // Stale bytes are discarded so that the next answer read belongs to this request.
    c->PurgeIn();
    c->Write(req, kFreqRequestSize);
    awaiting_ = true;
    sentAt_ = stamp_ = now;
    // The feedback comes from the bytes actually sent, not from the pins, so the masking and
    // wrapping done while packing show up on the feedback pins.
    ShowFreqFeedback(*this, req);
}

void TSorvekFreq::ReadAnswer()
{
    const uint32_t now = GetClock().TickCountMs();
    // If the clock has gone back, stamp_ resets so the subtraction below cannot wrap.
    if (now < stamp_)
        stamp_ = now;
    // Checks are spaced at least kAnswerLookMs apart, because stamp_ moves to now after each look.
    if (now - stamp_ < kAnswerLookMs)
        return;
    TCate* c = GetComm();
    if (c->InQueCount() >= kFreqAnswerSize) {
        uint8_t a[kFreqAnswerSize];
        // A short read drops the answer but still ends the wait, so the next request goes out.
        if (c->Read(a, kFreqAnswerSize) == kFreqAnswerSize)
            ApplyFreqAnswer(*this, a);
        awaiting_ = false;
    } else if (now >= sentAt_ && now - sentAt_ > kAnswerTimeoutMs) {
        awaiting_ = false;
    }
    stamp_ = now;
}

const TSettingsTable& TSorvekFreq::Settings() const
{
    // Built once on the first call and shared by every instance, so each accessor reaches Options
    // through the interface passed to it rather than through a captured object.
    static const TSettingsTable table =
        TSettingsTable{{SerialComRow()}}
            .With(FreqRows([](TIOInterface& i) -> TFreqOptions& { return static_cast<TSorvekFreq&>(i).Options; },
                           Field(&TSorvekFreq::RequestDelay), 0),
                  {{"COM"}, {"OptReset"}, {"OptEnable"}, {"OptSync"}, {"OptClock"}, {"RequestDelay"}, {"Source"},
                   {"VRef"}});
    return table;
}

} // namespace vk
