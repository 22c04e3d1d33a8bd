/*
 * Implements the checks and lookups that the OPC client and the local servers share. A ProgID is
 * checked before it becomes a socket file name in the user's socket folder. Host names are
 * compared against this machine's names. Data types map to and from their names through one table.
 * The frame helpers pass the OPC size limit to the shared local frame code.
 */
#include "comm/OpcWire.h"

#include "platform/UserSocket.h"

#include <QHostInfo>

#include <cctype>
#include <charconv>

namespace vk {

namespace {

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
// Every lookup scans this table in order, so looking up a number returns the first entry: VT_BSTR
// is written as "BSTR", and "TEXT" only serves as an extra name when reading.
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
    // Leading backslashes (as in "\\host") and surrounding spaces are dropped before comparing, so
    // "\\host " matches "host".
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
    // A name that is no known type may be the type's number. "5" gives VT_R8, while "7" and "5x"
    // give VT_EMPTY, because the number must be in the table and must fill the whole name.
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
    // A type missing from the table is written as its number, e.g. 7 as "7", which OpcTypeFromName
    // does not read back.
    return std::to_string(t);
}

namespace opcwire {

std::string Frame(char op, std::initializer_list<std::string_view> fields)
{
    return MakeFrame(op, fields);
}

bool TakeFrames(std::string& buffer, std::vector<TMessage>& out)
{
    return vk::TakeFrames(buffer, out, kMaxFrame);
}

bool ToInt(const std::string& field, int64_t& out)
{
    const char* b = field.data();
    const char* e = b + field.size();
    auto [end, ec] = std::from_chars(b, e, out);
    // The whole field must be the number: "12" gives 12, while "12 ", "" and a value beyond int64
    // give false.
    return ec == std::errc() && end == e && b != e;
}

} // namespace opcwire

} // namespace vk
