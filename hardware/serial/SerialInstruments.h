#pragma once
// What the serial lab instruments share: the text received from the device in
// a buffer of fixed size (a step never allocates), lines taken off it, and
// the number texts the instruments are sent, with "." whatever the locale.
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vk {

class TCate;
class TSerialInterface;
enum class TBaudRate : uint8_t;
enum class TStopBits : uint8_t;
enum class TParity : uint8_t;

// The line of a serial device with 8 data bits: the rate, the stop bits, the
// multimeter lines (DTR on, RTS off) only when asked for, no parity unless
// the device wants one.
void SetModuleLine(TSerialInterface& itf, TBaudRate rate, TStopBits stop, bool multimeterLines = false,
                   TParity parity = TParity(0));

// Received characters, up to Capacity. Characters beyond it are counted but
// not kept, so a text that grew too long is still recognised as such.
class TReceivedText {
public:
    static constexpr size_t Capacity = 2048;

    void Clear() { size_ = total_ = 0; }
    void Append(const char* p, size_t n);
    // Reads what the port holds (at most max bytes) and appends it; the number read.
    int ReadFrom(TCate& port, int max);
    // The characters received since the last Clear, kept or not.
    size_t Total() const { return total_; }
    bool Overflowed() const { return total_ > size_; }
    std::string_view View() const { return {buf_, size_}; }
    // Takes the first line ended by CR off the text: the line without its CR,
    // at most maxLength characters; an LF right after the CR goes with it (an
    // LF that comes later, at the start of the text, is dropped). False while
    // no line is complete. A text that overflowed is dropped whole.
    bool TakeLine(char* line, size_t maxLength, size_t& length);

private:
    void Erase(size_t n);
    char buf_[Capacity];
    size_t size_ = 0;
    size_t total_ = 0;
};

// The shortest decimal text of x that reads back the same at 15 significant
// digits, with a point and never an exponent ("12.5", "0.00001", "30"); the
// length written to out (at least 48 characters).
size_t DecimalText(Extended x, char* out);

// x limited to min..max; a value that is not a number gives min.
Extended LimitSetting(Extended x, Extended min, Extended max);

// Whether a new value differs from the one last sent (two NaNs do not).
bool SettingChanged(Extended now, Extended sent);

// The port object is open, so that writing to it reaches a device.
bool PortOpen(const TCate* port);

} // namespace vk
