#pragma once
// The frames that programs of this system exchange over their local sockets:
// a 32-bit little-endian length of what follows, an operation byte and its
// fields, each a 32-bit little-endian length and the field's bytes.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Builds a frame field by field.
class TFrameBuilder {
public:
    explicit TFrameBuilder(char op) { body_.assign(1, op); }
    TFrameBuilder& Add(std::string_view field);
    TFrameBuilder& Add(int64_t number);   // as a decimal text
    std::string Take() const;

private:
    std::string body_;
};

std::string MakeFrame(char op, std::initializer_list<std::string_view> fields);

struct TFrameMessage {
    char Op = 0;
    std::vector<std::string> Fields;
};

// Takes every whole frame off the front of `buffer`. False on a damaged
// frame (empty, longer than maxFrame, or fields that overrun it): the
// connection is then to be dropped.
bool TakeFrames(std::string& buffer, std::vector<TFrameMessage>& out, uint32_t maxFrame);

} // namespace vk
