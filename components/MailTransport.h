#pragma once
// Sending one e-mail over SMTP (libcurl): plain, with STARTTLS, or over an
// implicitly encrypted connection. A component hands its mails to a
// TMailSender, whose worker thread does the transfer, so that a step never
// waits for a server.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk {

enum class TMailSecurity : int32_t { None = 0, StartTls = 1, ImplicitTls = 2 };

struct TMailJob {
    std::string Host;
    int32_t Port = 25;
    std::string User, Password;
    TMailSecurity Security = TMailSecurity::None;
    std::string From;                       // sender address
    std::string FromName;                   // sender name
    std::vector<std::string> Recipients;
    std::string Subject;
    std::vector<std::string> Body;          // lines, UTF-8
    std::vector<std::string> Attachments;   // local file names that exist
    std::string Date;                       // RFC 5322 date of the header
};

struct TMailResult {
    bool Ok = false;
    std::string Error;   // in the current UI language when the mail was refused before sending
};

// Why the mail cannot be sent as it stands (a line break in a header field,
// no recipient); empty when it can.
std::string CheckMail(const TMailJob& job);

// The message as it goes over the wire after DATA: headers, a blank line,
// the text (and the attachments as a MIME multipart with this boundary);
// lines end with CR LF.
std::string ComposeMail(const TMailJob& job, const std::string& boundary);

// Sends one mail; blocks until the server has answered or the transfer has
// failed. abort, when set, ends the transfer early.
TMailResult SendMailNow(const TMailJob& job, const std::atomic<bool>* abort = nullptr);

// One worker thread per sender, started with the first mail; mails go out
// one after the other in the order posted.
class TMailSender {
public:
    TMailSender() = default;
    ~TMailSender();
    TMailSender(const TMailSender&) = delete;
    TMailSender& operator=(const TMailSender&) = delete;

    void Post(TMailJob job);
    // True while a mail is waiting or being sent.
    bool Busy() const { return pending_.load(std::memory_order_acquire) > 0; }
    // Takes the result of the oldest finished mail not yet taken.
    bool TakeResult(TMailResult& result);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TMailJob> jobs_;
    std::deque<TMailResult> results_;
    std::atomic<int> pending_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vk
