/*
 * Implements the DURIX18 channel table and the frame link. TDURIX18 turns channel numbers, modes,
 * values and trigger sources into display text. It keeps names in fixed 18-byte fields, builds
 * request frames and stores answers according to the request's letter. TDurix18Link works through
 * its queue one frame at a time, in queue order. Each Step either sends the front job over the
 * serial port or UDP, or gathers that job's answer. Finish then records the result in the table
 * and reports it through OnDone.
 */
#include "comm/Durix18.h"

#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "core/NumberFormat.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"

#include <cstring>

namespace vk {

namespace {

// Allowed limits a mode to certain channels: AdcOnly to channels 7..12, and ServoOnly to channel
// 13 and above.
enum : uint8_t { All = 0, AdcOnly = 1, ServoOnly = 2 };
struct TModeRow {
    const char* De;
    const char* En;
    uint8_t Allowed;
};
// Indexed by mode code 0..22; each row holds the German text, the English text and the allowed
// channels.
const TModeRow kModes[23] = {
    {"DEAKTIVIERT", "DISABLED", All},
    {"ADC-EINGANG", "ADC INPUT", AdcOnly},
    {"DIGITAL-EINGANG (5V-LOGIK)", "DIGITAL INPUT (5V LOGIC)", All},
    {"DIGITAL-EINGANG (PULLUP)", "DIGITAL INPUT (PULLUP)", All},
    {"DIGITAL-AUSGANG (5V-LOGIK)", "DIGITAL OUTPUT (5V LOGIC)", All},
    {"PWM AUSGANG(8 BIT, 50 Hz)", "PWM OUTPUT(8 BIT, 50 Hz)", All},
    {"SERVO-AUSGANG (PWM 50Hz; 1...2ms)", "SERVO OUTPUT (PWM 50Hz; 1...2ms)", ServoOnly},
    {"BLINK-AUSGANG (T = 2n * 100ms)", "BLINK OUTPUT (T = 2n * 100ms)", All},
    {"BLINK-AUSGANG (T = 2n * 1s)", "BLINK OUTPUT (T = 2n * 1s)", All},
    {"PULS-AUSGANG (TH = n * 100ms)", "PULSE OUTPUT (TH = n * 100ms)", All},
    {"PULSE-AUSGANG (TH = (n * 1s)", "PULSE OUTPUT (TH = (n * 1s)", All},
    {"PWM RAMPE AUFWÄRTS (1x)", "PWM UP  RAMP (ONE SHOT)", All},
    {"PWM RAMPE AUFWÄRTS (DAUERND)", "PWM UP SWEEP (CONTINIOUS)", All},
    {"SERVO RAMPE AUFWÄRTS(1x)", "SERVO UP RAMP (ONE SHOT)", ServoOnly},
    {"SERVO RAMPE AUFWÄRTS (DAUERND)", "SERVO UP  SWEEP (CONTINIOUS)", ServoOnly},
    {"PWM RAMPE ABWÄRTS (1x)", "PWM DOWN RAMP (ONE SHOT)", All},
    {"PWM RAMPE ABWÄRTS (DAUERND)", "PWM DOWN SWEEP (CONTINIOUS)", All},
    {"SERVO RAMPE ABWÄRTS (1x)", "SERVO DOWN RAMP (ONE SHOT)", ServoOnly},
    {"SERVO RAMPE (DAUERND)", "SERVO DOWN SWEEP (CONTINIOUS)", ServoOnly},
    {"PWM RAMPE AUF/AB (1x)", "PWM UP/DOWN RAMP (ONE SHOT)", All},
    {"PWM RAMPE AUF/AB (DAUERND)", "PWM UP/DOWN SWEEP (CONTINIOUS)", All},
    {"SERVO RAMPE AUF/AB (1x)", "SERVO UP/DOWN RAMPS (ONE SHOT)", ServoOnly},
    {"SERVO RAMPE AUF/AB (DAUERND)", "SERVO UP/DOWN SWEEPS (CONTINIOUS)", ServoOnly},
};

std::string OneDecimal(double v)
{
    // The '.' in ToFixed's text is swapped for the locale's separator. For example, 2.5 becomes
    // "2,5" where the separator is a comma.
    std::string s = ToFixed(v, 1);
    const std::string sep = DecimalSeparator();
    if (sep != ".")
        if (size_t p = s.find('.'); p != std::string::npos)
            s.replace(p, 1, sep);
    return s;
}

std::string Trim(const std::string& s)
{
    // Only spaces are trimmed, and an all-space string gives an empty one.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

// ---- the table --------------------------------------------------------------------------

std::string TDURIX18::ChannelName(int n)
{
    // Channels 1..6 map to B0..B5, 7..12 to C0..C5, and 13..18 to D2..D7 (13 - 11 = 2). Any other
    // number gives an empty name.
    if (n >= 1 && n <= 6)
        return "B" + std::to_string(n - 1);
    if (n >= 7 && n <= 12)
        return "C" + std::to_string(n - 7);
    if (n >= 13 && n <= 18)
        return "D" + std::to_string(n - 11);
    return {};
}

std::string TDURIX18::ModeText(int n, int mode, bool full, int language)
{
    if (mode < 0 || mode > 22)
        return {};
    const TModeRow& r = kModes[mode];
    // Channel 0 skips the check so every mode can be listed. For example, mode 1 on channel 3
    // gives "-", and so does mode 6 on channel 12.
    if (n != 0 && ((r.Allowed == AdcOnly && (n < 7 || n > 12)) || (r.Allowed == ServoOnly && n < 13)))
        return "-";
    std::string s = language == 0 ? r.De : r.En;
    // "ADC INPUT" has no "(" and stays whole, while "DIGITAL INPUT (PULLUP)" is cut to "DIGITAL
    // INPUT " and trimmed.
    if (!full)
        s = Trim(s.substr(0, s.find('(')));
    return s;
}

std::string TDURIX18::ValueText(int mode, int n)
{
    switch (mode) {
    case 0: return {};
    case 1: return "MSB=" + std::to_string(n);
    case 2:
    case 3:
    case 4: return n != 0 ? "HIGH" : "LOW";
    case 5: return "VAL=" + std::to_string(n);
    case 6: return "POS=" + std::to_string(n);
    // A value of 0 shows "---". For example, with a "." separator, mode 7 with 3 gives "T=0.6 s",
    // and mode 8 with 3 gives "T=6.0 s".
    case 7: return n == 0 ? "---" : "T=" + OneDecimal(2.0 * n / 10) + " s";
    case 8: return n == 0 ? "---" : "T=" + OneDecimal(2.0 * n) + " s";
    case 9: return n == 0 ? "---" : "TH=" + OneDecimal(n / 10.0) + " s";
    case 10: return n == 0 ? "---" : "TH=" + OneDecimal(n) + " s";
    // Modes 11..22 show n + 1 seconds, so 4 gives "D=5.0 s". Codes above 22 give an empty text.
    default: return mode <= 22 ? "D=" + OneDecimal(n + 1) + " s" : std::string();
    }
}

std::string TDURIX18::TriggerText(int mode, int s, int language)
{
    // Modes 5 and 6 take an ADC channel as source, and the pulse modes and one-shot ramps take a B
    // pin. Source 0 is "Software", and 1..6 pick ADC0..ADC5 or B0..B5; for example, mode 9 with
    // source 2 in English gives "B1 falling".
    const bool adc = mode == 5 || mode == 6;
    const bool edge = mode == 9 || mode == 10 || mode == 11 || mode == 13 || mode == 15 || mode == 17 ||
                      mode == 19 || mode == 21;
    if (!adc && !edge)
        return {};
    if (s == 0)
        return "Software";
    if (s < 1 || s > 6)
        return {};
    if (adc)
        return "ADC" + std::to_string(s - 1) + " (C" + std::to_string(s - 1) + ")";
    return "B" + std::to_string(s - 1) + (language == 0 ? " fallend" : " falling");
}

std::string TDURIX18::Name(int channel) const
{
    if (channel < 1 || channel > kDurix18Channels)
        return {};
    const char* p = Names[channel - 1];
    // strnlen stops at 17 bytes, so even a field without a terminator gives at most 17.
    return std::string(p, strnlen(p, 17));
}

std::string TDURIX18::FitName(const std::string& text)
{
    if (text.size() <= 17)
        return text;
    // The field holds 17 bytes of UTF-8: cut before a character that would not fit whole.
    size_t end = 17;
    // This steps back over UTF-8 continuation bytes (10xxxxxx). For example, with a two-byte
    // character at bytes 16 and 17, byte 17 is a continuation byte, so the cut falls at 16 and the
    // result is 16 bytes.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void TDURIX18::SetName(int channel, const std::string& text)
{
    if (channel < 1 || channel > kDurix18Channels)
        return;
    char* p = Names[channel - 1];
    // Zeroing all 18 bytes first keeps byte 17 as the terminator, since FitName returns at most 17
    // bytes.
    std::memset(p, 0, 18);
    const std::string fit = FitName(text);
    std::memcpy(p, fit.data(), fit.size());
}

TDurix18Frame TDURIX18::Request(char letter, uint8_t param)
{
    TDurix18Frame f{};
    f[0] = uint8_t(letter);
    f[1] = param;
    return f;
}

TDurix18Frame TDURIX18::WriteNameFrame(int channel) const
{
    TDurix18Frame f = Request('N', uint8_t(channel));
    // For a channel outside 1..18, the frame goes out with zeros after the letter and the channel
    // byte.
    if (channel >= 1 && channel <= kDurix18Channels)
        std::memcpy(&f[2], Names[channel - 1], 18);
    return f;
}

TDurix18Frame TDURIX18::WriteTableFrame(char letter, int channel) const
{
    TDurix18Frame f = Request(letter, uint8_t(channel));
    // Any letter other than 'D' or 'S' sends the trigger table. The channel byte goes out as
    // given, followed by all 18 entries.
    const uint8_t* src = letter == 'D' ? Modes : (letter == 'S' ? Values : Triggers);
    std::memcpy(&f[2], src, kDurix18Channels);
    return f;
}

TDurix18Frame TDURIX18::WriteVrefFrame()
{
    // Codes 2 and above are stored and sent as 3. TakeAnswer maps any reply above 2 back to 2, so
    // the internal 1.1 V setting survives a round trip.
    if (VrefCode > 1)
        VrefCode = 3;
    return Request('V', VrefCode);
}

void TDURIX18::TakeAnswer(const TDurix18Frame& q, const TDurix18Frame& a)
{
    // Read letters and their write counterparts take the answer the same way, copying bytes from
    // offset 2 into the table. Any other letter, 'V' included, changes nothing.
    switch (char(q[0])) {
    case 'O':
    case 'N':
        if (q[1] >= 1 && q[1] <= kDurix18Channels) {
            std::memcpy(Names[q[1] - 1], &a[2], 18);
            Names[q[1] - 1][17] = 0; // the field is zero-terminated whatever came
        }
        break;
    case 'E':
    case 'D': std::memcpy(Modes, &a[2], kDurix18Channels); break;
    case 'T':
    case 'S': std::memcpy(Values, &a[2], kDurix18Channels); break;
    case 'G':
    case 'F': std::memcpy(Triggers, &a[2], kDurix18Channels); break;
    case 'W': VrefCode = a[1] > 2 ? 2 : a[1]; break;
    default: break;
    }
}

// ---- the link ---------------------------------------------------------------------------

void TDurix18Link::Queue(const TDurix18Frame& request, uint32_t minDelayMs)
{
    queue_.push_back({request, minDelayMs});
}

void TDurix18Link::Clear()
{
    queue_.clear();
    // A frame in progress is dropped, and OnDone is called neither for it nor for the queued
    // frames.
    active_ = false;
}

bool TDurix18Link::Step()
{
    const uint32_t now = GetClock().TickCountMs();
    if (!active_) {
        if (queue_.empty())
            return false;
        // A module named by its host name is asked once the name is looked up.
        uint32_t addr = 0;
        // Only the UDP path waits for the host name lookup, and the job stays in the queue
        // meanwhile.
        if (!Port && Client && Client->Resolve(addr) == TUdpClient::TAddress::Looking)
            return true;
        job_ = queue_.front();
        queue_.pop_front();
        got_ = 0;
        // answer_ starts zeroed, so a partial answer reaches OnDone with zeros after its received
        // bytes.
        answer_ = {};
        bool sent = false;
        if (Port) {
            try {
                // Input waiting from an earlier frame is purged before the write so it is not
                // taken as this frame's answer.
                Port->PurgeIn();
                sent = Port->IsOpen() && Port->Write(job_.Request.data(), kDurix18FrameSize) == kDurix18FrameSize;
            } catch (const std::exception&) {
                sent = false;
            }
        } else if (Client) {
            sent = SendTXDATA(*Client, job_.Request.data(), kDurix18FrameSize, kDurix18FrameSize);
        }
        if (!sent) {
            // A failed send finishes the job at once, and Step returns whether more jobs remain.
            Finish(false);
            return Busy();
        }
        active_ = true;
        sentAt_ = now;
        return true;
    }
    if (now < sentAt_)
        sentAt_ = now; // the tick count wrapped
    const uint32_t elapsed = now - sentAt_;
    // Serial bytes are gathered over several steps until the frame is full, while UDP delivers the
    // whole frame in one poll.
    if (got_ < kDurix18FrameSize) {
        if (Port) {
            const int n = Port->IsOpen() ? Port->InQueCount() : 0;
            if (n > 0)
                got_ += Port->Read(answer_.data() + got_, std::min(n, kDurix18FrameSize - got_));
        } else if (Client) {
            switch (PollAnswer(*Client, answer_.data(), kDurix18FrameSize)) {
            case TAnswerPoll::Received: got_ = kDurix18FrameSize; break;
            case TAnswerPoll::Wrong: Finish(false); return Busy();
            case TAnswerPoll::None: break;
            }
        }
    }
    // Example: on serial with MinDelayMs 100 and a 100 ms window, a complete answer is taken at
    // 100 ms after the send at the earliest, and a missing one fails at 200 ms.
    const uint32_t window = Port ? SerialReadWindowMs
                                 : uint32_t(Client && Client->ReceiveTimeout > 0 ? Client->ReceiveTimeout : 0);
    if (got_ >= kDurix18FrameSize && elapsed >= job_.MinDelayMs)
        Finish(true);
    else if (elapsed >= job_.MinDelayMs + window)
        Finish(false);
    return Busy();
}

void TDurix18Link::Finish(bool complete)
{
    active_ = false;
    if (Table) {
        // NoResponse reflects only the last finished frame.
        Table->NoResponse = complete ? 0 : 1;
        if (complete)
            Table->TakeAnswer(job_.Request, answer_);
        if (char(job_.Request[0]) == 'Y')
            Table->NoResponse = 0; // storing is confirmed whatever came
    }
    if (OnDone)
        OnDone(job_.Request, answer_, complete);
}

void QueueReadAllNames(TDurix18Link& link)
{
    // Queues 18 'O' requests for channels 1..18, each with the default 100 ms delay.
    for (int n = 1; n <= kDurix18Channels; ++n)
        link.Queue(TDURIX18::Request('O', uint8_t(n)));
}

void QueueRead(TDurix18Link& link, char letter, uint8_t param) { link.Queue(TDURIX18::Request(letter, param)); }

} // namespace vk
