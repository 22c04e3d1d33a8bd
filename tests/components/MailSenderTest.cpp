// The e-mail sender: the mail it builds from its settings and inputs, and
// what a local SMTP server receives from it.
#include "components/BT_Email_Senden.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "support/ComponentKit.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vk;

namespace {

using Strings = std::vector<std::string>;

// Drives the text inputs of a sender the way wires from string outputs do.
struct MailBench {
    // c is the sender on the bench; src is a free component whose outputs stand in for the wires
    // feeding c's inputs, one output per input.
    std::unique_ptr<TBTEmailSenden> c = MakeObject<TBTEmailSenden>();
    std::unique_ptr<TIOBauteil> src = MakeObject<TIOBauteil>();

    // Selects UI language 1 for the bench's lifetime, and the destructor switches back to 0. The
    // label "Plant 7" becomes the mail's FromName and the display name in its From header.
    MailBench()
    {
        SetUiLanguage(1);
        c->SetLabel("Plant 7");
        wire();
    }
    ~MailBench() { SetUiLanguage(0); }
    // Gives src one output per input of c and points input i at output i. It must run again after
    // any change of the input count so that added inputs also get a driver. Output 0 is the SND
    // line and starts high; the others carry text.
    void wire()
    {
        src->SetOutputCount(c->InputCount);
        for (int i = 0; i < c->InputCount; ++i) {
            src->Out(i).Name = i == 0 ? "SND" : "$";
            c->In(i).Driver = &src->Out(i);
        }
        src->Out(0).Value = kHigh;
    }
    // Inputs are SND, the recipients text (1), the subject text (2), then $P1..$Pn from input 3
    // on. For example, 12 placeholders give 15 inputs, the last named $P12.
    void placeholders(int n)
    {
        c->SetInputCount(n + 3);
        wire();
    }
    // Sets the text on src's output, which c reads through the driver of input `input`.
    void text(int input, const std::string& t) { src->Out(input).Text = t; }
    // Sets the SND level and steps the sender once. As the server tests show, only a falling edge
    // starts a mail.
    void send(bool level)
    {
        src->Out(0).Value = level ? kHigh : kLow;
        c->Calculate();
    }
    bool high(int output) const { return c->Out(output).Value >= kThreshold; }
};

// Output indices on the sender: the message text, the error flag and the busy flag.
constexpr int kMsg = 0, kErr = 1, kBusy = 2;

} // namespace

TEST(MailSender, PinsAndTheMailBuiltFromTheInputs)
{
    MailBench b;
    EXPECT_EQ(b.c->Inputs[0]->Name, "|SND");
    EXPECT_EQ(b.c->Inputs[3]->Name, "$P1");
    EXPECT_EQ(b.c->Outputs[kBusy]->Name, "BSY");   // the top output
    b.placeholders(12);
    EXPECT_EQ(b.c->Inputs.back()->Name, "$P12");
    // Input 2+i is $Pi, so the placeholders carry v1..v12.
    for (int i = 1; i <= 12; ++i)
        b.text(2 + i, "v" + std::to_string(i));
    // "$P12" must become v12, not v1 followed by "2". "$P1" appears twice and both occurrences are
    // replaced.
    b.c->Body = {"Level $P1 in tank $P12, again $P1.", "$P2$P2", "no marks"};
    // Stored recipients come out trimmed, and the blank entries are dropped.
    b.c->Recipients = {" fixed@z.example ", "", "  "};
    test::TempDir dir;
    // Only the attachment that exists on disk reaches the job; missing.txt is left out.
    b.c->Attachments = {dir.write("here.txt", "x"), dir.file("missing.txt")};

    // The To input is split at ';', each part is trimmed and empty parts are dropped. The parts
    // follow the fixed recipients in order.
    const struct {
        const char* to;
        Strings recipients;
    } cases[] = {
        {"a@x.example;b@y.example", {"fixed@z.example", "a@x.example", "b@y.example"}},
        {"a@x.example;", {"fixed@z.example", "a@x.example"}},
        {"  a@x.example ; ;b@y.example  ", {"fixed@z.example", "a@x.example", "b@y.example"}},
        {"", {"fixed@z.example"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.to);
        b.text(1, k.to);
        const TMailJob job = b.c->BuildMail();
        EXPECT_EQ(job.Recipients, k.recipients);
        EXPECT_EQ(job.Body, (Strings{"Level v1 in tank v12, again v1.", "v2v2", "no marks"}));
        EXPECT_EQ(job.Attachments, (Strings{dir.file("here.txt")}));
        EXPECT_EQ(job.FromName, "Plant 7");
    }
}

TEST(MailSender, StreamKeepsTheFieldsAndHidesThePassword)
{
    MailBench b;
    b.c->Host = "mail.example";
    b.c->Port = 2525;
    b.c->User = "plant";
    b.c->Password = "s3cret-Pässwort";
    b.c->SenderAddress = "plant@example";
    b.c->Body = {"line 1", "line 2"};
    b.c->Attachments = {"a.txt"};
    b.c->Recipients = {"boss@example"};
    b.c->Encryption = 2;
    // The saved record must not hold the password as plain bytes.
    const test::Bytes record = test::saved(*b.c);
    const std::string bytes(record.begin(), record.end());
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);

    const auto load = [](const test::Bytes& data, int version) {
        TStream s(data, false);
        TReader r(s);
        auto c = MakeObject<TBTEmailSenden>();
        c->LoadFromStream(r, version);
        EXPECT_EQ(s.remaining(), 0u);
        return c;
    };
    // At version 46 the password, recipients and encryption come back, and saving the copy gives
    // the same bytes.
    auto copy = load(record, 46);
    EXPECT_EQ(copy->Password, "s3cret-Pässwort");
    EXPECT_EQ(copy->Recipients, b.c->Recipients);
    EXPECT_EQ(copy->Encryption, 2);
    EXPECT_EQ(test::saved(*copy), record);

    // A record of file version 41 ends before the recipients and the
    // encryption, and holds the password in the clear.
    b.c->Password = "plain";
    b.c->Recipients.clear();
    b.c->Encryption = 0;
    test::Bytes old = test::saved(*b.c);
    old.resize(old.size() - 4);   // two one-byte integers: 0 recipients, encryption 0
    // Swaps the obscured form of "plain" back to clear text. The byte before it is set to 5, the
    // clear string's length, because the obscured form may differ in length.
    const std::string stored = ObscurePassword("plain");
    const std::string oldBytes(old.begin(), old.end());
    const size_t at = oldBytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    std::string clear = oldBytes;
    clear.replace(at, stored.size(), "plain");
    clear[at - 1] = char(5);   // the string's length byte
    // Loading as version 41 must use every byte and read the password without unobscuring it.
    auto older = load(test::Bytes(clear.begin(), clear.end()), 41);
    EXPECT_EQ(older->Password, "plain");
    EXPECT_TRUE(older->Recipients.empty());
    EXPECT_EQ(older->Encryption, 0);
    EXPECT_EQ(older->Body, b.c->Body);
}

// Starts a Python SMTP server that accepts user plant with password pw and stores the n-th mail in
// dir as n.eml, with its envelope in n.env. SetUp then configures the bench, sets subject "Alarm"
// and $P1 "A1", and raises SND.
class MailServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start(std::string(VK_TEST_SOURCE_DIR) + "/support/smtp_server.py",
                                 {QString::fromStdString(dir.path()), "plant", "pw"}))
            << server.Error();
        b.c->Host = "127.0.0.1";
        b.c->Port = server.Port();
        b.c->User = "plant";
        b.c->Password = "pw";
        b.c->SenderAddress = "plant@example.org";
        b.c->Recipients = {"boss@example.org"};
        b.c->Body = {"Tank $P1 is full.", ".a line with a dot", "Ünïcode"};
        b.text(2, "Alarm");
        b.text(3, "A1");
        b.c->SimStart();
        b.send(true);
    }
    // Steps the component until the last mail is done.
    bool finish()
    {
        // Keeps calling Calculate so the sender can notice that the send has finished. Returns
        // false if BSY is still high when WaitUntil's limit of 20000 runs out.
        return test::WaitUntil(
            [this] {
                b.c->Calculate();
                return !b.high(kBusy);
            },
            20000);
    }
    bool received(int n) const { return std::filesystem::exists(dir.file(std::to_string(n) + ".eml")); }

    // Declared first, so it is built before SetUp passes its path to the server and destroyed
    // after server and b.
    test::TempDir dir;
    test::PythonPeer server;
    MailBench b;
};

TEST_F(MailServer, FallingEdgeSendsTheMessageAsComposed)
{
    // The rising edge at the set-up sent nothing.
    b.send(true);
    ASSERT_TRUE(finish());
    EXPECT_FALSE(received(1));
    // The falling edge: the step does not wait for the server.
    b.text(1, "ops@example.org;");
    b.send(false);
    // Right after the falling-edge step, BSY is already high while the mail is still under way.
    EXPECT_TRUE(b.high(kBusy));
    ASSERT_TRUE(finish());
    EXPECT_FALSE(b.high(kErr)) << b.c->Out(kMsg).Text;
    EXPECT_EQ(b.c->Out(kMsg).Text, "");
    ASSERT_TRUE(received(1));

    std::string mail = test::TempDir::read(dir.file("1.eml"));
    const QRegularExpression date("^Date: [^\r\n]+\r\n");
    ASSERT_TRUE(date.match(QString::fromStdString(mail)).hasMatch()) << mail;
    // The Date header changes from run to run, so it is masked before the whole message is
    // compared.
    mail = QString::fromStdString(mail).replace(date, "Date: *\r\n").toStdString();
    // To lists the fixed recipients and then the input's, separated by ", ". $P1 is replaced in
    // the body, and the lines end in CRLF.
    EXPECT_EQ(mail,
              "Date: *\r\n"
              "From: \"Plant 7\" <plant@example.org>\r\n"
              "To: boss@example.org, ops@example.org\r\n"
              "Subject: Alarm\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "Tank A1 is full.\r\n"
              ".a line with a dot\r\n"
              "Ünïcode\r\n");
    // The envelope holds the sender address, then one line per recipient.
    EXPECT_EQ(test::TempDir::read(dir.file("1.env")), "plant@example.org\nboss@example.org\nops@example.org\n");
}

TEST_F(MailServer, FailuresReachTheOutputsAndTheRunGoesOn)
{
    const struct {
        const char* what;
        std::function<void(MailBench&)> set;
    } cases[] = {
        {"refused login", [](MailBench& m) { m.c->Password = "wrong"; }},
        {"nobody listening", [](MailBench& m) { m.c->Port = test::FreeTcpPort(); }},
        {"line break in the subject", [](MailBench& m) { m.text(2, "Alarm\r\nBcc: all@example.org"); }},
        {"line break in a recipient", [](MailBench& m) { m.text(1, "a@example.org\nb@example.org"); }},
        // The sender's name is the component's label, which may hold lines.
        {"line break in the sender's name", [](MailBench& m) { m.c->SetLabel("Plant 7\r\nBcc: all@example.org"); }},
        // Encryption asked for is never dropped for a server that offers none.
        {"STARTTLS required", [](MailBench& m) { m.c->Encryption = 1; }},
        {"encrypted from the start", [](MailBench& m) { m.c->Encryption = 2; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case builds a fresh bench against the fixture's server port, so no setting leaks
        // into the next case.
        MailBench m;
        m.c->Host = "127.0.0.1";
        m.c->Port = b.c->Port;
        m.c->User = "plant";
        m.c->Password = "pw";
        m.c->SenderAddress = "plant@example.org";
        m.c->Recipients = {"boss@example.org"};
        m.text(2, "Alarm");
        k.set(m);
        m.c->SimStart();
        m.send(true);
        // Rising then falling edge, which starts the send.
        m.send(false);
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                m.c->Calculate();
                return !m.high(kBusy);
            },
            20000));
        EXPECT_TRUE(m.high(kErr));
        EXPECT_NE(m.c->Out(kMsg).Text, "");
        // No failing case delivered a mail, so the server never wrote 1.eml.
        EXPECT_FALSE(received(1));
    }
    // A good mail afterwards clears the error.
    b.send(false);
    ASSERT_TRUE(finish());
    EXPECT_FALSE(b.high(kErr));
    EXPECT_TRUE(received(1));
}

TEST(MailSender, DialogRowsAndWhatOKApplies)
{
    MailBench b;
    b.c->Port = 25;
    std::vector<MessageRequest> boxes;
    // Records each message box and answers IDOK, so a refused entry does not block the dialog.
    SetMessageBoxHandler([&](const MessageRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The hook checks the first 13 row labels, sets the placeholder count in row 0 and the port
    // text in row 3, checks that row 7 masks the password, then presses OK.
    const auto edit = [&](const char* port, int placeholders) {
        DialogHooks().RunModal = [&, port, placeholders](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            auto& rows = dlg.PropScrollbox->Rows;
            Strings labels;
            for (size_t i = 0; i < 13 && i < rows.size(); ++i)
                labels.push_back(rows[i]->Label);
            EXPECT_EQ(labels, (Strings{"Inputs", "SMTP", "Server", "Port", "Encryption", "ACCOUNT", "Login name",
                                       "Password", "Email address", "MESSAGE", "Receiver", "Text", "Attachments"}));
            dynamic_cast<TSpinPropEditor*>(rows.at(0)->Editor)->Spin->setValue(placeholders);
            dynamic_cast<TEditPropEditor*>(rows.at(3)->Editor)->Edit->setText(port);
            EXPECT_EQ(dynamic_cast<TEditPropEditor*>(rows.at(7)->Editor)->Edit->echoMode(), QLineEdit::Password);
            dlg.OKBtn->click();
            return dlg.result();
        };
        return b.c->EditProperties();
    };
    // A port that is no whole number is refused; the input count is applied.
    EXPECT_EQ(edit("25x", 12), 1);
    EXPECT_EQ(b.c->InputCount, 15);
    EXPECT_EQ(b.c->Inputs.back()->Name, "$P12");
    EXPECT_EQ(b.c->Port, 25);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("25x"), std::string::npos);

    // A valid port is applied without a box; 1 placeholder gives 4 inputs.
    EXPECT_EQ(edit("587", 1), 1);
    EXPECT_EQ(b.c->Port, 587);
    EXPECT_EQ(b.c->InputCount, 4);
    EXPECT_EQ(boxes.size(), 1u);
    // Restores the default hooks and removes the message handler so later tests see real dialogs.
    DialogHooks() = TDialogHooks{};
    SetMessageBoxHandler({});
}
