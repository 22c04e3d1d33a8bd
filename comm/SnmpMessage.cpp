/*
 * Converts between the plain TMessage and SNMP version 1 bytes with net-snmp. Encode builds a
 * net-snmp PDU from the bindings, converting each dotted OID and each text value, and lets
 * snmp_build write the packet. Decode parses the outer sequence, the version and the community by
 * hand, passes the rest to snmp_pdu_parse, and turns each variable back into text. TPduGuard frees
 * the PDU on every return path, including the early failures.
 */
#include "comm/SnmpMessage.h"

// net-snmp's headers come last and stay in this file: they define many
// macros of common words.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace vk::snmp {

namespace {

// Dotted text to sub-identifiers without net-snmp's MIB parser, which would
// need the library's start-up and its MIB files.
bool ParseOid(const std::string& text, oid* out, size_t& len)
{
    // An optional leading dot is accepted: "1.3.6" gives {1, 3, 6}, while "1..3", "1.3." and "1.a"
    // are refused.
    size_t n = 0;
    const char* p = text.c_str();
    if (*p == '.')
        ++p;
    while (*p) {
        // Checking for a digit first stops strtoul from accepting a sign or leading spaces. The
        // length check keeps writes inside out.
        if (*p < '0' || *p > '9' || n == MAX_OID_LEN)
            return false;
        errno = 0;
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        // Each sub-identifier must fit in 32 bits, even where long is wider.
        if (errno || v > 0xFFFFFFFFul)
            return false;
        out[n++] = oid(v);
        p = end;
        if (*p == '.') {
            ++p;
            if (!*p)
                return false;
        } else if (*p) {
            return false;
        }
    }
    len = n;
    // At least two sub-identifiers are required, so "" and "1" fail.
    return n >= 2;
}

std::string OidText(const oid* name, size_t len)
{
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        if (i)
            s += '.';
        s += std::to_string(name[i]);
    }
    return s;
}

std::string ValueText(const netsnmp_variable_list& v)
{
    switch (v.type) {
    case ASN_INTEGER:
        return v.val.integer ? std::to_string(*v.val.integer) : std::string();
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        // Counter, gauge and timeticks values are unsigned 32-bit numbers, so the stored long is
        // masked: a value held as -1 reads as 4294967295.
        return v.val.integer ? std::to_string(static_cast<unsigned long>(*v.val.integer) & 0xFFFFFFFFul)
                             : std::string();
    case ASN_OCTET_STR:
        return v.val.string ? std::string(reinterpret_cast<const char*>(v.val.string), v.val_len)
                            : std::string();
    case ASN_OBJECT_ID:
        // val_len counts bytes, so it is divided by sizeof(oid) to get the number of
        // sub-identifiers.
        return v.val.objid ? OidText(v.val.objid, v.val_len / sizeof(oid)) : std::string();
    case ASN_IPADDRESS:
        // Only a four-byte address is written, as dotted decimal; any other length gives empty
        // text.
        if (v.val.string && v.val_len == 4)
            return std::to_string(v.val.string[0]) + '.' + std::to_string(v.val.string[1]) + '.' +
                   std::to_string(v.val.string[2]) + '.' + std::to_string(v.val.string[3]);
        return {};
    default:
        return {};
    }
}

struct TPduGuard {
    netsnmp_pdu* pdu;
    ~TPduGuard()
    {
        if (pdu)
            snmp_free_pdu(pdu);
    }
};

} // namespace

std::string Encode(const TMessage& m)
{
    TPduGuard g{snmp_pdu_create(m.PduType)};
    if (!g.pdu)
        return {};
    netsnmp_pdu& pdu = *g.pdu;
    pdu.version = SNMP_VERSION_1;
    pdu.reqid = m.RequestId;
    pdu.errstat = m.ErrorStatus;
    pdu.errindex = m.ErrorIndex;
    // The community is put in malloc'd memory so that the PDU, freed with snmp_free_pdu through
    // TPduGuard, owns it. The copy includes the terminating zero, but community_len does not count
    // it.
    pdu.community = static_cast<u_char*>(std::malloc(m.Community.size() + 1));
    if (!pdu.community)
        return {};
    std::memcpy(pdu.community, m.Community.c_str(), m.Community.size() + 1);
    pdu.community_len = m.Community.size();
    for (const TBinding& b : m.Bindings) {
        oid name[MAX_OID_LEN];
        size_t len = 0;
        if (!ParseOid(b.Oid, name, len))
            return {};
        netsnmp_variable_list* v = nullptr;
        switch (b.Type) {
        case kNull:
            v = snmp_pdu_add_variable(&pdu, name, len, ASN_NULL, nullptr, 0);
            break;
        case kInteger:
        case kCounter:
        case kGauge:
        case kTimeTicks: {
            char* end = nullptr;
            errno = 0;
            const long long x = std::strtoll(b.Value.c_str(), &end, 10);
            // The range covers both signed INTEGER values and unsigned 32-bit values: -5 and
            // 4294967295 pass, while 4294967296 and "12a" fail. Empty text is refused, because
            // strtoll would read it as 0.
            if (b.Value.empty() || *end || errno || x < INT32_MIN || x > UINT32_MAX)
                return {};
            const long value = long(x);
            v = snmp_pdu_add_variable(&pdu, name, len, b.Type, &value, sizeof value);
            break;
        }
        case kOctetString:
            v = snmp_pdu_add_variable(&pdu, name, len, ASN_OCTET_STR, b.Value.data(), b.Value.size());
            break;
        default:
            return {};
        }
        if (!v)
            return {};
    }
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_1;
    // The buffer size is an estimate from the number of bindings and the length of the community.
    size_t size = 512 + 64 * m.Bindings.size() + m.Community.size();
    u_char* packet = static_cast<u_char*>(std::malloc(size));
    if (!packet)
        return {};
    size_t used = 0;
    std::string out;
    // Encoded back to front: the message ends at the end of the buffer.
    if (snmp_build(&packet, &size, &used, &session, &pdu) == 0)
        out.assign(reinterpret_cast<const char*>(packet + size - used), used);
    std::free(packet);
    return out;
}

bool Decode(const std::string& bytes, TMessage& m)
{
    m = {};
    std::string copy = bytes; // net-snmp's parsers take non-const buffers
    u_char* p = reinterpret_cast<u_char*>(copy.data());
    size_t left = copy.size();
    u_char type = 0;
    p = asn_parse_sequence(p, &left, &type, ASN_SEQUENCE | ASN_CONSTRUCTOR, "message");
    if (!p)
        return false;
    long version = -1;
    // Only version 1 is accepted, so a version 2c message makes Decode return false.
    p = asn_parse_int(p, &left, &type, &version, sizeof version);
    if (!p || version != SNMP_VERSION_1)
        return false;
    // A community longer than this buffer makes asn_parse_string fail, so Decode returns false.
    u_char community[256];
    size_t communityLen = sizeof community;
    p = asn_parse_string(p, &left, &type, community, &communityLen);
    if (!p)
        return false;
    TPduGuard g{snmp_pdu_create(0)};
    if (!g.pdu)
        return false;
    g.pdu->version = SNMP_VERSION_1;
    if (snmp_pdu_parse(g.pdu, p, &left) != 0)
        return false;
    m.Community.assign(reinterpret_cast<const char*>(community), communityLen);
    m.PduType = uint8_t(g.pdu->command);
    m.RequestId = int32_t(g.pdu->reqid);
    m.ErrorStatus = int32_t(g.pdu->errstat);
    m.ErrorIndex = int32_t(g.pdu->errindex);
    for (netsnmp_variable_list* v = g.pdu->variables; v; v = v->next_variable)
        m.Bindings.push_back({OidText(v->name, v->name_length), ValueText(*v), uint8_t(v->type)});
    return true;
}

} // namespace vk::snmp
