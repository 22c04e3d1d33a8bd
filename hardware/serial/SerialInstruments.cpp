/*
 * Holds the text received from a device and hands it out line by line, and formats and limits the
 * values the instruments are sent. ReadFrom feeds Append, which keeps only what fits but counts
 * every byte in total_, so Overflowed (total_ > size_) stays true until Clear or Erase. TakeLine
 * checks for overflow before it searches for a CR, and Erase shifts the rest of the text forward.
 * DecimalText, LimitSetting and SettingChanged are separate helpers for Extended values, and
 * SetModuleLine configures a port.
 */
#include "hardware/serial/SerialInstruments.h"

#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_srial.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vk {

void TReceivedText::Append(const char* p, size_t n)
{
    // size_ only grows by at most room, so it never exceeds Capacity and this subtraction cannot
    // wrap.
    const size_t room = Capacity - size_;
    const size_t keep = std::min(n, room);
    std::memcpy(buf_ + size_, p, keep);
    size_ += keep;
    // Every byte is counted: appending 2100 bytes to an empty text keeps 2048 in size_ but sets
    // total_ to 2100, and Overflowed turns true.
    total_ += n;
}

int TReceivedText::ReadFrom(TCate& port, int max)
{
    int read = 0;
    char chunk[256];
    while (read < max && port.InQueCount() > 0) {
        // Each read asks for at most the chunk size and what is left of max; with max 300 the
        // reads ask for 256, then 44.
        const int got = port.Read(chunk, std::min<int>(int(sizeof chunk), max - read));
        // A read that returns nothing or an error ends the loop even while InQueCount still
        // reports bytes, so the loop cannot spin.
        if (got <= 0)
            break;
        Append(chunk, size_t(got));
        read += got;
    }
    return read;
}

void TReceivedText::Erase(size_t n)
{
    n = std::min(n, size_);
    std::memmove(buf_, buf_ + n, size_ - n);
    size_ -= n;
    // total_ is reset to size_, which also forgets any overflow; TakeLine erases only after it has
    // found no overflow.
    total_ = size_;
}

bool TReceivedText::TakeLine(char* line, size_t maxLength, size_t& length)
{
    length = 0;
    if (Overflowed()) {
        // Garbage, or lines without their CR: nothing in it can be trusted.
        Clear();
        return false;
    }
    // The LF of a line whose CR came at the end of an earlier read.
    if (size_ > 0 && buf_[0] == '\n')
        Erase(1);
    const void* cr = std::memchr(buf_, '\r', size_);
    if (!cr)
        return false;
    const size_t end = size_t(static_cast<const char*>(cr) - buf_);
    // A line longer than maxLength is cut, but the whole line up to its CR is still erased.
    length = std::min(end, maxLength);
    std::memcpy(line, buf_, length);
    // Example: the text "12.5\r\nX" gives end 4, and buf_[5] is '\n', so 6 bytes are erased and
    // "X" remains. When the CR is the last byte, only end+1 is erased, and the LF that arrives
    // later is dropped at the start of the next call.
    Erase(end + 1 < size_ && buf_[end + 1] == '\n' ? end + 2 : end + 1);
    return true;
}

size_t DecimalText(Extended x, char* out)
{
    // Callers limit their values, so the fixed form stays short; anything
    // beyond the range below would not fit the buffer the callers give.
    if (!std::isfinite(x) || std::fabs(x) >= 1e15L) {
        out[0] = '0';
        return 1;
    }
    const double d = double(x);
    if (d == 0) {
        out[0] = '0';
        return 1;
    }
    // The exponent of d at 15 significant digits.
    char sci[40];
    // Scientific form with 14 decimals gives 15 significant digits; 12.5 prints as
    // 1.25000000000000e+01, so the exponent is 1.
    const auto s = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific, 14);
    const char* e = std::find(sci, s.ptr, 'e');
    const int exponent = e != s.ptr ? std::atoi(e + 1) : 0;
    // The places left for 15 significant digits: exponent 1 gives 13, exponent -5 gives 19, and
    // 1e14 and above give 0.
    const int places = std::max(0, 14 - exponent);
    // Places are capped at 30, and the output is bounded to 47 characters of the caller's buffer
    // of at least 48.
    const auto f = std::to_chars(out, out + 47, d, std::chars_format::fixed, std::min(places, 30));
    size_t n = size_t(f.ptr - out);
    // Zeros are trimmed only after a point, so "30" keeps its zero and "12.5000000000000" becomes
    // "12.5".
    if (std::memchr(out, '.', n)) {
        while (n > 0 && out[n - 1] == '0')
            --n;
        if (n > 0 && out[n - 1] == '.')
            --n;
    }
    // A tiny negative value such as -1e-40 rounds to "-0" at 30 places and is written as "0".
    if (n == 2 && out[0] == '-' && out[1] == '0') {
        out[0] = '0';
        n = 1;
    }
    return n;
}

Extended LimitSetting(Extended x, Extended min, Extended max)
{
    // NaN fails every comparison, so it is caught explicitly and gives min rather than passing
    // through.
    if (std::isnan(x) || x < min)
        return min;
    return x > max ? max : x;
}

bool SettingChanged(Extended now, Extended sent)
{
    if (std::isnan(now) && std::isnan(sent))
        return false;
    // A NaN against a number counts as changed; only the case of two NaNs is handled above.
    return !(now == sent);
}

bool PortOpen(const TCate* port)
{
    return port && port->IsOpen();
}

void SetModuleLine(TSerialInterface& itf, TBaudRate rate, TStopBits stop, bool multimeterLines, TParity parity)
{
    // GetComm's result is used without a check, so the interface must already hold its comm
    // object.
    TCate* c = itf.GetComm();
    c->SetBaudRate(rate);
    c->SetDatabits(TDataBits::_8);
    c->SetParity(parity);
    c->SetStopbits(stop);
    c->SetMultimeter(multimeterLines);
}

} // namespace vk
