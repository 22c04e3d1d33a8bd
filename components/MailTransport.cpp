/*
 * Builds and sends e-mail through libcurl's SMTP client and runs the sends on one background
 * worker thread. CheckMail rejects a job before any connection is made, ComposeMail turns it into
 * a complete MIME message, and SendMailNow uploads that message and reports success or an error
 * text. TMailSender queues jobs under one mutex, starts its thread on the first Post, and hands
 * results back one at a time through TakeResult. The same stop flag that ends the worker is passed
 * to libcurl as the abort flag, so destruction also cancels a send in progress.
 */
#include "components/MailTransport.h"
#include "core/Translation.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vk {

namespace {

bool hasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

bool isAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header text with other than ASCII characters as an RFC 2047 word.
std::string headerText(const std::string& s)
{
    if (isAscii(s))
        return s;
    // A non-ASCII text is sent whole as one UTF-8 base64 encoded word.
    return "=?UTF-8?B?" + QByteArray::fromStdString(s).toBase64().toStdString() + "?=";
}

std::string quotedName(const std::string& name)
{
    if (!isAscii(name))
        return headerText(name);
    // An ASCII name is quoted with quotes and backslashes escaped, so a"b becomes "a\"b".
    std::string q = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i)
        s += (i ? separator : "") + parts[i];
    return s;
}

std::string bodyText(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines) {
        // A line of the text may not hold a bare CR or LF on the wire.
        std::string l = line;
        // Every CR is dropped first and each LF then becomes CRLF, so "a\nb" and "a\r\nb" both
        // give "a\r\nb\r\n".
        l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
        size_t at = 0;
        while ((at = l.find('\n', at)) != std::string::npos) {
            l.replace(at, 1, "\r\n");
            at += 2;
        }
        s += l + "\r\n";
    }
    return s;
}

struct Upload {
    const std::string* data;
    size_t offset = 0;
};

// libcurl calls this repeatedly for message bytes; returning 0 once the offset reaches the end
// finishes the upload.
size_t readData(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, u->data->size() - u->offset);
    std::memcpy(buffer, u->data->data() + u->offset, n);
    u->offset += n;
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    // A non-zero return makes libcurl abort the transfer.
    return abort && abort->load() ? 1 : 0;
}

// A function-local static of this type makes the global libcurl setup run once, on the first send.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

std::string CheckMail(const TMailJob& job)
{
    // A line break in any of these fields would begin a new header line in the message.
    bool broken = hasLineBreak(job.Subject) || hasLineBreak(job.From) || hasLineBreak(job.FromName);
    for (const std::string& r : job.Recipients)
        broken |= hasLineBreak(r);
    if (broken)
        return ByLanguage("Ein Kopffeld der E-Mail (Betreff, Absender, Empfänger) enthält einen Zeilenumbruch.",
                          "A header field of the e-mail (subject, sender, recipient) holds a line break.",
                          "Un champ d'en-tête de l'e-mail (objet, expéditeur, destinataire) contient un saut de ligne.");
    if (job.Recipients.empty())
        return ByLanguage("Die E-Mail hat keinen Empfänger.", "The e-mail has no recipient.",
                          "L'e-mail n'a pas de destinataire.");
    // An empty string means the job may be sent.
    return {};
}

std::string ComposeMail(const TMailJob& job, const std::string& boundary)
{
    std::string m;
    if (!job.Date.empty())
        m += "Date: " + job.Date + "\r\n";
    m += "From: " + (job.FromName.empty() ? "" : quotedName(job.FromName) + " ") + "<" + job.From + ">\r\n";
    m += "To: " + joined(job.Recipients, ", ") + "\r\n";
    m += "Subject: " + headerText(job.Subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    const std::string text = bodyText(job.Body);
    // Without attachments the message is a single plain UTF-8 part.
    if (job.Attachments.empty()) {
        m += "Content-Type: text/plain; charset=UTF-8\r\n";
        m += "Content-Transfer-Encoding: 8bit\r\n\r\n";
        return m + text;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    m += text;
    for (const std::string& file : job.Attachments) {
        QFile f(QString::fromStdString(file));
        // An attachment that cannot be opened is skipped without an error.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.readAll().toBase64();
        const std::string name = QFileInfo(f).fileName().toStdString();
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        // The base64 data is cut into lines of 76 characters.
        for (qsizetype at = 0; at < data.size(); at += 76)
            m += data.mid(at, 76).toStdString() + "\r\n";
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

TMailResult SendMailNow(const TMailJob& job, const std::atomic<bool>* abort)
{
    static CurlGlobal global;
    TMailResult result;
    if (std::string why = CheckMail(job); !why.empty()) {
        result.Error = why;
        return result;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.Error = "libcurl";
        return result;
    }
    // The boundary comes from a fresh UUID, so it is not expected to occur in the text or the
    // attachments.
    const std::string boundary = "=_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const std::string message = ComposeMail(job, boundary);
    Upload upload{&message};
    // The path of the address is the name the client greets the server with.
    const std::string url = std::string(job.Security == TMailSecurity::ImplicitTls ? "smtps://" : "smtp://") +
                            job.Host + ":" + std::to_string(job.Port) + "/Velmarok";
    curl_slist* rcpt = nullptr;
    for (const std::string& r : job.Recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(rcpt, curl_slist_free_all);
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // No signals are used, as libcurl needs when it runs outside the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    // StartTls makes the connection fail unless the upgrade to TLS succeeds; ImplicitTls already
    // uses the smtps scheme.
    if (job.Security == TMailSecurity::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!job.User.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, job.User.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, job.Password.c_str());
    }
    const std::string from = "<" + job.From + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcptList.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, abort);
    // The transfer callback is only called while progress reporting is on.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(c);
    result.Ok = code == CURLE_OK;
    if (!result.Ok)
        result.Error = *error ? error : curl_easy_strerror(code);
    return result;
}

// ---------------------------------------------------------------- worker

TMailSender::~TMailSender()
{
    {
        // stop_ is set under the mutex so the worker cannot miss the change between its check and
        // its wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TMailSender::Post(TMailJob job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // pending_ counts jobs queued or being sent; Run lowers it once a result is stored.
        pending_.fetch_add(1, std::memory_order_acq_rel);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

bool TMailSender::TakeResult(TMailResult& result)
{
    // The flag is checked without the lock, so polling stays cheap while no result is waiting.
    if (!finished_.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(mutex_);
    if (results_.empty())
        return false;
    result = std::move(results_.front());
    results_.pop_front();
    // Results come out in the order their jobs were sent, one per call.
    finished_ = !results_.empty();
    return true;
}

void TMailSender::Run()
{
    for (;;) {
        TMailJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // A stop ends the loop even while jobs are still queued; those jobs are never sent.
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job was moved out under the lock, so the send itself runs without holding the mutex.
        TMailResult r = SendMailNow(job, &stop_);
        {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(r));
            finished_ = true;
            pending_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
}

} // namespace vk
