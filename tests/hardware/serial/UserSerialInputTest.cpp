// The user-configured serial input against a device on a pseudo-terminal:
// lines split at the separator, line ends, lines that never end, the line
// modes at the start of a run, and the settings as the stream keeps them.
#include "hardware/serial/IO_UserInterface.h"

#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/InstrumentLine.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLineEdit>

using namespace vk;
using namespace vk::test;

namespace {

class UserLine : public InstrumentLine {
protected:
    UserLine()
    {
        u.SetComNumber(kCom);
        Attach(u);
    }
    std::vector<long double> Values()
    {
        std::vector<long double> v;
        for (int i = 0; i < u.Channels().PinCount(); ++i)
            v.push_back(u.Channels().GetValue(i));
        return v;
    }
    // Sends bytes and steps until they are all taken.
    void Feed(const std::string& bytes)
    {
        const int before = u.GetComm()->InQueCount();
        dev.Send(bytes);
        ASSERT_TRUE(PumpUntil([&] { return u.GetComm()->InQueCount() >= before + int(bytes.size()); }));
        ASSERT_TRUE(StepUntil(u, [&] { return u.GetComm()->InQueCount() == 0; }));
    }
    TUserInterface u;
};

} // namespace

TEST_F(UserLine, FieldsAtTheSeparatorSetTheChannelsAndCrLfEndsOneLine)
{
    struct Case {
        const char* separator;
        int channels;
        const char* bytes;
        std::vector<long double> values;
    } const cases[] = {
        {";", 2, "1;2;3\r", {1, 2}},
        {";", 3, "4;5\r\n", {4, 5, 0}},     // CR LF: no empty second line that clears them
        {"\\", 2, "$1F\\ -2,5 \n", {31, -2.5L}},
        {",", 2, "TRUE,%101\n\n\n", {5, 5}},
        {"\t", 3, "1\t2", {-1, -1, -1}},    // no line end yet
    };
    u.SimStart();
    for (const Case& c : cases) {
        u.Channels().Separator = c.separator;
        u.Channels().SetChannelCount(c.channels);
        for (int i = 0; i < c.channels; ++i)
            u.Channels().SetValue(i, -1);
        Feed(c.bytes);
        EXPECT_EQ(Values(), c.values) << c.bytes;
    }
    Feed("\r");
    EXPECT_EQ(Values(), (std::vector<long double>{1, 2, 0}));
    u.SimStop();
}

// The line had no bound: a device that never sent CR or LF grew it for as
// long as the run went on, and the pile was decoded when an end came.
TEST_F(UserLine, ALineLongerThanTheBufferIsDroppedWhole)
{
    u.Channels().Separator = ";";
    u.Channels().SetChannelCount(2);
    u.SimStart();
    Feed("1;2\n");
    ASSERT_EQ(Values(), (std::vector<long double>{1, 2}));
    // In pieces the pseudo-terminal holds at once.
    for (size_t sent = 0; sent <= TDeviceLine::Capacity; sent += 1024)
        Feed(std::string(1024, '9'));
    Feed(";8\n");
    EXPECT_EQ(Values(), (std::vector<long double>{1, 2}));
    EXPECT_EQ(u.Channels().DroppedLines, 1);
    Feed("3;4\n");
    EXPECT_EQ(Values(), (std::vector<long double>{3, 4}));
    u.SimStop();
}

TEST_F(UserLine, TheLineModesAreSetAtEveryStartAndTheLineSettingsApplied)
{
    ScopedRecordedLines lines;
    u.BaudIndex = 12; // 115200
    u.Channels().DTRMode = 1;
    u.Channels().RTSMode = 2;
    u.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 115200u);
    EXPECT_TRUE(lines.State().Dtr());
    EXPECT_FALSE(lines.State().Rts());
    u.SimStop();

    // "---" leaves the lines as the port object opened them.
    u.Channels().DTRMode = 0;
    u.Channels().RTSMode = 0;
    lines.State().ClearLog();
    Attach(u);
    u.SimStart();
    for (const std::string& entry : lines.State().Log())
        EXPECT_TRUE(entry.rfind("DTR", 0) != 0 && entry.rfind("RTS", 0) != 0) << entry;
    u.SimStop();
}

TEST(UserInput, PageRowsAndStream)
{
    HwTestEnv env;
    TSerialPortTable table;
    TUserInterface u;
    EXPECT_EQ(u.Name, "User Interface");
    EXPECT_EQ(u.PinCount(), 1);
    EXPECT_EQ(u.Channels().Pins[0]->Name, "Kanal 1");

    u.ConfigDialog = u.CreateConfigDialog();
    u.getKonfigData();
    auto* baud = qobject_cast<QComboBox*>(u.SettingsEditor("Baud"));
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(baud->currentText(), "9600");
    auto* dtr = qobject_cast<QComboBox*>(u.SettingsEditor("DTR"));
    ASSERT_NE(dtr, nullptr);
    EXPECT_EQ(dtr->count(), 3);
    auto* sep = qobject_cast<QLineEdit*>(u.SettingsEditor("Separator"));
    ASSERT_NE(sep, nullptr);
    EXPECT_EQ(sep->maxLength(), 1);
    baud->setCurrentIndex(8); // 19200
    dtr->setCurrentIndex(1);
    sep->setText("");
    static_cast<THwPropDialog*>(u.ConfigDialog)->OkClick();
    u.ApplyConfig();
    delete u.ConfigDialog;
    u.ConfigDialog = nullptr;
    EXPECT_EQ(u.BaudIndex, 8);
    EXPECT_EQ(u.Channels().DTRMode, 1);

    u.Channels().SetChannelCount(3);
    u.Channels().RTSMode = 2;
    u.ParityIndex = 2;
    u.StopBitsIndex = 2;
    u.DataBitsIndex = 3;
    u.SetComNumber(4);
    TStream s(true);
    TWriter w(s);
    u.writeToStream(s, w);
    EXPECT_EQ(u.Channels().Separator, "\\") << "an empty separator is saved as \\";
    s.seek(0);
    TReader r(s);
    TUserInterface copy;
    copy.readFromStream(s, r);
    EXPECT_EQ(copy.ComNumber(), 4);
    EXPECT_EQ(copy.BaudIndex, 8);
    EXPECT_EQ(copy.ParityIndex, 2);
    EXPECT_EQ(copy.StopBitsIndex, 2);
    EXPECT_EQ(copy.DataBitsIndex, 3);
    EXPECT_EQ(copy.PinCount(), 3);
    EXPECT_EQ(copy.Channels().Separator, "\\");
    EXPECT_EQ(copy.Channels().DTRMode, 1);
    EXPECT_EQ(copy.Channels().RTSMode, 2);

    copy.Channels().Separator = ";";
    TStream s2(true);
    TWriter w2(s2);
    copy.writeToStream(s2, w2);
    s2.seek(0);
    TReader r2(s2);
    TUserInterface again;
    again.readFromStream(s2, r2);
    EXPECT_EQ(again.Channels().Separator, ";");
}
