#pragma once
// What the OPC data-access client and the local OPC servers of this system
// share: the result codes and data types of the calls, the socket a server
// listens on and the frames they exchange.
//
// A server is a local socket in the user's socket folder, "opc-" + ProgID, so
// only programs of the same user on this machine reach it. Every request
// carries a sequence number as its first field and gets exactly one reply
// with that number, so a reply that comes after its caller gave up is never
// taken for the answer to a later request.
//
// Frames: a 32-bit little-endian length of what follows, an operation byte
// and its fields, each a 32-bit little-endian length and UTF-8 bytes. Numbers
// are decimal texts.
//   'I' seq                                   -> 'i' seq clsid vendor description
//   'G' seq name active rate clienthandle     -> 'g' seq hr grouphandle
//   'X' seq group force                       -> 'x' seq hr           (remove group)
//   'A' seq group itemid type clienthandle    -> 'a' seq hr itemerror serverhandle canonicaltype
//   'R' seq group serverhandle source         -> 'r' seq hr itemerror value quality type
//   'W' seq group serverhandle text           -> 'w' seq hr itemerror
//   'B' seq filter criteria type access       -> 'b' seq hr itemid...
#include "platform/LocalFrames.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

using HRESULT = int32_t;
using OPCHANDLE = uint32_t;
using VARTYPE = uint16_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT OPC_E_INVALIDHANDLE = HRESULT(0xC0040001u);
constexpr HRESULT OPC_E_BADTYPE = HRESULT(0xC0040004u);
constexpr HRESULT OPC_E_UNKNOWNITEMID = HRESULT(0xC0040007u);
constexpr HRESULT OPC_E_BADRIGHTS = HRESULT(0xC0040006u);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// The data types of items.
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
};

constexpr uint16_t OPC_QUALITY_GOOD = 0xC0;
constexpr int OPC_DS_CACHE = 1;
constexpr int OPC_FLAT = 3;

// Item access rights of the browse filter.
constexpr uint32_t OPC_READABLE = 1;
constexpr uint32_t OPC_WRITEABLE = 2;

// A ProgID names a socket file: only letters, digits, ".", "_" and "-", not
// starting with a dot, at most 80 characters. Anything else could reach
// outside the socket folder and is refused, not rewritten.
bool IsValidOpcProgId(std::string_view progId);
// "<user socket folder>/opc-<ProgID>"; empty for an invalid ProgID or
// without a socket folder.
std::string OpcServerSocket(const std::string& progId);
constexpr const char* kOpcSocketPrefix = "opc-";

// Empty, "localhost", a loopback address or this machine's name (a leading
// "\\" allowed): the servers of this machine. Any other host is out of reach.
bool IsLocalOpcHost(const std::string& host);

// A data type's name as the server program reads it ("R8", "BSTR", ...) or
// its number; VT_EMPTY for an unknown name.
VARTYPE OpcTypeFromName(std::string_view name);
std::string OpcTypeName(VARTYPE t);

namespace opcwire {

// Longer frames are damaged: items and their texts are short.
constexpr uint32_t kMaxFrame = 1u << 22;

std::string Frame(char op, std::initializer_list<std::string_view> fields);
using vk::TFrameBuilder;
using TMessage = TFrameMessage;
// Takes every whole frame off the front of `buffer`; false on a damaged one.
bool TakeFrames(std::string& buffer, std::vector<TMessage>& out);

// A decimal field as a number; false when it is none.
bool ToInt(const std::string& field, int64_t& out);

} // namespace opcwire

} // namespace vk
