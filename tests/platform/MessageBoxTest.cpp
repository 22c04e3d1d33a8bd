/*
 * Checks the message-box layer in four parts. MakeMessageRequest splits flag words into a button
 * set, an icon and a default answer, and TitleText flattens captions onto one line. An installed
 * handler receives every request, from any thread. BuildMessageBox and MessageBoxAnswer turn a
 * request into a QMessageBox and map its clicked button back to an ID. With no handler on the
 * offscreen platform, a box answers with its default button instead of waiting. HandlerGuard
 * resets the handler when a test ends.
 */
#include "platform/MessageBox.h"
#include "platform/MessageBoxWidget.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vk;

namespace {

// Clears the handler in its destructor, so even an assertion that leaves the test early does not
// leave a lambda holding references to dead locals for later tests.
struct HandlerGuard {
    ~HandlerGuard() { SetMessageBoxHandler(nullptr); }
};

} // namespace

TEST(MessageBox, RequestSplitsFlagsAndFindsTheDefault)
{
    // Flags may sit in either argument: MB_ICONQUESTION among the buttons or MB_DEFBUTTON2 among
    // the icons still lands in the right field. The default comes from the MB_DEFBUTTONn bits and
    // falls back to the first button when the set has no such button, so MB_OK with MB_DEFBUTTON3
    // gives IDOK.
    struct Case { int buttons, icon; int wantButtons, wantIcon, wantDefault; } cases[] = {
        {MB_OK, 0, MB_OK, 0, IDOK},
        {MB_OKCANCEL, MB_ICONWARNING, MB_OKCANCEL, MB_ICONWARNING, IDOK},
        {MB_YESNO | MB_ICONQUESTION, 0, MB_YESNO, MB_ICONQUESTION, IDYES},
        {MB_YESNO, MB_ICONQUESTION | MB_DEFBUTTON2, MB_YESNO, MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, MB_ICONERROR, MB_YESNOCANCEL, MB_ICONERROR, IDCANCEL},
        {MB_OK | MB_DEFBUTTON3, MB_ICONINFORMATION, MB_OK, MB_ICONINFORMATION, IDOK},   // no third button
        {MB_RETRYCANCEL, 0, MB_RETRYCANCEL, 0, IDRETRY},
        {0xE, 0, MB_OK, 0, IDOK},   // unknown button set
    };
    for (const auto& c : cases) {
        MessageRequest r = MakeMessageRequest("t", "c", c.buttons, c.icon);
        // Each failure message prints the input pair, since the table rows carry no names of their
        // own.
        EXPECT_EQ(r.buttons, c.wantButtons) << c.buttons << "/" << c.icon;
        EXPECT_EQ(r.icon, c.wantIcon) << c.buttons << "/" << c.icon;
        EXPECT_EQ(r.defaultResult, c.wantDefault) << c.buttons << "/" << c.icon;
    }
}

TEST(MessageBox, CaptionsTakeOneLineAndTextsKeepTheirs)
{
    // Each carriage return and each line feed becomes one space, so "\r\n" yields two spaces and
    // breaks at either end leave spaces there; an empty name stays empty.
    struct Case {
        const char* name;
        const char* title;
    } const cases[] = {
        {"SORVEK\rUSB relay card", "SORVEK USB relay card"},
        {"ELV\nWettersensor", "ELV Wettersensor"},
        {"A\r\nB\rC\n\nD", "A B C  D"},
        {"\rfront and back\n", " front and back "},
        {"one line", "one line"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleText(c.name), c.title) << c.name;
        // The name is passed as the caption to check that MakeMessageRequest flattens it the same
        // way, while the message text keeps its line break.
        const MessageRequest r = MakeMessageRequest("line 1\rline 2", c.name, MB_OK, 0);
        EXPECT_EQ(r.caption, c.title) << c.name;
        EXPECT_EQ(r.text, "line 1\rline 2");
    }
}

TEST(MessageBox, HandlerAnswersAndSeesTheRequest)
{
    HandlerGuard guard;
    std::vector<MessageRequest> asked;
    // The handler records every request and answers IDNO whatever the buttons are, so the returned
    // IDNO shows that the handler, not a window, answered.
    SetMessageBoxHandler([&](const MessageRequest& r) {
        asked.push_back(r);
        return IDNO;
    });
    EXPECT_EQ(MessageBox("Datei überschreiben?", "Frage", MB_YESNO, MB_ICONQUESTION), IDNO);
    // ShowMessage goes through the same handler as a plain MB_OK request, which is why the second
    // entry has MB_OK buttons.
    ShowMessage("Fertig");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Datei überschreiben?");
    EXPECT_EQ(asked[0].caption, "Frage");
    EXPECT_EQ(asked[0].buttons, MB_YESNO);
    EXPECT_EQ(asked[0].icon, MB_ICONQUESTION);
    EXPECT_EQ(asked[1].text, "Fertig");
    EXPECT_EQ(asked[1].buttons, MB_OK);

    // Boxes from another thread reach the handler too.
    int fromThread = 0;
    // The thread is joined before the check, so fromThread is read only after the call has
    // returned.
    std::thread([&] { fromThread = MessageBox("x", "y", MB_OKCANCEL, 0); }).join();
    EXPECT_EQ(fromThread, IDNO);
}

TEST(MessageBox, HeadlessWithoutHandlerNeverBlocks)
{
    // The tests run on the offscreen platform: the default button answers.
    EXPECT_EQ(MessageBox("a", "b", MB_YESNO, MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    // Without MB_DEFBUTTONn the first button is the default, so OK/Cancel answers IDOK and
    // Yes/No/Cancel answers IDYES.
    EXPECT_EQ(MessageBox("a", "b", MB_OKCANCEL, 0), IDOK);
    int fromThread = 0;
    std::thread([&] { fromThread = MessageBox("a", "b", MB_YESNOCANCEL, 0); }).join();
    EXPECT_EQ(fromThread, IDYES);
}

TEST(MessageBox, WindowCarriesTheRequestAndMapsTheAnswer)
{
    MessageRequest r = MakeMessageRequest("Speichern?", "Velmarok", MB_YESNOCANCEL | MB_DEFBUTTON2, MB_ICONWARNING);
    auto box = BuildMessageBox(r);
    EXPECT_EQ(box->windowTitle(), "Velmarok");
    EXPECT_EQ(box->text(), "Speichern?");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // defaultButton returns a QPushButton and is cast so it compares with the QAbstractButton from
    // button().
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    // Cancel becomes the escape button, which is why closing without a click below reads as
    // IDCANCEL and not as the IDNO default.
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(MessageBoxAnswer(*box, r), IDCANCEL);   // closed without a click
    box->button(QMessageBox::Yes)->click();
    EXPECT_EQ(MessageBoxAnswer(*box, r), IDYES);

    // Without Cancel, closing the window gives the default button.
    MessageRequest ok = MakeMessageRequest("Fertig", "", MB_OK, MB_ICONINFORMATION);
    auto info = BuildMessageBox(ok);
    EXPECT_EQ(info->standardButtons(), QMessageBox::Ok);
    EXPECT_FALSE(info->windowTitle().isEmpty());   // the application name
    // With only OK, the unclicked box falls back to the default answer IDOK.
    EXPECT_EQ(MessageBoxAnswer(*info, ok), IDOK);
}
