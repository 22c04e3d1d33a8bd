// The IBP instrument against one played on a pseudo-terminal: requests and
// lines of "/"-separated values, the channel count, the watchdog on the
// program clock, and lines that never end.
#include "hardware/serial/IO_IBP.h"

#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/InstrumentLine.h"
#include "platform/Filer.h"

#include <QLineEdit>
#include <QSpinBox>

#include <mutex>

using namespace vk;
using namespace vk::test;

namespace {

// A second pseudo-terminal on COM 9, apart from the base's device on COM 7, plays the IBP
// instrument.
class IbpLine : public InstrumentLine {
protected:
    static constexpr int kIbpCom = 9;
    // The device callback cuts the pending input at each '\r', records every command with its '\r'
    // in got, and answers only "hdm" with the current answer. Bytes after the last '\r' stay
    // pending for the next call. m guards answer and got, which Answer and Got also use.
    IbpLine()
        : ibpDev([this](std::string& pending) {
              std::lock_guard<std::mutex> g(m);
              std::string out;
              size_t cr;
              while ((cr = pending.find('\r')) != std::string::npos) {
                  const std::string command = pending.substr(0, cr);
                  pending.erase(0, cr + 1);
                  got += command + "\r";
                  if (command == "hdm")
                      out += answer;
              }
              return out;
          })
    {
        // COM 9 leads to this device's slave side.
        map.Map(kIbpCom, ibpDev.SlavePath());
        ibp.SetComNumber(kIbpCom);
        Attach(ibp);
    }
    void Answer(const std::string& line)
    {
        std::lock_guard<std::mutex> g(m);
        answer = line;
    }
    std::string Got()
    {
        std::lock_guard<std::mutex> g(m);
        return got;
    }
    // Reads every channel in the current count, which SetChannelCount changes.
    std::vector<long double> Values()
    {
        std::vector<long double> v;
        for (int i = 0; i < ibp.Channels().PinCount(); ++i)
            v.push_back(ibp.Channels().GetValue(i));
        return v;
    }
    std::mutex m;
    std::string answer, got;
    PtyDevice ibpDev;
    TIBP ibp;
};

} // namespace

// "1,5" takes a comma as the decimal point. "abc" and missing fields give 0, fields beyond the
// channel count are ignored, and spaces around numbers are accepted.
TEST_F(IbpLine, LinesOfFieldsSetTheChannelsAndTheRestAreZero)
{
    struct Case {
        int channels;
        const char* line;
        std::vector<long double> values;
    } const cases[] = {
        {4, "1,5/2.25/abc\r\n", {1.5L, 2.25L, 0, 0}},
        {2, " 7 / 8 /9/10\r\n", {7, 8}},  // more fields than channels
        {3, "4\r\n", {4, 0, 0}},
    };
    ibp.SimStart();
    EXPECT_GE(nested, 50) << "the instrument's pause after the port opened";
    // The start sends HDMCMO before any request.
    ASSERT_TRUE(PumpUntil([&] { return Got() == "HDMCMO\r"; }));
    for (const Case& c : cases) {
        ibp.Channels().SetChannelCount(c.channels);
        // -1 first, so a match shows values from this line and not ones left over.
        for (int i = 0; i < c.channels; ++i)
            ibp.Channels().SetValue(i, -1);
        Answer(c.line);
        ASSERT_TRUE(StepUntil(ibp, [&] { return Values() == c.values; })) << c.line;
    }
    // One request at a time, each after the pause that follows a line.
    const std::string requests = Got();
    // The first 11 bytes are "HDMCMO\r" (7) then "hdm\r" (4).
    EXPECT_EQ(requests.substr(0, 11), "HDMCMO\rhdm\r");
    ibp.SimStop();
    // The stop adds "HDMCMF\r", 7 bytes.
    ASSERT_TRUE(PumpUntil([&] { return Got().size() >= requests.size() + 7; }));
    EXPECT_EQ(Got().substr(Got().size() - 7), "HDMCMF\r");
}

TEST_F(IbpLine, FiveSecondsWithoutALineRestartTheMeasuringModeAndASilentStepDoesNotWait)
{
    ibp.SimStart();
    ibp.MachEsJetzt(); // the request
    ASSERT_TRUE(PumpUntil([&] { return Got() == "HDMCMO\rhdm\r"; }));
    const int before = nested;
    // Each second without a line raises WatchdogCount by one. After four the mode is not restarted
    // yet, and the step neither waits nor steps nested.
    for (int tick = 1; tick <= 4; ++tick) {
        clock.AdvanceMs(1000);
        ibp.MachEsJetzt();
        EXPECT_EQ(ibp.Channels().WatchdogCount, tick);
    }
    EXPECT_EQ(nested, before) << "waiting for the line stepped nothing";
    PumpFor(30);
    EXPECT_EQ(Got(), "HDMCMO\rhdm\r");
    // The fifth second restarts the mode: HDMCMF then HDMCMO, 14 bytes after the first 11, and the
    // count goes back to 0.
    clock.AdvanceMs(1000);
    ibp.MachEsJetzt();
    ASSERT_TRUE(PumpUntil([&] { return Got().size() >= 11 + 14; }));
    EXPECT_EQ(Got().substr(11), "HDMCMF\rHDMCMO\r");
    EXPECT_EQ(ibp.Channels().WatchdogCount, 0);
    // And the next step asks again.
    Answer("3/4\r\n");
    ASSERT_TRUE(StepUntil(ibp, [&] { return Values() == std::vector<long double>{3, 4}; }));
    ibp.SimStop();
}

TEST_F(IbpLine, ALineThatNeverEndsIsDroppedAndTheNextOneCounts)
{
    ibp.SimStart();
    // A line three times the capacity, ended by '\n' alone, leaves channels 0 and 1 at 1 and 2.
    Answer(std::string(3 * TDeviceLine::Capacity, '9') + "\n");
    ibp.Channels().SetValue(0, 1);
    ibp.Channels().SetValue(1, 2);
    // The next request goes out once the long line has ended.
    ASSERT_TRUE(StepUntil(ibp, [&] { return Got().find("hdm\rhdm\r") != std::string::npos; }));
    EXPECT_EQ(Values(), (std::vector<long double>{1, 2}));
    Answer("5/6\r\n");
    ASSERT_TRUE(StepUntil(ibp, [&] { return Values() == std::vector<long double>{5, 6}; }));
    ibp.SimStop();
}

TEST(Ibp, ChannelCountPinsPageAndStream)
{
    HwTestEnv env;
    TSerialPortTable table;
    TIBP ibp;
    EXPECT_EQ(ibp.Name, "IBP");
    EXPECT_EQ(ibp.PinCount(), 2);
    // Shrinking and growing rebuilds the pins: the rename of pin 2 is lost and the default names
    // come back.
    ibp.Channels().SetChannelCount(4);
    ibp.Channels().Pins[2]->Name = "renamed";
    ibp.Channels().SetChannelCount(2);
    ibp.Channels().SetChannelCount(4);
    EXPECT_EQ(ibp.Channels().Pins[2]->Name, "Kanal 3");
    EXPECT_EQ(ibp.Channels().Pins[3]->ShortName, "CH4");

    // The page's row sets the count on OK.
    ibp.ConfigDialog = ibp.CreateConfigDialog();
    ibp.getKonfigData();
    auto* channels = ibp.SettingsEditor("Channels");
    ASSERT_NE(channels, nullptr);
    ASSERT_NE(ibp.SettingsEditor("COM"), nullptr);
    // The editor may be a spin box or a line edit, and either one gets 6.
    if (auto* spin = qobject_cast<QSpinBox*>(channels))
        spin->setValue(6);
    else if (auto* edit = qobject_cast<QLineEdit*>(channels))
        edit->setText("6");
    static_cast<THwPropDialog*>(ibp.ConfigDialog)->OkClick();
    ibp.ApplyConfig();
    // The test owns the dialog: it deletes it and clears the pointer.
    delete ibp.ConfigDialog;
    ibp.ConfigDialog = nullptr;
    EXPECT_EQ(ibp.PinCount(), 6);
    ibp.Channels().SetChannelCount(4);

    ibp.BuildPinList();
    ibp.SetComNumber(3);
    TStream s(true);
    TWriter w(s);
    ibp.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TIBP copy;
    copy.readFromStream(s, r);
    EXPECT_EQ(copy.ComNumber(), 3);
    // The channel count of 4 survives the stream.
    EXPECT_EQ(copy.PinCount(), 4);
}
