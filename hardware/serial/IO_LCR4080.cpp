/*
 * Reads an LCR meter through a request-answer cycle on a COM port. The single data port alternates
 * between Request, which sends "N" CR LF, and Poll, which collects the answer until more than 38
 * characters have come and then decodes it. DecodeLcr4080 works on the raw answer alone: it reads
 * fixed character positions into a TLcrReading of values and 0/5 flags. Index i of that reading
 * goes to pin i of the port, so the order of the pin row and of the out indices must match. A
 * timeout on the last request or byte restarts the cycle when the meter stays silent.
 */
#include "hardware/serial/IO_LCR4080.h"
#include "hardware/serial/SerialReads.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstdlib>

namespace vk {

Q_LOGGING_CATEGORY(lcLcr4080, "velmarok.driver.lcr4080")

namespace {

// The number of the digits at first..first+count-1 (the low 4 bits of each
// character), or -1 when one of them is no digit.
int64_t Digits(std::string_view p, size_t first, size_t count)
{
    int64_t n = 0;
    for (size_t i = first; i < first + count; ++i) {
        // Only the low four bits of each character count. So '0' .. '9' give 0 .. 9, and any other
        // character whose low bits are 9 or less, such as a space, also counts as a digit; "01234"
        // gives 1234.
        const int d = static_cast<unsigned char>(p[i]) & 0x0F;
        if (d > 9)
            return -1;
        n = n * 10 + d;
    }
    return n;
}

bool In(int m, std::initializer_list<int> set)
{
    for (int s : set)
        if (m == s)
            return true;
    return false;
}

// Before which of the five main digits the point goes (6: none).
int MainPoint(char freq, char fn, int m)
{
    // Positions count from 1 at the leftmost main digit. Ranges outside the listed ones fall to 1,
    // and only freq B with function L at range 6 gives 6, meaning no point.
    if (freq == 'A' && (fn == 'C' || fn == 'L')) {
        if (In(m, {1, 4}))
            return 3;
        if (In(m, {2, 5}))
            return 4;
        if (In(m, {0, 3, 6}))
            return 5;
        return 1;
    }
    if (freq == 'A' && fn == 'R') {
        if (In(m, {1, 4}))
            return 4;
        if (In(m, {2, 5}))
            return 5;
        if (In(m, {0, 3, 6}))
            return 3;
        return 1;
    }
    if (freq == 'B' && (fn == 'C' || fn == 'R' || fn == 'L')) {
        if (In(m, {1, 4}))
            return 4;
        if (In(m, {2, 5}))
            return 5;
        if (m > 6)
            return 1;
        if (fn == 'L' && m == 6)
            return 6;
        return 3;
    }
    return 1;
}

Extended MainFactor(char freq, char fn, int m)
{
    // Scales the displayed number to the base unit of its range. For freq A and function C, range
    // 0 puts the point before digit 5, so 12345 reads 1234.5, and times 1e-12 that gives
    // 1.2345e-9.
    if ((freq == 'A' || freq == 'B') && fn == 'R')
        return m >= 3 && m <= 5 ? 1e3L : m == 6 ? 1e6L : 1;
    if (freq == 'A' && fn == 'C')
        return m == 0 ? 1e-12L : m >= 1 && m <= 3 ? 1e-9L : m >= 4 && m <= 6 ? 1e-6L : 1;
    if (freq == 'A' && fn == 'L')
        return m == 0 ? 1e-6L : m >= 1 && m <= 3 ? 1e-3L : 1;
    if (freq == 'B' && fn == 'C')
        return m >= 0 && m <= 2 ? 1e-9L : m >= 3 && m <= 5 ? 1e-6L : m == 6 ? 1e-3L : 1;
    if (freq == 'B' && fn == 'L')
        return m >= 0 && m <= 2 ? 1e-3L : 1;
    return 1;
}

// Digits with the point before digit p of count digits (p = count + 1: none).
Extended WithPoint(int64_t digits, int count, int p)
{
    // Dividing by 10^(count+1-p) places the point: 12345 with p = 3 is 12.345, with p = 1 it is
    // 0.12345, and with p = 6 it stays 12345.
    return Extended(digits) / std::pow(10.0L, Extended(count + 1 - p));
}

// A four-digit display with its range k.
Extended FourDigits(int64_t digits, int k)
{
    // Range 1 leaves three digits before the point, range 2 two, range 3 one, and any other range
    // none. So 1234 with k = 2 is 12.34, and with k = 0 it is 0.1234.
    const int p = k == 1 ? 4 : k == 2 ? 3 : k == 3 ? 2 : 1;
    return WithPoint(digits, 4, p);
}

Extended Flag(bool b) { return b ? 5.0L : 0.0L; }

} // namespace

bool DecodeLcr4080(std::string_view c, TLcrReading& out)
{
    // Position 36 is the last one read, so an answer needs at least 37 characters.
    if (c.size() < 37)
        return false;
    const int64_t main = Digits(c, 5, 5), sub = Digits(c, 11, 4), d = Digits(c, 17, 4), q = Digits(c, 22, 4);
    if (main < 0 || sub < 0 || d < 0 || q < 0)
        return false;
    auto r = [&](size_t i) { return int(static_cast<unsigned char>(c[i])) - '0'; };
    const char fn = c[0], fn2 = c[1], freq = c[2];
    // The range digits are taken as the character minus '0', whatever the character is: the main
    // range sits at position 10 and the sub range at 15. Ranges not in the tables fall to the
    // defaults of MainPoint and MainFactor.
    const int m = r(10), k = r(15);

    Extended mv = WithPoint(main, 5, MainPoint(freq, fn, m)) * MainFactor(freq, fn, m);
    Extended sv = FourDigits(sub, k);
    // A sub value in R mode with range 3 .. 5 is scaled by 1000, so 1234 at k = 3 reads 1.234 and
    // becomes 1234.
    if (fn2 == 'R' && k >= 3 && k <= 5)
        sv *= 1000;
    out[0] = mv;
    out[1] = Flag((static_cast<unsigned char>(c[5]) & 0x0F) == 9);
    out[2] = Flag(fn == 'L');
    out[3] = Flag(fn == 'C');
    out[4] = Flag(fn == 'R');
    out[5] = sv;
    out[6] = Flag(c[15] == '9');
    out[7] = Flag(fn2 == 'Q');
    out[8] = Flag(fn2 == 'D');
    out[9] = Flag(fn2 == 'R');
    out[10] = FourDigits(q, r(26));
    out[11] = Flag(c[26] == '9');
    out[12] = FourDigits(d, r(21));
    out[13] = Flag(c[21] == '9');
    out[14] = Flag(freq == 'A');
    out[15] = Flag(c[3] == 'P');
    out[16] = Flag(c[4] == 'A');
    out[17] = Flag(c[27] == 'S');
    out[18] = Flag(c[28] == 'F');
    out[19] = Flag(c[29] == 'H');
    // These positions go out as raw character codes, not as digits.
    out[20] = Extended(static_cast<unsigned char>(c[30]));
    out[21] = Extended(static_cast<unsigned char>(c[31]));
    out[22] = Flag(c[32] == 'L');
    out[23] = Extended(static_cast<unsigned char>(c[33]));
    out[24] = Flag(c[34] == 'B');
    out[25] = Flag(c[35] == 'A');
    out[26] = Flag(c[36] == 'B');
    return true;
}

// ---------------------------------------------------------------------------
// TLCR4080DataPort

TLCR4080DataPort::TLCR4080DataPort()
{
    static const TPortRow row{TPortKind::AnalogIn, 0, "Data", "", "", 0, 5, false, 1, nullptr,
                              {{"Main value", "MV", 0, 10000},
                               {"Main value OL", "MOL"},
                               {"L  mode", "L"},
                               {"C  mode", "C"},
                               {"R  mode", "R"},
                               {"Sub value", "SV", 0, 1000},
                               {"Sub value OL", "SOL"},
                               {"Q  mode", "Q"},
                               {"D  mode", "D"},
                               {"R  mode", "R"},
                               {"Q value", "QV", 0, 1000},
                               {"Q value OL", "QOL"},
                               {"D value", "DV", 0, 1000},
                               {"D value OL", "DOL"},
                               {"A(1kHz)/B(120Hz)", "A/B"},
                               {"PAL/SER", "P/S"},
                               {"AUTO/MENU", "A/M"},
                               {"SET", "SET"},
                               {"FUSE", "FUSE"},
                               {"HOLD", "HOLD"},
                               {"VALUE TYPE", "VT"},
                               {"REL", "REL"},
                               {"LIMITS", "LIM"},
                               {"TOL", "TOL"},
                               {"BACKLIGHT", "BKL"},
                               {"ADAPTER INSERT", "AI"},
                               {"LOW BAT", "BAT"}}};
    BuildPort(*this, row);
}

void TLCR4080DataPort::SimStart()
{
    TIOPort::SimStart();
    Asking = false;
    text_.Clear();
    Stamp = GetClock().TickCountMs();
    if (PortOpen(Comm))
        Comm->PurgeIn();
}

void TLCR4080DataPort::Request()
{
    text_.Clear();
    Stamp = GetClock().TickCountMs();
    // Asking is set even with the port closed, so Poll returns empty until the silence timeout
    // clears it and the next Request runs.
    Asking = true;
    if (!PortOpen(Comm))
        return;
    Comm->PurgeIn();
    static const char kRequest[3] = {'N', '\r', '\n'};
    Comm->Write(kRequest, 3);
}

void TLCR4080DataPort::Poll()
{
    if (!PortOpen(Comm) || Comm->InQueCount() <= 0)
        return;
    // Any arriving byte resets the silence clock, so an answer is not cut off while it is still
    // arriving.
    Stamp = GetClock().TickCountMs();
    text_.ReadFrom(*Comm, kLineBytesPerStep);
    // Fewer than 39 characters is a partial answer, and it stays in text_ for the next step.
    if (text_.Total() <= 38)
        return;
    TLcrReading reading;
    if (!text_.Overflowed() && DecodeLcr4080(text_.View(), reading)) {
        for (size_t i = 0; i < reading.size(); ++i)
            SetValue(int(i), reading[i]);
    } else {
        qCDebug(lcLcr4080) << "answer dropped:" << QByteArray(text_.View().data(), int(text_.View().size()));
    }
    text_.Clear();
    // With Asking false, the step after the pause sends the next request.
    Asking = false;
    Wait(kLcrPauseMs);
}

void TLCR4080DataPort::MachEsJetzt()
{
    if (Asking)
        Poll();
    else
        Request();
    // Silence for longer than the meter ever needs (either way, should the
    // tick count jump): the next step asks again.
    const int32_t since = int32_t(GetClock().TickCountMs() - Stamp);
    if (std::abs(since) > int32_t(kLcrSilenceMs))
        Asking = false;
}

// ---------------------------------------------------------------------------
// TLCR4080

TLCR4080::TLCR4080()
{
    Name = "Voltcraft LCR 4080";
    Ports.push_back(std::make_unique<TLCR4080DataPort>());
    CopyAddressToPorts();
    BuildPinList();
}

void TLCR4080::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    TCate* c = GetComm();
    c->SetBaudRate(TBaudRate::___1200);
    c->SetDatabits(TDataBits::_7);
    c->SetParity(TParity::Even);
    c->SetStopbits(TStopBits::_1);
    c->SetMultimeter(false);
}

const TSettingsTable& TLCR4080::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
