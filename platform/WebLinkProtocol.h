#pragma once
// What the program and its web-server program share on their line
// connection: the port, the acknowledgement after every page, and the
// handshake by which each side proves that it knows the per-run secret the
// program handed to the server it started. Header only (Qt Core), so the
// server program needs nothing else of the platform layer.
#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <deque>
#include <string>

namespace vk::weblink {

inline constexpr quint16 kDefaultPort = 31234;
// The line the server sends after every page.
inline constexpr char kAck[] = "4071k9352";
// The environment variable through which the program hands the secret to
// the server program it starts.
inline constexpr char kSecretVariable[] = "VK_WEBLINK_SECRET";
inline constexpr int kMaxLine = 100000;

// The handshake, before any command: the program sends "Hello=<nonce>";
// the server answers "Proof=<its proof of that nonce>" and "Hello=<nonce>";
// the program answers "Proof=<its proof>". The roles are part of what is
// signed, so a proof cannot be sent back to the side that made it.
inline std::string Nonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toStdString();
}

inline std::string Proof(const std::string& secret, const char* role, const std::string& nonce)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, QByteArray::fromStdString(secret));
    mac.addData(role, int(qstrlen(role)));
    mac.addData(":", 1);
    mac.addData(nonce.data(), int(nonce.size()));
    return mac.result().toHex().toStdString();
}

// Compares without stopping at the first difference.
inline bool SameProof(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Moves the finished lines at the front of buffer (ended by LF or CR LF) to
// lines, so no peer can make the buffer grow without bound. kMaxLine bytes
// without an end: with splitLong they count as a line of their own (pages
// longer than a line come split and counted); without it the peer broke the
// protocol, and false says so (lines before it were taken; the rest is left).
inline bool TakeLines(std::string& buffer, std::deque<std::string>& lines, bool splitLong = true)
{
    size_t start = 0;
    bool ok = true;
    for (;;) {
        const size_t lf = buffer.find('\n', start);
        const size_t end = lf == std::string::npos ? buffer.size() : lf;
        if (end - start > size_t(kMaxLine) || (lf == std::string::npos && end - start == size_t(kMaxLine))) {
            if (!splitLong) {
                ok = false;
                break;
            }
            lines.push_back(buffer.substr(start, kMaxLine));
            start += kMaxLine;
            continue;
        }
        if (lf == std::string::npos)
            break;
        size_t stop = lf;
        if (stop > start && buffer[stop - 1] == '\r')
            --stop;
        lines.push_back(buffer.substr(start, stop - start));
        start = lf + 1;
    }
    buffer.erase(0, start);
    return ok;
}

// Whether a text can travel as one line: no line break, shorter than a line.
inline bool FitsOneLine(const std::string& text)
{
    return text.size() < size_t(kMaxLine) && text.find_first_of("\r\n") == std::string::npos;
}

inline constexpr char kServerRole[] = "server";
inline constexpr char kProgramRole[] = "program";

} // namespace vk::weblink
