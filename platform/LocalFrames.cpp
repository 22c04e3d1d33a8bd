/*
 * Encodes and decodes the length-prefixed frames. TFrameBuilder collects the operation byte and
 * each field with its 32-bit length, and Take puts the total length in front. TakeFrames splits
 * received bytes back into messages and leaves an incomplete frame in the buffer for the next
 * call.
 */
#include "platform/LocalFrames.h"

namespace vk {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

// The caller makes sure four bytes exist at at.
uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
    return v;
}

} // namespace

TFrameBuilder& TFrameBuilder::Add(std::string_view field)
{
    put32(body_, uint32_t(field.size()));
    body_.append(field.data(), field.size());
    return *this;
}

TFrameBuilder& TFrameBuilder::Add(int64_t number)
{
    return Add(std::to_string(number));
}

std::string TFrameBuilder::Take() const
{
    std::string out;
    out.reserve(body_.size() + 4);
    // The length counts the operation byte and all fields: op 'x' with field "ab" gives 1 + 4 + 2
    // = 7, so the frame is 11 bytes.
    put32(out, uint32_t(body_.size()));
    return out + body_;
}

std::string MakeFrame(char op, std::initializer_list<std::string_view> fields)
{
    TFrameBuilder b(op);
    for (std::string_view f : fields)
        b.Add(f);
    return b.Take();
}

bool TakeFrames(std::string& buffer, std::vector<TFrameMessage>& out, uint32_t maxFrame)
{
    size_t at = 0;
    while (buffer.size() - at >= 4) {
        const uint32_t n = get32(buffer, at);
        // Every frame holds at least its operation byte, so a length of 0 marks damage.
        if (n == 0 || n > maxFrame)
            return false;
        // A frame that has not fully arrived stops the loop; its bytes stay in the buffer.
        if (buffer.size() - at - 4 < n)
            break;
        TFrameMessage m;
        size_t p = at + 4;
        const size_t end = p + n;
        m.Op = buffer[p++];
        while (p < end) {
            if (end - p < 4)
                return false;
            const uint32_t len = get32(buffer, p);
            p += 4;
            if (len > end - p)
                return false;
            m.Fields.emplace_back(buffer, p, len);
            p += len;
        }
        out.push_back(std::move(m));
        at = end;
    }
    // Only whole frames are removed, also when none was taken.
    buffer.erase(0, at);
    return true;
}

} // namespace vk
