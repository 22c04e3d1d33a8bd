#include "comm/OpcWire.h"

#include "platform/UserSocket.h"

#include <QHostInfo>

#include <cctype>
#include <charconv>

namespace vk {

namespace {

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
    return v;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return true;
}

struct TTypeName {
    const char* Name;
    VARTYPE Type;
};
constexpr TTypeName kTypeNames[] = {{"I2", VT_I2},   {"I4", VT_I4},     {"R4", VT_R4},   {"R8", VT_R8},
                                    {"BSTR", VT_BSTR}, {"BOOL", VT_BOOL}, {"I1", VT_I1},   {"UI1", VT_UI1},
                                    {"UI2", VT_UI2}, {"UI4", VT_UI4},   {"TEXT", VT_BSTR}};

} // namespace

bool IsValidOpcProgId(std::string_view progId)
{
    if (progId.empty() || progId.size() > 80 || progId[0] == '.')
        return false;
    for (char c : progId)
        if (!(std::isalnum(uint8_t(c)) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

std::string OpcServerSocket(const std::string& progId)
{
    if (!IsValidOpcProgId(progId))
        return {};
    const std::string dir = UserSocketFolder();
    return dir.empty() ? std::string() : dir + "/" + kOpcSocketPrefix + progId;
}

bool IsLocalOpcHost(const std::string& host)
{
    std::string_view h = host;
    while (!h.empty() && (h.front() == '\\' || h.front() == ' '))
        h.remove_prefix(1);
    while (!h.empty() && h.back() == ' ')
        h.remove_suffix(1);
    if (h.empty() || equalNoCase(h, "localhost") || equalNoCase(h, "127.0.0.1") || h == "::1")
        return true;
    const QString local = QHostInfo::localHostName();
    if (!local.isEmpty() && equalNoCase(h, local.toStdString()))
        return true;
    // The short name of a machine whose name is given with its domain.
    const qsizetype dot = local.indexOf('.');
    return dot > 0 && equalNoCase(h, local.left(dot).toStdString());
}

VARTYPE OpcTypeFromName(std::string_view name)
{
    for (const TTypeName& t : kTypeNames)
        if (equalNoCase(name, t.Name))
            return t.Type;
    int v = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    if (ec == std::errc() && end == name.data() + name.size())
        for (const TTypeName& t : kTypeNames)
            if (t.Type == v)
                return t.Type;
    return VT_EMPTY;
}

std::string OpcTypeName(VARTYPE t)
{
    for (const TTypeName& n : kTypeNames)
        if (n.Type == t)
            return n.Name;
    return std::to_string(t);
}

namespace opcwire {

std::string Frame(char op, std::initializer_list<std::string_view> fields)
{
    TFrameBuilder b(op);
    for (std::string_view f : fields)
        b.Add(f);
    return b.Take();
}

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
    put32(out, uint32_t(body_.size()));
    return out + body_;
}

bool TakeFrames(std::string& buffer, std::vector<TMessage>& out)
{
    size_t at = 0;
    while (buffer.size() - at >= 4) {
        const uint32_t n = get32(buffer, at);
        if (n == 0 || n > kMaxFrame)
            return false;
        if (buffer.size() - at - 4 < n)
            break;
        TMessage m;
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
    buffer.erase(0, at);
    return true;
}

bool ToInt(const std::string& field, int64_t& out)
{
    const char* b = field.data();
    const char* e = b + field.size();
    auto [end, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && end == e && b != e;
}

} // namespace opcwire

} // namespace vk
