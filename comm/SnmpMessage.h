#pragma once
// SNMP version 1 messages as plain data, encoded and decoded with net-snmp's
// BER routines. Only what the SNMP client interfaces need: Get, Set and the
// response, with INTEGER, NULL and the usual value types of a reply.
#include <cstdint>
#include <string>
#include <vector>

namespace vk::snmp {

enum : uint8_t { kGetRequest = 0xA0, kGetResponse = 0xA2, kSetRequest = 0xA3 };
// Types of a variable binding as they appear on the wire.
enum : uint8_t {
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectId = 0x06,
    kIpAddress = 0x40,
    kCounter = 0x41,
    kGauge = 0x42,
    kTimeTicks = 0x43,
};

struct TBinding {
    std::string Oid;   // dotted, without a leading dot
    std::string Value; // the value as text; empty for NULL
    uint8_t Type = kNull;
};

struct TMessage {
    std::string Community;
    uint8_t PduType = 0;
    int32_t RequestId = 0;
    int32_t ErrorStatus = 0;
    int32_t ErrorIndex = 0;
    std::vector<TBinding> Bindings;
};

// The version 1 message; empty when an OID or a value cannot be encoded.
std::string Encode(const TMessage& m);
// False when the bytes are no complete version 1 message.
bool Decode(const std::string& bytes, TMessage& m);

} // namespace vk::snmp
