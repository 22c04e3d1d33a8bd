#pragma once
// The e-mail sender: a falling edge of "|SND" sends a mail whose server,
// account, sender, fixed recipients, text and attachments are set in the
// dialog; the circuit adds recipients ("$TO"), the subject ("$SUB") and the
// texts of the placeholders $P1, $P2, ... in the text. The transfer runs on
// a worker thread; "BSY" is high while mails are on their way, "ERR" high
// and "$MSG" the reason when the last one failed.
#include "components/MailTransport.h"
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

extern const TComponentRow kMailSenderRow;

// The password as the project stores it: not in the clear, but the same
// password comes back on every machine. Older projects hold it in the
// clear; those read as they are.
std::string ObscurePassword(const std::string& password);
std::string RevealPassword(const std::string& stored);

class TBTEmailSenden : public TStamped<TGrundBT, kMailSenderRow> {
    VK_CLASS(TBTEmailSenden)
public:
    TBTEmailSenden();
    ~TBTEmailSenden() override;

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override {}
    void NameInputs() override;
    bool AcceptsPinCounts(int32_t inputs, int32_t outputs) const override;

    // The mail a falling edge sends now, from the inputs' current texts.
    TMailJob BuildMail() const;
    int PlaceholderCount() const { return InputCount - 3; }

    bool LastSend = false;
    std::string Host;
    int32_t Port = 25;
    std::string User, Password, SenderAddress;
    std::vector<std::string> Recipients, Body, Attachments;
    // 0 none ("---"), 1 "TLS" (STARTTLS), 2 "SSL/TLS" (encrypted from the start).
    int32_t Encryption = 0;

private:
    void Send();
    void ShowResult(const TMailResult& r);
    std::unique_ptr<TMailSender> Sender;
    bool ShownBusy = false;
};

void RegisterMailSenderClasses();

} // namespace vk
