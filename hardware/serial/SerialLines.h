#pragma once
// What the serial instruments that send lines of values share: a line
// buffer of fixed size (a device that never ends its line cannot make it
// grow), and the split of a line into fields that set the channel pins.
#include "hardware/framework/Io_ports.h"

#include <cstddef>
#include <string_view>

namespace vk {

class TDeviceLine {
public:
    static constexpr size_t Capacity = 4096;

    void Clear()
    {
        size_ = 0;
        overflowed_ = false;
    }
    // Characters beyond the capacity are dropped and mark the line as
    // overflowed: it is incomplete and must not be decoded.
    void Append(char c)
    {
        if (size_ < Capacity)
            buf_[size_++] = c;
        else
            overflowed_ = true;
    }
    bool Empty() const { return size_ == 0 && !overflowed_; }
    bool Overflowed() const { return overflowed_; }
    std::string_view View() const { return {buf_, size_}; }

private:
    char buf_[Capacity];
    size_t size_ = 0;
    bool overflowed_ = false;
};

// The text without leading and trailing blanks and control characters.
std::string_view TrimControls(std::string_view text);

// Pin i of the port := field i of the line split at every separator, each
// field trimmed, read with TextToNumber; the pins beyond the last field 0.
// An empty separator splits nowhere.
void SetPinsFromFields(TIOPort& port, std::string_view line, std::string_view separator);

} // namespace vk
