/*
 * Sends e-mail through a TMailSender on a falling edge of the first input and reports the outcome
 * on three status outputs. BuildMail merges the dialog's settings with the current input texts:
 * list and "$TO" recipients, the subject, and placeholder texts substituted into each body line.
 * Send checks the job with CheckMail and posts it. Each later Calculate drains the sender's
 * results into the error and message outputs and mirrors its busy state. The stream stores the
 * password through ObscurePassword, and holds recipients and encryption only from the file
 * versions that added them.
 */
#include "components/BT_Email_Senden.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QLineEdit>

#include <algorithm>

namespace vk {

const TComponentRow kMailSenderRow{
    .ClassName = "TBTEmailSenden", .Prefix = {"@mail", "@mail", "@mail"},
    .DefaultName = {"@mail", "@mail", "@mail"},
    .HelpContext = 18567, .Inputs = 4, .Outputs = 3, .OutputNames = "$MSG ERR BSY",
    .MinInputs = 4, .MaxInputs = 23, .HasDialog = true};

namespace {

// Input indices: the send trigger, "$TO", "$SUB", then the placeholder inputs, the first of which
// is $P1.
constexpr int kSend = 0, kTo = 1, kSubject = 2, kFirstPlaceholder = 3;
// Outputs from the bottom: the last error's text, its flag, busy.
constexpr int kMessageOut = 0, kErrorOut = 1, kBusyOut = 2;
// File versions from which the stream holds the recipient list and the encryption setting.
constexpr int32_t kFileVersionRecipients = 42;
constexpr int32_t kFileVersionEncryption = 46;

// Leads every obscured password, so that RevealPassword can tell it apart from a password stored
// in the clear.
const char kObscuredMark[] = "~vk1~";

// A fixed key stream: the stored form is unreadable at a glance, not secret
// to someone who has this program.
std::string keyed(std::string bytes)
{
    // Each byte is XORed with the top byte of a state that advances once per byte from a fixed
    // start. Applying keyed twice therefore gives the input back, which ObscurePassword and
    // RevealPassword both rely on.
    uint32_t state = 0x6D2B79F5u;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(static_cast<unsigned char>(c) ^ (state >> 24));
    }
    return bytes;
}

std::string trimmed(const std::string& s)
{
    // Only spaces and tabs are cut; an all-blank text gives an empty one.
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> readLines(TReader& r, const char* what)
{
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    // Every line takes at least one byte.
    if (n < 0 || size_t(n) > r.stream().remaining())
        r.fail(std::string("bad number of ") + what, at);
    std::vector<std::string> lines;
    lines.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        lines.push_back(r.ReadString());
    return lines;
}

void writeLines(TWriter& w, const std::vector<std::string>& lines)
{
    w.WriteInteger(int32_t(lines.size()));
    for (const std::string& l : lines)
        w.WriteString(l);
}

void replaceAll(std::string& text, const std::string& mark, const std::string& by)
{
    // The search resumes after the inserted text, so a replacement that contains the mark is not
    // replaced again and the loop ends.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

} // namespace

std::string ObscurePassword(const std::string& password)
{
    if (password.empty())
        return {};
    // The key-streamed bytes are Base64-encoded so that the stored form is plain text, and the
    // mark is put in front of them.
    return kObscuredMark + QByteArray::fromStdString(keyed(password)).toBase64().toStdString();
}

std::string RevealPassword(const std::string& stored)
{
    // Text without the mark at its start is a password from an older project, stored in the clear,
    // and comes back unchanged.
    if (stored.rfind(kObscuredMark, 0) != 0)
        return stored;
    const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(stored.substr(sizeof kObscuredMark - 1)));
    return keyed(data.toStdString());
}

TBTEmailSenden::TBTEmailSenden() = default;
TBTEmailSenden::~TBTEmailSenden() = default;

bool TBTEmailSenden::AcceptsPinCounts(int32_t inputs, int32_t outputs) const
{
    // Projects of the first versions have no status outputs.
    return inputs >= 4 && inputs <= 23 && (outputs == 0 || outputs == 3);
}

void TBTEmailSenden::NameInputs()
{
    NamePins(true, 0, {"|SND", "$TO", "$SUB"});
    // Placeholder names count from 1: input 3 is "$P1" and input 4 is "$P2".
    for (int i = kFirstPlaceholder; i < InputCount; ++i)
        In(i).SetName("$P" + std::to_string(i - kFirstPlaceholder + 1));
}

TMailJob TBTEmailSenden::BuildMail() const
{
    TMailJob job;
    job.Host = Host;
    job.Port = Port;
    job.User = User;
    job.Password = Password;
    // Values outside 0 to 2 are clamped to the nearest mode.
    job.Security = TMailSecurity(std::clamp(Encryption, 0, 2));
    job.From = trimmed(SenderAddress);
    job.FromName = GetLabel();
    // Blank entries of the fixed list are skipped, and the others are trimmed.
    for (const std::string& r : Recipients)
        if (!trimmed(r).empty())
            job.Recipients.push_back(trimmed(r));
    // "a@x;b@y" adds both; an empty part adds nothing.
    const std::string to = trimmed(InputText(kTo));
    // The loop runs once past the last semicolon. "a@x;b@y" gives the parts "a@x" and "b@y",
    // "a@x;" gives "a@x" and an empty part, and an empty input gives one empty part, which is
    // dropped.
    for (size_t start = 0; start <= to.size();) {
        size_t end = to.find(';', start);
        if (end == std::string::npos)
            end = to.size();
        const std::string part = trimmed(to.substr(start, end - start));
        if (!part.empty())
            job.Recipients.push_back(part);
        start = end + 1;
    }
    job.Subject = InputText(kSubject);
    // The highest number first, so that $P12 is not taken for $P1 and a "2".
    std::vector<std::pair<std::string, std::string>> placeholders;
    for (int i = InputCount - 1; i >= kFirstPlaceholder; --i)
        placeholders.emplace_back("$P" + std::to_string(i - kFirstPlaceholder + 1), InputText(i));
    // Each line is substituted on its own copy, so Body keeps its marks for the next mail.
    for (std::string line : Body) {
        for (const auto& [mark, text] : placeholders)
            replaceAll(line, mark, text);
        job.Body.push_back(std::move(line));
    }
    for (const std::string& a : Attachments) {
        // Attachments whose file is not found are left out without a message.
        const std::string file = ToLocalPath(trimmed(a));
        if (!file.empty() && FileExists(file))
            job.Attachments.push_back(file);
    }
    job.Date = QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString();
    return job;
}

void TBTEmailSenden::Send()
{
    TMailJob job = BuildMail();
    // A job that CheckMail rejects never reaches the sender; its reason goes straight to the
    // status outputs.
    if (std::string why = CheckMail(job); !why.empty()) {
        ShowResult({false, why});
        return;
    }
    // The sender is made for the first mail that passes the check and is kept for later mails and
    // runs.
    if (!Sender)
        Sender = std::make_unique<TMailSender>();
    Sender->Post(std::move(job));
}

void TBTEmailSenden::ShowResult(const TMailResult& r)
{
    if (OutputCount < 3)
        return;
    SetOutputHigh(kErrorOut, !r.Ok);
    SetOutputText(kMessageOut, r.Ok ? std::string() : r.Error);
}

void TBTEmailSenden::Calculate()
{
    const bool level = InputHigh(kSend);
    // LastSend follows every change, and only the high-to-low change sends.
    if (level != LastSend) {
        LastSend = level;
        if (!level)
            Send();
    }
    if (Sender) {
        TMailResult r;
        // Every result that has arrived since the last step is shown in order, so the latest one
        // stays on the outputs.
        while (Sender->TakeResult(r))
            ShowResult(r);
        const bool busy = Sender->Busy();
        // The busy pin is written only when the state changes, and ShownBusy holds what was last
        // written.
        if (busy != ShownBusy && OutputCount >= 3) {
            ShownBusy = busy;
            SetOutputHigh(kBusyOut, busy);
        }
    }
}

void TBTEmailSenden::SimStart()
{
    if (OutputCount < 3)
        return;
    // A sender left over from an earlier run may still be busy, so the busy output starts from its
    // actual state.
    ShownBusy = Sender && Sender->Busy();
    SetOutputHigh(kBusyOut, ShownBusy);
    SetOutputHigh(kErrorOut, false);
    SetOutputText(kMessageOut, {});
}

void TBTEmailSenden::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    const auto [cx, cy] = BodyCentre();
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 38;
    canvas.Font.Style = 0;
    canvas.Font.Color = Selected ? kSelectedColor : clBlack;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - canvas.TextWidth("@mail") / 2, cy - 24, "@mail");
}

void TBTEmailSenden::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(Host);
    w.WriteInteger(Port);
    w.WriteString(User);
    w.WriteString(ObscurePassword(Password));
    w.WriteString(SenderAddress);
    writeLines(w, Body);
    writeLines(w, Attachments);
    writeLines(w, Recipients);
    w.WriteInteger(Encryption);
}

void TBTEmailSenden::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Host = r.ReadString();
    Port = r.ReadInteger();
    User = r.ReadString();
    Password = RevealPassword(r.ReadString());
    SenderAddress = r.ReadString();
    Body = readLines(r, "text lines");
    Attachments = readLines(r, "attachments");
    Recipients.clear();
    Encryption = 0;
    // Fields added in later versions get their defaults first, so older files leave no recipients
    // and no encryption.
    if (version >= kFileVersionRecipients)
        Recipients = readLines(r, "recipients");
    if (version >= kFileVersionEncryption) {
        const size_t at = r.stream().position();
        Encryption = r.ReadInteger();
        if (Encryption < 0 || Encryption > 2)
            r.fail("bad encryption", at);
    }
    // Projects without status outputs get the three outputs on loading.
    if (OutputCount != 3)
        SetOutputCount(3);
}

int TBTEmailSenden::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    int placeholders = PlaceholderCount();
    std::string host = Host, portText = std::to_string(Port), user = User, password = Password;
    std::string sender = SenderAddress;
    int encryption = Encryption;
    TStringList recipients = Recipients, body = Body, attachments = Attachments;
    // One to twenty placeholders which, with the three fixed inputs, gives the 4 to 23 inputs that
    // the row allows.
    box.AddSpin(Translate("Eingänge"), placeholders, 1, 20, 64);
    box.AddCaption("SMTP");
    box.AddEdit("Server", host, 0, 220);
    box.AddEdit("Port", portText, 0, 64);
    box.AddCombo(Translate("Verschlüsselung"), encryption, {"---", "TLS", "SSL/TLS"}, 64);
    box.AddCaption("ACCOUNT");
    box.AddEdit("Login name", user, 0, 220);
    TEditPropEditor* secret = box.CreateEditRow("Password", password, 0, 220);
    secret->Edit->setEchoMode(QLineEdit::Password);
    secret->Edit->setStyleSheet("lineedit-password-character: 164");
    box.AddEdit("Email address", sender, 0, 220);
    box.AddCaption("MESSAGE");
    box.AddMemo(Translate("Empfänger"), recipients, 220, 50);
    box.AddMemo(Translate("Text"), body, 220, 150);
    box.AddMemo("Attachments", attachments, 220, 50);
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // A dialog that does not return 1 changes nothing.
    if (result != 1)
        return result;
    SetInputCount(placeholders + 3);
    Host = host;
    User = user;
    Password = password;
    SenderAddress = sender;
    Encryption = encryption;
    Recipients = recipients;
    Body = body;
    Attachments = attachments;
    optionRows.Apply(*this);
    int32_t port = 0;
    // Besides what ParseInteger refuses, any text containing '$', 'x' or 'X' is refused. The port
    // then stays as it was, while the other settings have already been applied.
    if (TIniFile::ParseInteger(trimmed(portText), port) && trimmed(portText).find_first_of("$xX") == std::string::npos)
        Port = port;
    else
        MessageBox("'" + portText + "' is not a valid integer value", "", MB_OK, MB_ICONERROR);
    return result;
}

void RegisterMailSenderClasses()
{
    RegisterClass<TBTEmailSenden>();
}

} // namespace vk
