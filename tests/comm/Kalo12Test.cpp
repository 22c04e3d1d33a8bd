// The KALO12 configuration, its files and records, the form's model, and the
// serial and network interfaces against scripted modules on a pseudo-terminal
// and on 127.0.0.1.
#include "DorvanSim.h"
#include "SerialModuleSim.h"
#include "support/HexText.h"
#include "support/LineFlood.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"
#include "comm/Dlg_Kalo12Config.h"
#include "comm/Kalo12Config.h"
#include "comm/Kalo12Form.h"
#include "comm/Kalo12Upload.h"
#include "comm/ModuleConfigTool.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_KALO12.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/SerialReads.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// Hex writes two digits per byte separated by single spaces, so byte n starts at character 3n. The
// substr offsets further down rely on this, for example 13 * 3 - 1 or 14 characters for five
// bytes.
std::string kalo12Hex(const TKalo12Record& r) { return Hex(std::string(r.begin(), r.end())); }

// Writes the configuration to a stream, rewinds it and reads it into a fresh TKalo12Config. The
// check that no bytes remain shows that ReadConfig consumes exactly what WriteConfig produced. A
// reader that stopped early or read on would fail here.
TKalo12Config roundTrip(const TKalo12Config& c)
{
    TStream s;
    TWriter w(s);
    c.WriteConfig(w);
    s.seek(0);
    TReader r(s);
    TKalo12Config out;
    out.ReadConfig(r);
    EXPECT_EQ(s.remaining(), 0u);
    return out;
}

} // namespace

// Indices 0..5 are B0..B5, 6..11 are C0..C5 and 12..15 are the four difference channels. Each
// channel starts disabled (mode 0) with a name padded to six characters, limits 0..22, factor 1,
// offset 0 and VREF 5000 from source 2.
TEST(Kalo12Config, NewConfigurationDefaults)
{
    TKalo12Config c;
    const char* names[16] = {"B0-DIS", "B1-DIS", "B2-DIS", "B3-DIS", "B4-DIS", "B5-DIS", "C0-DIS", "C1-DIS",
                             "C2-DIS", "C3-DIS", "C4-DIS", "C5-DIS", "C0-C1 ", "C0-C2 ", "C0-C3 ", "C4-C5 "};
    for (int i = 0; i < 16; ++i) {
        const TChannelData& ch = c.Channels[size_t(i)];
        EXPECT_EQ(ch.Name, names[i]);
        EXPECT_EQ(ch.Index, i);
        EXPECT_EQ(ch.Mode, 0);
        EXPECT_EQ(ch.HighLimit, 22.0);
        EXPECT_EQ(ch.LowLimit, 0.0);
        EXPECT_EQ(ch.Factor, 1.0f);
        EXPECT_EQ(ch.Offset, 0.0f);
        EXPECT_EQ(ch.VrefSource, 2);
        EXPECT_EQ(ch.Vref, 5000);
        EXPECT_EQ(ch.Unit, "");
    }
}

TEST(Kalo12Config, RawValuesScalingAndAZeroFactor)
{
    TChannelData adc(6);
    adc.Mode = kmAdc;
    // For ADC the raw value of 4.0 is 818, which is 0332h, the same number the form's label shows
    // for a 4.00 V limit.
    EXPECT_EQ(adc.RawValue(4.0), 818);
    TChannelData ds(0);
    ds.Mode = kmDs18b20;
    // DS18B20 raw values are sixteenths of a degree: 22.5 × 16 = 360.
    EXPECT_EQ(ds.RawValue(22.5), 360);
    // Raw limits clamp to the signed 16-bit range instead of wrapping.
    EXPECT_EQ(ds.RawLimit(3000), 32767);
    EXPECT_EQ(ds.RawLimit(-3000), -32768);
    ds.Factor = 2;
    ds.Offset = 1;
    // With factor 2 and offset 1, ToSensorValue(45) = (45 − 1) / 2 = 22, and FromSensorValue(22) =
    // 22 × 2 + 1 = 45, so the two invert each other.
    EXPECT_DOUBLE_EQ(ds.ToSensorValue(45), 22);
    EXPECT_DOUBLE_EQ(ds.FromSensorValue(22), 45);
    // A factor of 0 (from a file) has no inverse: it counts as 1, no division by zero.
    ds.Factor = 0;
    // Factor 0 is taken as 1, so 23.5 − 1 = 22.5. RawValue scales that sensor value: 22.5 × 16 =
    // 360.
    EXPECT_DOUBLE_EQ(ds.ToSensorValue(23.5), 22.5);
    EXPECT_EQ(ds.RawValue(23.5), 360);
    TChannelData other(3);
    other.Mode = kmOutput;
    // An output channel has no raw scaling and gives 0.
    EXPECT_EQ(other.RawValue(4.0), 0);
}

TEST(Kalo12Config, DifferenceChannelsFollowEqualPairs)
{
    TKalo12Config c;
    // Sets a mode and then the defaults that mode brings (name, unit, limits), as the form does
    // when a mode is chosen.
    auto set = [&](int i, int mode) {
        c.Channels[size_t(i)].Mode = uint8_t(mode);
        c.Channels[size_t(i)].ResetToModeDefaults();
    };
    for (int i = 6; i < 10; ++i)
        set(i, kmDs18b20);
    // C0..C3 are now all DS18B20 with equal defaults, so C0-C1 (12) and C0-C2 (13) take that mode
    // and its unit.
    c.DeriveDiffChannels();
    EXPECT_EQ(c.Channels[12].Mode, kmDs18b20);
    EXPECT_EQ(c.Channels[12].Unit, "°");
    EXPECT_EQ(c.Channels[13].Mode, kmDs18b20);
    c.Channels[7].Offset = 0.5f;
    c.DeriveDiffChannels();
    // Only C1 changed, so C0-C2 keeps its mode while C0-C1 drops to disabled.
    EXPECT_EQ(c.Channels[12].Mode, 0) << "C1's offset differs";
    EXPECT_EQ(c.Channels[13].Mode, kmDs18b20);
    EXPECT_EQ(c.Channels[12].Name, "C0-C1 ") << "a derived channel keeps its own name";

    set(10, kmAdc);
    set(11, kmAdc);
    c.Channels[11].Vref = 1100;
    // C4-C5 (15) compares C4 and C5. A different VREF disables it; setting VREF back to 5000 lets
    // it follow ADC.
    c.DeriveDiffChannels();
    EXPECT_EQ(c.Channels[15].Mode, 0) << "another VREF";
    c.Channels[11].Vref = 5000;
    c.DeriveDiffChannels();
    EXPECT_EQ(c.Channels[15].Mode, kmAdc);

    TKalo12Config off;
    // Two disabled inputs agree, yet the derived channel stays at mode 0.
    off.DeriveDiffChannels();
    EXPECT_EQ(off.Channels[12].Mode, 0) << "two disabled inputs compare nothing";
}

TEST(Kalo12Config, DeviceTexts)
{
    // Units become the module's own one-byte codes. "°C" maps to a single byte, not to ° followed
    // by C.
    EXPECT_EQ(TKalo12Config::ToDeviceText("°C"), "\x03");
    EXPECT_EQ(TKalo12Config::ToDeviceText("°"), "\x02");
    EXPECT_EQ(TKalo12Config::ToDeviceText("µA€"), std::string("\x01" "A" "\x06"));
    EXPECT_EQ(TKalo12Config::FromDeviceText("\x03"), "°");
    // FromDeviceText maps code bytes inside a value text back to readable characters and leaves
    // the rest of the text as it is.
    EXPECT_EQ(TKalo12Config::FromDeviceText(" 21.5\x04"), " 21.5F");
}

TEST(Kalo12Config, BlocksRoundTripAndTheOldLayoutReads)
{
    TKalo12Config c;
    // B3 gets a non-default value in every stored field, so any field that WriteConfig or
    // ReadConfig drops shows up in the loop below.
    TChannelData& b3 = c.Channels[3];
    b3.Mode = kmDs18b20;
    b3.Name = "Kessel";
    b3.HighLimit = 71.25;
    b3.LowLimit = -3.5;
    b3.AlarmCondition = 35;
    b3.AlarmMode = 1;
    b3.Factor = 1.8f;
    b3.Offset = 32;
    b3.Unit = "°F";
    c.Channels[13].HighLimit = 7;
    c.Channels[8].VrefSource = 1;
    c.Channels[8].Vref = 1100;
    c.Channels[8].ValueText = "12.0";
    // The round trip must keep all sixteen channels, difference channels included, with each index
    // matching its position.
    const TKalo12Config back = roundTrip(c);
    for (int i = 0; i < 16; ++i) {
        const TChannelData& a = c.Channels[size_t(i)];
        const TChannelData& b = back.Channels[size_t(i)];
        EXPECT_EQ(b.Index, i);
        EXPECT_EQ(b.Mode, a.Mode);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.HighLimit, a.HighLimit);
        EXPECT_EQ(b.LowLimit, a.LowLimit);
        EXPECT_EQ(b.AlarmCondition, a.AlarmCondition);
        EXPECT_EQ(b.AlarmMode, a.AlarmMode);
        EXPECT_EQ(b.Factor, a.Factor);
        EXPECT_EQ(b.Offset, a.Offset);
        EXPECT_EQ(b.Unit, a.Unit);
        EXPECT_EQ(b.VrefSource, a.VrefSource);
        EXPECT_EQ(b.Vref, a.Vref);
    }
    EXPECT_EQ(back.Channels[8].ValueText, "") << "value texts are not stored";

    // Twelve records, first index 0: default difference channels, then derived.
    TStream s;
    TWriter w(s);
    // Writes one record for each of only the first twelve channels, with C0 and C1 set to DS18B20,
    // as an older file holds them. ReadConfig must still fill in channels 12..15.
    for (int i = 0; i < 12; ++i) {
        TChannelData ch(i);
        if (i == 6 || i == 7) {
            ch.Mode = kmDs18b20;
            // ResetToModeDefaults also renames the channel, which is how C1 becomes "C1-TMP".
            ch.ResetToModeDefaults();
        }
        ch.WriteChannel(w, i);
    }
    s.seek(0);
    TReader r(s);
    TKalo12Config old;
    old.Channels[14].Name = "XX";
    // The preset "XX" shows that reading resets the absent difference channels to their default
    // names instead of keeping what was there. Mode 12 is derived from C0 and C1.
    old.ReadConfig(r);
    EXPECT_EQ(old.Channels[14].Name, "C0-C3 ");
    EXPECT_EQ(old.Channels[12].Mode, kmDs18b20);
    EXPECT_EQ(old.Channels[7].Name, "C1-TMP");
}

TEST(Kalo12Config, AZeroFactorFromABlockIsSentAsOne)
{
    TKalo12Config written;
    written.Channels[0].Factor = 0; // as an older file may hold it
    TKalo12Config c = roundTrip(written);
    EXPECT_EQ(c.Channels[0].Factor, 1.0f);
    // Record Q carries B0's factor. A file that held 0 must still put 1 on the wire.
    auto recs = BuildKalo12Upload(c, false, 0, EncodeDateTime(2049, 12, 31, 23, 59, 58));
    ASSERT_EQ(recs[11][0], uint8_t('Q'));
    // Five bytes: 'Q' and then a little-endian IEEE single, in which 00 00 80 3F is 1.0f.
    EXPECT_EQ(kalo12Hex(recs[11]).substr(0, 14), "51 00 00 80 3F") << "B0's factor as the module gets it";
}

TEST(Kalo12Files, SerialAndNetworkFilesReadEachOtherAndADamagedOneLoadsNothing)
{
    TempDir dir;
    TKalo12FormModel serial(false);
    // SelectChannel(2) followed by ChooseMode(kmAlarm) renames B2 to "B2-ALM". That name is the
    // marker read back below.
    serial.ChooseMode(0);
    serial.SelectChannel(2);
    serial.ChooseMode(kmAlarm);
    serial.ComNumber = 7;
    serial.Language = 1;
    serial.MemorySel = 1;
    const std::string path = dir.file("a.KALO12");
    // Save and Load return an empty text on success and an error message otherwise.
    ASSERT_EQ(serial.Save(path), "");

    TKalo12FormModel net(true);
    net.Address = "10.0.0.9";
    // A network form reads a serial file and takes the configuration, language and memory
    // selection from it.
    ASSERT_EQ(net.Load(path), "");
    EXPECT_EQ(net.Config.Channels[2].Name, "B2-ALM");
    EXPECT_EQ(net.Language, 1);
    EXPECT_EQ(net.MemorySel, 1);
    EXPECT_EQ(net.Address, "10.0.0.9") << "no address in a serial file: the form keeps its own";
    net.PortText = "4000";
    const std::string netPath = dir.file("b.KALO12");
    ASSERT_EQ(net.Save(netPath), "");
    TKalo12FormModel again(true);
    ASSERT_EQ(again.Load(netPath), "");
    EXPECT_EQ(again.Address, "10.0.0.9");
    EXPECT_EQ(again.PortText, "4000");
    TKalo12FormModel serial2(false);
    ASSERT_EQ(serial2.Load(netPath), "");
    // The network file has an address in the place a serial form reads as its COM number, which
    // comes out as 0.
    EXPECT_EQ(serial2.ComNumber, 0) << "the network file's placeholder counts as the COM number";

    // Cut inside the configuration block.
    const std::string bytes = TempDir::read(path);
    // Keeps half the bytes, so the file ends inside the configuration block.
    dir.write("cut.KALO12", bytes.substr(0, bytes.size() / 2));
    TKalo12FormModel keep(false);
    keep.SelectChannel(0);
    keep.ChooseMode(kmOutput);
    // The error names the file. Loading is all or nothing, so the channels changed before the load
    // stay as they were.
    const std::string err = keep.Load(dir.file("cut.KALO12"));
    EXPECT_NE(err.find("cut.KALO12"), std::string::npos) << err;
    EXPECT_EQ(keep.Config.Channels[0].Name, "B0-OUT") << "nothing loaded";
    EXPECT_EQ(keep.Config.Channels[2].Name, "B2-DIS");
}

TEST(Kalo12Records, UploadImage)
{
    TKalo12Config c;
    // Sets C0..C5 to DS18B20 with that mode's defaults, so the difference channels derive DS18B20
    // and the high limit of C0..C5 is 90.
    for (int i = 6; i < 12; ++i) {
        c.Channels[size_t(i)].Mode = kmDs18b20;
        c.Channels[size_t(i)].ResetToModeDefaults();
    }
    c.Channels[1].Unit = "°C";
    c.Channels[0].Unit = "mV";
    c.Channels[6].Name = "Vorlau"; // a six-character third... first name
    c.Channels[11].Name = "Rücklauf";
    const TDateTime t = EncodeDateTime(2049, 12, 31, 23, 59, 58);
    auto recs = BuildKalo12Upload(c, false, 1, t);
    ASSERT_EQ(recs.size(), 25u);
    EXPECT_EQ(kalo12Hex(recs[0]), "49 17 3B 3A 1F 0C 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    std::string letters;
    for (auto& r : recs)
        letters += char(r[0]);
    // Each of the 25 records starts with its letter, in this order.
    EXPECT_EQ(letters, "IANOCDEFGHPQRSTUVWXYZ[\\]^");
    // O keeps A's modes of the derived channels and the language.
    EXPECT_EQ(kalo12Hex(recs[3]).substr(13 * 3 - 1), " 01 01 01 01 01 00 00 00");
    // Y: "mV" fills its field, "°C" is 03 00 and the field's third byte keeps
    // what the buffer held (zero here).
    EXPECT_EQ(kalo12Hex(recs[19]).substr(0, 20), "59 6D 56 00 03 00 00");
    // ^: C3..C5 names, the third cut to six characters without its zero.
    EXPECT_EQ(recs[24][15], uint8_t('R'));
    // Byte 15 is the start of "Rücklauf". Byte 20 is its sixth character counted in characters:
    // "ü" takes two bytes, so the cut lands on 'a'.
    EXPECT_EQ(recs[24][20], uint8_t('a'));
    // D: the high limit 90 of C0..C5 in sixteenths.
    EXPECT_EQ(recs[5][1] | recs[5][2] << 8, 1440);

    // With true, a 26th record '_' (5F) follows, carrying the same bytes after its letter as
    // record I.
    auto perm = BuildKalo12Upload(c, true, 0, t);
    ASSERT_EQ(perm.size(), 26u);
    EXPECT_EQ(kalo12Hex(perm[25]), "5F 17 3B 3A 1F 0C 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(Kalo12Records, ValueTextsAndAnswers)
{
    // On/off words in either language decode to 5 or 0, ERR to 1e12 and an empty text to 0.
    // Leading blanks and the width of the text do not matter.
    struct { const char* text; double value; } rows[] = {
        {"EIN", 5}, {"AUS", 0}, {"    ON", 5}, {"   OFF", 0}, {" ERR  ", 1e12}, {"", 0}, {" 21.56", 21.56},
        {"   23.50", 23.5},
    };
    for (auto r : rows)
        EXPECT_DOUBLE_EQ(double(DecodeKalo12Value(r.text)), r.value) << r.text;
    Kalo12Model m;
    m.Values[0] = " 21.56";
    m.Values[8] = "ERR";
    // Block gives a complete 226-character answer. One character fewer is refused.
    const std::string a = m.Block();
    ASSERT_TRUE(Kalo12AnswerAccepted(a));
    EXPECT_FALSE(Kalo12AnswerAccepted(a.substr(1)));
    TKalo12Config c;
    c.ParseValues(a);
    EXPECT_EQ(c.Channels[0].ValueText, " 21.56");
    // ParseValues takes each value as a fixed six-character field, so "ERR" comes back padded with
    // blanks.
    EXPECT_EQ(c.Channels[8].ValueText, "ERR   ");
    EXPECT_DOUBLE_EQ(double(DecodeKalo12Value(c.Channels[0].ValueText)), 21.56);
}

// ---- the form's model ------------------------------------------------------------------

TEST(Kalo12FormModel, ModeDefaultsLabelsAndGroups)
{
    TKalo12FormModel m;
    m.SelectChannel(3);
    // Choosing DS18B20 names B3 "B3-TMP", sets the unit "°" and the limits 90 and 2.
    m.ChooseMode(kmDs18b20);
    EXPECT_EQ(m.Selected().Name, "B3-TMP");
    EXPECT_EQ(m.Selected().Unit, "°");
    EXPECT_EQ(m.HighLimitLabel(), "90.00 °");
    EXPECT_EQ(m.LowLimitLabel(), "2.00 °");
    m.SetFactorText("2");
    // The label shows the stored limit through ToSensorValue: 90 / 2 = 45.
    EXPECT_EQ(m.HighLimitLabel(), "45.00 °");
    // A factor of 0 is no factor: the scaling divides by it.
    m.SetFactorText("0");
    EXPECT_EQ(m.Selected().Factor, 1.0f);
    // Factor text 0 is stored as 1, so the label returns to 90.00.
    EXPECT_EQ(m.HighLimitLabel(), "90.00 °");
    EXPECT_EQ(m.ModeEntries().size(), 5u) << "no ADC on a B channel";
    TKalo12Groups g = m.Groups();
    // The groups are the form panels enabled for the selected channel and mode. A DS18B20 input
    // shows limits and sensor settings but neither alarm nor VREF.
    EXPECT_TRUE(g.Limits && g.Sensor && g.LimitInfo && !g.Alarm && !g.Vref);

    m.SelectChannel(8);
    // C channels offer six modes, the sixth being ADC.
    ASSERT_EQ(m.ModeEntries().size(), 6u);
    EXPECT_EQ(m.ModeEntries()[5], "ADC Sensoreingang");
    m.ChooseMode(kmAdc);
    m.SetHighText("abc");
    // Text that cannot be parsed leaves the limit at the 4.0 that the ADC choice gave it. The
    // label adds the raw value in hex.
    EXPECT_EQ(m.Selected().HighLimit, 4.0);
    EXPECT_EQ(m.HighLimitLabel(), "4.00 V = 0332h");
    EXPECT_TRUE(m.Groups().Vref);

    m.SelectChannel(13); // DIFF C0-C2
    g = m.Groups();
    EXPECT_FALSE(g.ModeEnabled);
    EXPECT_FALSE(g.NameEnabled);
    EXPECT_TRUE(g.Limits && g.Sensor && !g.SensorEnabled);
    // A difference channel has no row in the channel list, so it is shown with nothing selected.
    EXPECT_EQ(m.ListIndex(), -1);
    // The list runs from C5 down to B0, so its first line is C5.
    EXPECT_EQ(m.ChannelListLines()[0], "Kanal C5 - Deaktiviert");
}

TEST(Kalo12FormModel, NamesAreCutBetweenCharacters)
{
    TKalo12FormModel m;
    m.SelectChannel(1);
    // "Tempe°" is six characters but seven bytes, and is kept whole.
    m.SetName("Tempe°");
    EXPECT_EQ(m.Selected().Name, "Tempe°");
    std::string micro;
    for (int i = 0; i < 7; ++i)
        micro += "µ";
    m.SetName(micro);
    // Each "µ" takes two bytes, so six characters are 12 bytes: the cut falls between characters,
    // never inside one.
    EXPECT_EQ(m.Selected().Name, micro.substr(0, 12)) << "six of seven";
    m.SetName("Kessel1");
    // Names are cut to six characters.
    EXPECT_EQ(m.Selected().Name, "Kessel");
}

TEST(Kalo12FormModel, TheWatchedChannelsValueAndLimits)
{
    TKalo12FormModel m(true);
    m.Language = 1;
    m.SelectChannel(8); // C2: a sensor with its limits
    m.ChooseMode(kmDs18b20);
    m.SetHighText("71.25");
    m.SelectChannel(4); // B4 raises the alarm when C2 is high or low
    m.ChooseMode(kmAlarm);
    // Alarm 40 watches C2. As 8, 13 and 16 show, an entry's channel is its number modulo 16 (40 −
    // 32 = 8).
    m.SetAlarm(40);
    EXPECT_EQ(m.AlarmValueText(), "") << "no answer yet";
    // The limit texts show the watched channel's limits in the form's language, with its unit.
    // Without an answer there is no value.
    EXPECT_EQ(m.LimitTexts(), std::make_pair(std::string("\"HIGH\" > 71.25 °"), std::string("\"LOW\" < 2 °")));

    Kalo12Model module;
    module.Values[8] = " 21.50";
    module.Values[13] = "  0.25";
    // TakeLiveAnswer returns true once it accepts a whole answer and stores its value texts.
    ASSERT_TRUE(m.TakeLiveAnswer(module.Block()));
    EXPECT_EQ(m.AlarmValueText(), "Channel C2 =  21.50");
    m.Language = 0;
    // Texts are built when asked, so switching the language renders the same value in German at
    // once.
    EXPECT_EQ(m.AlarmValueText(), "Kanal C2 =  21.50");
    EXPECT_EQ(m.LimitTexts().first, "\"HOCH\" > 71.25 °");
    m.SetAlarm(13); // DIFF C0-C2 is high: a channel beyond the twelve pins
    EXPECT_EQ(m.AlarmValueText(), "DIFF C0-C2 =   0.25");
    // The DIFF channel is still disabled: its low limit is 0 and its unit is empty, which leaves a
    // trailing blank.
    EXPECT_EQ(m.LimitTexts().second, "\"TIEF\" < 0 ");

    // After a failed exchange every live value is cleared, so no stale value is shown.
    m.DropLiveValues(); // a failed exchange
    EXPECT_EQ(m.AlarmValueText(), "");
    EXPECT_EQ(m.LiveValues[0], "");
}

TEST(Kalo12FormModel, LanguageMessagesSaveNameAndToggle)
{
    TKalo12FormModel m(true);
    m.Language = 1;
    EXPECT_EQ(m.UploadFailedMessage(), std::make_pair(std::string("Upload to device failed"), std::string("Upload!")));
    m.Language = 0;
    EXPECT_EQ(m.UploadFailedMessage().second, "Upload");
    // Entry 16 is the first "low" entry, for B0.
    EXPECT_EQ(m.AlarmEntries()[16], "B0 ist tief");
    EXPECT_EQ(m.ChannelListLines()[0], "C5-Deaktiviert");

    m.Address = "../../etc/x";
    m.PortText = "37155";
    // Slashes become underscores, so the address cannot lead out of the save folder. The port
    // follows after a hyphen.
    EXPECT_EQ(m.ProposedSaveName(), ".._.._etc_x-37155.KALO12");
    m.Address = "..";
    m.PortText = "";
    EXPECT_EQ(m.ProposedSaveName().find('/'), std::string::npos);
    int port = 0;
    m.PortText = "12a";
    // The port text must be a whole number. "12a" is refused.
    EXPECT_FALSE(m.PortNumber(port));
    m.PortText = "4000";
    EXPECT_TRUE(m.PortNumber(port));
    EXPECT_EQ(port, 4000);

    Kalo12Model module;
    module.Values[2] = "   OFF";
    ASSERT_TRUE(m.TakeLiveAnswer(module.Block()));
    m.SelectChannel(2);
    // The toggle request asks for the opposite of the selected output's live state. B2 reads OFF,
    // so its place (after 'B' and B0, B1) gets '1'. Every other place is 'x' and the tail is '-'.
    EXPECT_EQ(m.ToggleRequest(), "Bxx1xxxxxxxxx--------");
    module.Values[2] = "EIN";
    m.TakeLiveAnswer(module.Block());
    // "EIN" is on, so the request switches B2 off.
    EXPECT_EQ(m.ToggleRequest(), "Bxx0xxxxxxxxx--------");
}

// ---- uploads ---------------------------------------------------------------------------

namespace {

// Listed as the first base so that the model is built before SerialModuleSim starts and can call
// the handler, and is destroyed after it.
struct SerialKaloState {
    Kalo12Model model;
};

// The module on COM 9.
struct SerialKalo : SerialKaloState, SerialModuleSim {
    // The module listens on COM 9 and takes requests and records 21 bytes long, answering through
    // the model.
    SerialKalo()
        : SerialModuleSim(9, 21, [this](const std::string& r) { return model.Handle(r, true); })
    {
    }
};

// Steps an upload on the stopped program clock until it needs the clock.
void StepFor(TKalo12Upload& u, int ms = 500)
{
    // The deadline uses the wall clock because the program clock is a FakeClock that only the test
    // moves. Stepping ends when the upload stops or 500 ms of real time have passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (u.Running() && std::chrono::steady_clock::now() < end) {
        u.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(Kalo12Upload, SerialUploadAndAModuleThatStopsAnswering)
{
    FakeClock clock;
    ScopedClock use(clock);
    clock.SetNow(EncodeDateTime(2049, 12, 31, 23, 59, 58));
    SerialKalo module;
    TCate port;
    SetModuleLine(port);
    port.SetPort(9);
    ASSERT_TRUE(port.IsOpen()) << port.LastError();

    TKalo12Config c;
    TKalo12Upload u;
    int progress = 0;
    u.OnProgress = [&](int n) { progress = n; };
    u.StartSerial(c, &port, false, 0);
    u.Step();
    // The upload first waits 300 ms of program time and sends nothing before that.
    EXPECT_TRUE(module.Requests().empty()) << "300 ms first";
    clock.AdvanceMs(300);
    // The second step, 300 ms in, purges the line. Records start after another 300 ms.
    u.Step(); // purge
    clock.AdvanceMs(300);
    StepFor(u, 3000);
    EXPECT_TRUE(u.Succeeded());
    // Progress counts answered records and ends at 25, one per record.
    EXPECT_EQ(progress, 25);
    ASSERT_EQ(module.Requests().size(), 25u);
    EXPECT_EQ(Hex(module.Requests()[0]).substr(0, 20), "49 17 3B 3A 1F 0C 31");

    // Now it answers only three records: O goes out, 2000 ms pass, nothing more.
    module.Locked([&] {
        // The module now answers only its first three records. The fourth, O, goes unanswered.
        module.model.Records.clear();
        module.model.AnswerFirst = 3;
    });
    u.StartSerial(c, &port, false, 0);
    clock.AdvanceMs(300);
    u.Step();
    clock.AdvanceMs(300);
    StepFor(u, 300);
    EXPECT_TRUE(u.Running()) << "waiting for O's answer";
    EXPECT_EQ(u.Answered(), 3);
    // 2000 ms after O leaves, the upload still waits. One millisecond more and it fails and sets
    // the configuration's ErrorFlag.
    clock.AdvanceMs(2000);
    u.Step();
    EXPECT_TRUE(u.Running());
    clock.AdvanceMs(1);
    u.Step();
    EXPECT_EQ(u.State(), TKalo12Upload::TState::Failed);
    EXPECT_EQ(c.ErrorFlag, 1);
    // Four records of 21 bytes reached the module before the failure.
    ASSERT_TRUE(module.dev.WaitReceived(4 * 21));
    std::vector<std::string> got;
    EXPECT_TRUE(vk::test::WaitUntil([&] {
        module.Locked([&] { got = module.model.Records; });
        return got.size() >= 4;
    })) << "the module took the four records";
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3][0], 'O');

    TCate closed;
    // A port that is not open fails in StartSerial itself, without any step.
    u.StartSerial(c, &closed, false, 0);
    EXPECT_EQ(u.State(), TKalo12Upload::TState::Failed) << "a closed port fails at once";
}

// ---- the interfaces ----------------------------------------------------------------------

TEST(Kalo12Interfaces, PortsPinsAndTheRequest)
{
    TSORVEK_KALO12 k;
    ASSERT_EQ(k.Ports.size(), 4u);
    EXPECT_EQ(k.Ports[0]->Name, "Read B");
    EXPECT_EQ(k.Ports[0]->Pins[0]->Name, "Read B0");
    EXPECT_EQ(k.Ports[1]->Pins[5]->ShortName, "C5");
    EXPECT_EQ(k.Ports[3]->Name, "Digital Out C");
    EXPECT_EQ(k.Ports[2]->Pins[3]->ShortName, "DB3");
    EXPECT_EQ(k.PinCount(), 24);
    EXPECT_EQ(k.OutputPinShortName(0), "DB0");
    EXPECT_EQ(k.InputPinShortName(6), "C0");
    k.Ports[2]->Pins[3]->SetValue(2.6);
    k.Ports[3]->Pins[0]->SetValue(2.5);
    k.Ports[3]->Pins[5]->SetValue(5);
    // An output counts as on only above 2.5: DB3 at 2.6 gives '1', DC0 at 2.5 gives '0' and DC5 at
    // 5 gives '1'. The places after 'B' are DB0..DB5 and then DC0..DC5.
    EXPECT_EQ(Kalo12RequestOf(k, false), "B000100000001--------");
    // With true every place becomes 'x', so the request writes no output.
    EXPECT_EQ(Kalo12RequestOf(k, true), "Bxxxxxxxxxxxx--------");
    EXPECT_EQ(k.Praefix(), "µKelt");
    TSORVEK_KALO12NET n;
    EXPECT_EQ(n.BiboName(), "Dorvan / KALO12");
    // The network interface starts with a 500 ms request delay and with writing prohibited.
    EXPECT_EQ(n.RequestDelay, 500);
    EXPECT_TRUE(n.ProhibitWrite);
}

TEST(Kalo12Interfaces, StreamsKeepTheirFields)
{
    TSerialPortTable table;
    TSORVEK_KALO12 a;
    a.SetComNumber(12);
    a.RequestDelay = 250;
    a.AutoUpload = false;
    a.Config.Channels[4].Mode = kmOutput;
    a.Config.Channels[4].Name = "Pumpe";
    TStream s;
    TWriter w(s);
    // writeToStream and readFromStream take the stream together with its writer or reader. The
    // empty remainder shows the two layouts match.
    a.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TSORVEK_KALO12 b;
    b.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.ComNumber(), 12);
    EXPECT_EQ(b.RequestDelay, 250);
    EXPECT_FALSE(b.AutoUpload);
    EXPECT_EQ(b.Config.Channels[4].Name, "Pumpe");

    TSORVEK_KALO12NET n;
    n.Address = "10.1.2.3";
    n.UdpPort = 4000;
    n.ProhibitWrite = false;
    n.Config.Channels[1].Unit = "°C";
    TStream s2;
    TWriter w2(s2);
    n.writeToStream(s2, w2);
    s2.seek(0);
    TReader r2(s2);
    TSORVEK_KALO12NET m;
    m.readFromStream(s2, r2);
    EXPECT_EQ(s2.remaining(), 0u);
    EXPECT_EQ(m.Address, "10.1.2.3");
    EXPECT_EQ(m.UdpPort, 4000);
    EXPECT_FALSE(m.ProhibitWrite);
    EXPECT_EQ(m.Config.Channels[1].Unit, "°C");
}

namespace {

// What an interface writes after its base data (the port data every
// interface writes), as kalo12Hex.
std::string StreamAfterBase(TIOInterface& itf)
{
    // Writes the whole interface, then only the base TIOPort data and each port's data into a
    // second stream. The first stream must start with the second, and what follows is returned as
    // hex.
    TStream all;
    TWriter w(all);
    itf.writeToStream(all, w);
    TStream base;
    TWriter wb(base);
    itf.TIOPort::writeToStream(base, wb);
    for (auto& p : itf.Ports)
        p->writeToStream(base, wb);
    const std::string a(all.bytes().begin(), all.bytes().end()), b(base.bytes().begin(), base.bytes().end());
    EXPECT_EQ(a.substr(0, b.size()), b);
    return Hex(a.substr(b.size()));
}

std::string ConfigHex(const TKalo12Config& c)
{
    TStream s;
    TWriter w(s);
    c.WriteConfig(w);
    return Hex(s.bytes());
}

} // namespace

TEST(Kalo12Interfaces, StreamLayoutsByteForByte)
{
    TSerialPortTable table;
    TSORVEK_KALO12 a;
    a.SetComNumber(12);
    a.RequestDelay = 250;
    a.AutoUpload = false;
    a.Config.Channels[4].Name = "Pumpe";
    // COM as one raw byte, the delay as an Integer, the block, auto-upload.
    const std::string serial = StreamAfterBase(a);
    // COM 12 is the raw byte 0C. 250 follows as FA 00 after 03. The closing 08 is the auto-upload
    // value set to false.
    EXPECT_EQ(serial, "0C 03 FA 00 " + ConfigHex(a.Config) + " 08");
    // The block starts with the first difference channel: index -1, mode 0, its name.
    EXPECT_EQ(ConfigHex(a.Config).substr(0, 35), "02 FF 02 00 06 06 43 30 2D 43 31 20");

    TSORVEK_KALO12NET n;
    n.Address = "10.1.2.3";
    n.UdpPort = 4000;
    n.ProhibitWrite = false;
    // Address, port, delay, the block, auto-upload, prohibit-write.
    EXPECT_EQ(StreamAfterBase(n),
              "06 08 31 30 2E 31 2E 32 2E 33 03 A0 0F 03 F4 01 " + ConfigHex(n.Config) + " 09 08");
}

TEST(Kalo12Interfaces, SerialRunUploadsThenAlternatesRequestsAndAnswers)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialKalo module;
    module.Locked([&] {
        module.model.Values[8] = "ERR";
        module.model.Values[1] = " 21.56";
        module.model.Values[3] = "   OFF";
    });
    TSORVEK_KALO12 k;
    k.SetComNumber(9);
    k.Ports[2]->Pins[3]->SetValue(5);
    // SimStart opens COM 9 at 57600 baud and, with auto-upload on, begins the upload that the
    // steps carry out.
    k.SimStart();
    ASSERT_TRUE(k.GetComm()->IsOpen());
    EXPECT_EQ(k.GetComm()->BaudRate(), TBaudRate::__57600);
    // The upload runs in the steps.
    clock.AdvanceMs(300);
    k.MachEsJetzt();
    clock.AdvanceMs(300);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (k.Upload().Running() && std::chrono::steady_clock::now() < end) {
        k.MachEsJetzt();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(k.Upload().Succeeded());
    // The first request only goes out after the upload succeeded.
    k.MachEsJetzt(); // the request
    ASSERT_TRUE(k.Awaiting());
    // A request goes out only after the module's gap has passed.
    clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (k.Awaiting() && std::chrono::steady_clock::now() < end2) {
        k.MachEsJetzt();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(k.Awaiting());
    // Values arrive on the Read ports: " 21.56" on B1, and ERR on C2 as 1e12.
    EXPECT_DOUBLE_EQ(double(k.Ports[0]->Pins[1]->Value), 21.56);
    EXPECT_DOUBLE_EQ(double(k.Ports[1]->Pins[2]->Value), 1e12) << "ERR on C2";
    EXPECT_DOUBLE_EQ(double(k.Ports[0]->Pins[3]->Value), 5) << "DB3 switched B3 on";
    std::vector<std::string> reqs;
    module.Locked([&] { reqs = module.model.Requests; });
    ASSERT_EQ(reqs.size(), 1u);
    // DB3 at 5 puts '1' in B3's place. Writing is allowed, so the other places are '0'.
    EXPECT_EQ(reqs[0], "B000100000000--------");
    k.MachEsJetzt();
    // Right after an answer the next request waits for the gap again.
    EXPECT_FALSE(k.Awaiting()) << "the module's 20 ms after the answer";
    clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
    k.MachEsJetzt();
    EXPECT_TRUE(k.Awaiting());
    k.SimStop();
}

namespace {

// A serial module that answers each data request with the next scripted
// line (none left: silence), and a run of the interface on it, without an
// upload, on a clock the test moves.
struct ScriptedKaloState {
    // The scripted answer lines, popped by the module's thread under the sim's lock.
    std::deque<std::string> answers;
};

// ScriptedKaloState comes first so that the deque exists before the module can call the handler.
// The members (clock, use, k) are built after all bases, so k is made with the fake clock in
// place.
struct ScriptedKalo : ScriptedKaloState, SerialModuleSim, ::testing::Test {
    ScriptedKalo()
        : SerialModuleSim(9, 21,
                          [this](const std::string&) {
                              if (answers.empty())
                                  return std::string();
                              std::string a = answers.front();
                              answers.pop_front();
                              return a;
                          }),
          use(clock)
    {
        values.Values[1] = " 21.56";
        // Without auto-upload the run starts requesting at once. The clock is moved past the start
        // pause.
        k.AutoUpload = false;
        k.SetComNumber(9);
        k.SimStart();
        clock.AdvanceMs(2 * TKalo12Upload::kPurgeWaitMs); // the module's pause at the start
    }
    // Stops the run before its members and the module are destroyed.
    ~ScriptedKalo() override { k.SimStop(); }
    void Script(std::initializer_list<std::string> lines)
    {
        // Locked because the module's thread reads the answers.
        Locked([&] { answers.assign(lines.begin(), lines.end()); });
    }
    // Past the module's 20 ms, steps until the awaited answer came or was
    // refused (the clock stands: no time-out meanwhile).
    void StepUntilAnswered()
    {
        // Moves past the gap so that the answer may be read, then steps until the interface stops
        // awaiting it, whether accepted or refused.
        clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
        ASSERT_TRUE(PumpUntil([&] {
            k.MachEsJetzt();
            return !k.Awaiting();
        }));
    }
    // Steps until the next request went out (a request after a time-out is skipped).
    void StepUntilAsked()
    {
        // Up to three gaps, because after a time-out one request is skipped.
        for (int i = 0; i < 3 && !k.Awaiting(); ++i) {
            clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
            k.MachEsJetzt();
        }
        ASSERT_TRUE(k.Awaiting()) << "a request went out";
    }
    // B1 is pin 1 of port 0, "Read B".
    double B1() { return double(k.Ports[0]->Pins[1]->Value); }

    Kalo12Model values; // its Block() is a good answer: B1 at 21.56
    FakeClock clock;
    ScopedClock use;
    TSORVEK_KALO12 k;
};

} // namespace

TEST_F(ScriptedKalo, OnlyAnAnswerOf226CharactersWithItsCrIsTaken)
{
    const std::string good = values.Block();
    // 224 characters of values, then CR and LF.
    ASSERT_EQ(good.size(), 226u);
    const std::string body = good.substr(0, 224);
    const struct {
        const char* what;
        std::string line;
    } bad[] = {
        {"225 characters", body.substr(0, 223) + "\r\n"},
        {"227 characters, the CR in its place", body + "\r" + "0" + "\n"},
        {"226 characters without the CR", body + "0\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        Script({b.line});
        StepUntilAsked();
        StepUntilAnswered();
        // A refused answer sets no value, so B1 stays 0.
        EXPECT_EQ(B1(), 0.0) << "refused";
    }
    Script({good});
    StepUntilAsked();
    StepUntilAnswered();
    EXPECT_DOUBLE_EQ(B1(), 21.56);
    // One request for each of the four lines.
    EXPECT_EQ(Requests().size(), 4u);
}

TEST_F(ScriptedKalo, AfterATimeOutTheModuleIsAskedAgain)
{
    Script({}); // silent for the first request
    k.MachEsJetzt();
    ASSERT_TRUE(k.Awaiting());
    // 21 bytes: the first request reached the module.
    ASSERT_TRUE(dev.WaitReceived(21));
    clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
    k.MachEsJetzt();
    // The line time-out has not yet run out, so the interface still waits.
    EXPECT_TRUE(k.Awaiting()) << "within its 2000 ms";
    Script({values.Block()});
    // Past the line time-out the request is given up. The scripted answer is held back for the
    // next request.
    clock.AdvanceMs(TKalo12Upload::kLineTimeoutMs + 1);
    k.MachEsJetzt(); // given up
    EXPECT_FALSE(k.Awaiting());
    StepUntilAsked();
    // 42 bytes are two requests of 21.
    ASSERT_TRUE(dev.WaitReceived(42));
    EXPECT_EQ(Requests().size(), 2u);
    StepUntilAnswered();
    EXPECT_DOUBLE_EQ(B1(), 21.56);
}

TEST_F(ScriptedKalo, AFloodingLineHoldsNoStepAndTheNextAnswerIsRead)
{
    Script({});
    k.MachEsJetzt();
    ASSERT_TRUE(k.Awaiting());
    ASSERT_TRUE(dev.WaitReceived(21));
    clock.AdvanceMs(TSORVEK_KALO12::kModuleGapMs);
    TCate& line = *k.GetComm();
    // A stream of 'x' without a line feed must not keep a step from returning. StepThroughFlood
    // drives a step for each part it sends.
    ASSERT_NO_FATAL_FAILURE(StepThroughFlood(dev, line, 'x', [&] { k.MachEsJetzt(); }));
    EXPECT_TRUE(k.Awaiting()) << "no line feed came";
    // The flood's line is given up; the next request's answer is read.
    Script({values.Block()});
    // The flood's line is dropped at the time-out like a silent one.
    clock.AdvanceMs(TKalo12Upload::kLineTimeoutMs + 1);
    k.MachEsJetzt();
    EXPECT_FALSE(k.Awaiting());
    StepUntilAsked();
    StepUntilAnswered();
    EXPECT_DOUBLE_EQ(B1(), 21.56);
}

namespace {

struct NetKalo : ::testing::Test {
    NetKalo() : use(clock)
    {
        // Answers only datagrams of the answer size. When wrongLength is set it sends 100 bytes of
        // 'x' instead.
        sim.DataHandler = [this](const std::string& payload, int length) {
            if (wrongLength)
                return std::string(100, 'x');
            return length == kKalo12AnswerSize ? model.Handle(payload, false) : std::string();
        };
        net.Address = "127.0.0.1";
        // The module simulator chose its port itself.
        net.UdpPort = sim.Port();
        net.AutoUpload = false;
    }
    // Steps on the wall clock because the fake clock stands. Gives up after 3 seconds.
    void StepUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < end) {
            net.MachEsJetzt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    FakeClock clock;
    ScopedClock use;
    Kalo12Model model; // used by the module's thread: made before it
    // Atomic because the module's thread reads it while the test sets it.
    std::atomic<bool> wrongLength{false};
    DorvanSim sim;
    TSORVEK_KALO12NET net;
};

} // namespace

TEST_F(NetKalo, ProhibitedWritesAskOnlyAndValuesArrive)
{
    model.Values[0] = "   OFF";
    // DB0 is on, but with writing prohibited the request carries no output.
    net.Ports[2]->Pins[0]->SetValue(5);
    net.SimStart();
    clock.AdvanceMs(500);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    StepUntil([&] { return !net.Awaiting(); });
    // A good answer leaves no extra pause.
    EXPECT_EQ(net.ExtraPause(), 0);
    ASSERT_EQ(model.Requests.size(), 1u);
    EXPECT_EQ(model.Requests[0], "Bxxxxxxxxxxxx--------");
    // B0 reads what the module reports, OFF, so 0.
    EXPECT_DOUBLE_EQ(double(net.Ports[0]->Pins[0]->Value), 0);
    net.ProhibitWrite = false;
    clock.AdvanceMs(500);
    net.MachEsJetzt();
    StepUntil([&] { return !net.Awaiting(); });
    // Once writing is allowed, DB0's '1' goes out and B0 reads 5.
    EXPECT_EQ(model.Requests.back(), "B100000000000--------");
    EXPECT_DOUBLE_EQ(double(net.Ports[0]->Pins[0]->Value), 5);
}

TEST_F(NetKalo, AModuleSwitchedOffPausesTheRequestsAndTheRunGoesOn)
{
    sim.Silent = true;
    net.SimStart();
    // The count before the request, so that the silent module's receipt can be awaited.
    const size_t before = sim.Received().size();
    clock.AdvanceMs(500);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    // The module's thread takes the request while it is still silent.
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() > before; }));
    // The network time-out is 3000 ms: at 2999 the request still waits, and at 3000 it is given
    // up.
    clock.AdvanceMs(2999);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting());
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.Config.ErrorFlag, 1);
    // A failed exchange sets the ErrorFlag and a 20000 ms extra pause.
    EXPECT_EQ(net.ExtraPause(), 20000);
    // The next request waits for the 500 ms delay plus the pause: one millisecond short, nothing
    // goes out.
    clock.AdvanceMs(500 + 20000 - 1);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    clock.AdvanceMs(1);
    sim.Silent = false;
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    StepUntil([&] { return !net.Awaiting(); });
    EXPECT_EQ(net.ExtraPause(), 0);
    // An answer clears the pause and the ErrorFlag.
    EXPECT_EQ(net.Config.ErrorFlag, 0);
}

TEST_F(NetKalo, ForeignDatagramsAndWrongLengthsAreNoAnswer)
{
    // The module also sends a forged answer from another port. The client must drop it and still
    // read the real one.
    sim.SpoofFromOtherPort = true;
    model.Values[0] = "  7.00";
    net.SimStart();
    clock.AdvanceMs(500);
    net.MachEsJetzt();
    StepUntil([&] { return !net.Awaiting(); });
    EXPECT_DOUBLE_EQ(double(net.Ports[0]->Pins[0]->Value), 7) << "the forgery was dropped";
    EXPECT_GE(net.Client().ForeignDropped, 1);

    sim.SpoofFromOtherPort = false;
    // Answers of the wrong length count as none and bring the 20000 ms pause. B0 keeps 7.
    wrongLength = true;
    clock.AdvanceMs(500);
    net.MachEsJetzt();
    StepUntil([&] { return !net.Awaiting(); });
    EXPECT_EQ(net.ExtraPause(), 20000);
    EXPECT_DOUBLE_EQ(double(net.Ports[0]->Pins[0]->Value), 7);
}

TEST_F(NetKalo, UploadAtTheStartOverTheNetwork)
{
    net.AutoUpload = true;
    net.SimStart();
    // The run waits 100 ms after the start before the upload begins.
    clock.AdvanceMs(100);
    StepUntil([&] { return !net.Upload().Running(); });
    EXPECT_TRUE(net.Upload().Succeeded());
    EXPECT_EQ(model.Records.size(), 25u);
    // No data request goes out during the upload.
    EXPECT_TRUE(model.Requests.empty());
}

TEST_F(NetKalo, AnUploadNotAnsweredAtTheStartPausesTheRequests)
{
    sim.Silent = true;
    net.AutoUpload = true;
    net.SimStart();
    clock.AdvanceMs(100); // the start's settling time
    const size_t before = sim.Received().size();
    StepUntil([&] { return sim.Received().size() == before + 1; }); // record I goes out
    ASSERT_EQ(sim.Received().size(), before + 1);
    ASSERT_TRUE(net.Upload().Running());
    // 3000 ms without an answer end the upload as failed, and requests then pause like after a
    // failed exchange.
    clock.AdvanceMs(3000);
    net.MachEsJetzt();
    ASSERT_FALSE(net.Upload().Running());
    EXPECT_FALSE(net.Upload().Succeeded());
    EXPECT_EQ(net.ExtraPause(), 20000);

    sim.Silent = false;
    clock.AdvanceMs(500 + 20000 - 1);
    net.MachEsJetzt();
    // The module answers again, but the pause still holds the first request back.
    EXPECT_FALSE(net.Awaiting()) << "no request before the pause is over";
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    // The second datagram, the first request, reaches the module.
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() == before + 2; }));
    StepUntil([&] { return !net.Awaiting(); });
    ASSERT_EQ(model.Requests.size(), 1u);
    EXPECT_EQ(model.Requests[0], "Bxxxxxxxxxxxx--------");
    EXPECT_EQ(net.ExtraPause(), 0);
}

TEST(Kalo12Interfaces, SettingsPageRows)
{
    TSerialPortTable table;
    TSORVEK_KALO12NET n;
    // The settings page is created and filled from the interface. Cancel, RestoreConfig and delete
    // at the end undo and free it.
    n.ConfigDialog = n.CreateConfigDialog();
    n.getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(n.ConfigDialog);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> labels;
    for (int i = 0; i < d->RowCount(); ++i)
        labels.push_back(d->PropScrollbox->Row(size_t(i))->Label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Konfiguration", "Auto-Upload", "Optionen", "Request Delay [ms] ",
                                                 "Schreibzugriff verbieten"}));
    d->CancelClick();
    n.RestoreConfig();
    delete n.ConfigDialog;
    n.ConfigDialog = nullptr;
}

TEST(Kalo12Dialog, TheFormsLanguageIsItsOwnAndTheControlsFollowTheModel)
{
    const uint8_t program = UiLanguage();
    TKalo12ConfigDlg dlg(false);
    dlg.Model = TKalo12FormModel(false);
    dlg.Prepare();
    dlg.LanguageCombo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the signal
    // is emitted here.
    emit dlg.LanguageCombo->activated(1);
    EXPECT_EQ(dlg.Model.Language, 1);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "µKelt /KALO12 - Configuration");
    EXPECT_EQ(UiLanguage(), program) << "the program keeps its language";
    auto recs = BuildKalo12Upload(dlg.Model.Config, false, dlg.Model.Language, GetClock().Now());
    // recs[1] is record A, and byte 17 carries the form's language, not the program's.
    EXPECT_EQ(recs[1][17], 1) << "the module shows the form's language";

    // The dialog follows a change of the channel combo's index, and the controls take the model's
    // groups.
    dlg.ChannelCombo->setCurrentIndex(13); // DIFF C0-C2
    EXPECT_FALSE(dlg.ModeCombo->isEnabled());
    EXPECT_FALSE(dlg.NameEdit->isEnabled());
    EXPECT_FALSE(dlg.GroupSensor->isEnabled());
    EXPECT_EQ(dlg.ChannelList->currentRow(), -1);
    dlg.ChannelCombo->setCurrentIndex(3);
    // Mode entry 1 gives the same result as ChooseMode(kmDs18b20): the name and label update.
    emit dlg.ModeCombo->activated(1);
    EXPECT_EQ(dlg.NameEdit->text().toStdString(), "B3-TMP");
    EXPECT_EQ(dlg.HighLimitLabel->text().toStdString(), "90.00 °");
    // The list is reversed: B3 is row 11 − 3 = 8.
    EXPECT_EQ(dlg.ChannelList->currentRow(), 8);

    TKalo12ConfigDlg net(true);
    // The network form fills its mode combo when it is constructed, without Prepare.
    EXPECT_GT(net.ModeCombo->count(), 0);
}

TEST(Kalo12Tool, ChosenByProgramNameOrSwitch)
{
    // The tool is chosen by the program's file name, with or without .exe. "kalo12" in lower case
    // matches nothing.
    EXPECT_EQ(ModuleToolOf("/opt/vk/Kalo12_Config", {}), TModuleTool::Kalo12);
    EXPECT_EQ(ModuleToolOf("C:\\vk\\Kalo12_Config.exe", {}), TModuleTool::Kalo12);
    EXPECT_EQ(ModuleToolOf("kalo12_config", {}), TModuleTool::None) << "exact case";
    EXPECT_EQ(ModuleToolOf("./Dorvan_Kalo12_Config", {}), TModuleTool::DorvanKalo12);
    EXPECT_EQ(ModuleToolOf("/x/durix18_config_tool.EXE", {}), TModuleTool::Durix18);
    // Without a matching name, the switch chooses the tool.
    EXPECT_EQ(ModuleToolOf("/x/velmarok40", {"a.prj", "--durix18-config"}), TModuleTool::Durix18);
    EXPECT_EQ(ModuleToolOf("/x/velmarok40", {"a.prj"}), TModuleTool::None);
}

namespace {

// The form as an interface's settings page opens it: the fake program clock
// and the module's address are set by each test.
struct Kalo12NetForm : ::testing::Test {
    Kalo12NetForm() : use(clock)
    {
        // Answers only datagrams of the answer size, from the shared model.
        sim.DataHandler = [this](const std::string& payload, int length) {
            return length == kKalo12AnswerSize ? model.Handle(payload, false) : std::string();
        };
        dlg.Model = TKalo12FormModel(true);
        dlg.Model.Address = "127.0.0.1";
        dlg.Model.PortText = std::to_string(sim.Port());
        // Prepare pushes the model, address and port included, into the controls.
        dlg.Prepare();
    }
    // One exchange: the form's own polls take the answer (the clock stands).
    void Exchange()
    {
        // LiveTick sends a request. qWaitFor runs Qt's event loop, so the form's own polls read
        // the answer while the fake clock stands.
        dlg.LiveTick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ValueList->count() == 12; }, 3000));
    }
    std::vector<std::string> Requests()
    {
        // WithModel reads the requests under the lock that the module's thread uses.
        return sim.WithModel([this](auto&) { return model.Requests; });
    }
    FakeClock clock;
    ScopedClock use;
    Kalo12Model model;
    DorvanSim sim;
    TKalo12ConfigDlg dlg{true};
};

} // namespace

TEST_F(Kalo12NetForm, LiveValuesArriveInTheListsAndLabels)
{
    model.Values[0] = "   OFF";
    model.Values[8] = " 21.50";
    dlg.Model.Language = 1;
    dlg.Model.SelectChannel(8);
    dlg.Model.ChooseMode(kmDs18b20);
    dlg.Model.SelectChannel(4);
    dlg.Model.ChooseMode(kmAlarm);
    dlg.Model.SetAlarm(8);
    // Prepare again pushes the changed model into the controls.
    dlg.Prepare();
    Exchange();
    ASSERT_EQ(dlg.ValueList->count(), 12);
    // Row 11 is B0, the list's last line.
    EXPECT_EQ(dlg.ValueList->item(11)->text().toStdString(), "   OFF") << "B0 at the bottom, as in the channel list";
    // C2 is channel 8, row 11 − 8 = 3.
    EXPECT_EQ(dlg.ValueList->item(3)->text().toStdString(), " 21.50") << "C2";
    EXPECT_TRUE(dlg.ConnectLabel->isHidden());
    EXPECT_TRUE(dlg.UploadBtn->isEnabled());
    EXPECT_EQ(dlg.AlarmValueLabel->text().toStdString(), "Channel C2 =  21.50");
    EXPECT_EQ(dlg.HLimitLabel->text().toStdString(), "\"HIGH\" > 90 °");
    EXPECT_EQ(dlg.LLimitLabel->text().toStdString(), "\"LOW\" < 2 °");
    EXPECT_EQ(Requests(), std::vector<std::string>{"Bxxxxxxxxxxxx--------"});
}

TEST_F(Kalo12NetForm, ASilentModuleTimesOutAfterThreeSeconds)
{
    model.Values[8] = " 21.50";
    dlg.Model.SetAlarm(8);
    Exchange();
    // The default language 0 gives "Kanal".
    ASSERT_EQ(dlg.AlarmValueLabel->text().toStdString(), "Kanal C2 =  21.50");

    sim.Silent = true;
    const size_t before = sim.Received().size();
    dlg.LiveTick();
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() > before; }));
    // Until 3000 ms pass the form shows no connection loss and sends no further request.
    clock.AdvanceMs(2999);
    dlg.LiveTick();
    EXPECT_TRUE(dlg.ConnectLabel->isHidden());
    EXPECT_TRUE(dlg.UploadBtn->isEnabled());
    EXPECT_EQ(sim.Received().size(), before + 1) << "no second request while the first is out";
    clock.AdvanceMs(1);
    // At 3000 ms the connect label shows, upload is disabled and all values are cleared.
    dlg.LiveTick();
    EXPECT_FALSE(dlg.ConnectLabel->isHidden());
    EXPECT_FALSE(dlg.UploadBtn->isEnabled());
    ASSERT_EQ(dlg.ValueList->count(), 12);
    EXPECT_EQ(dlg.ValueList->item(3)->text().toStdString(), "");
    EXPECT_EQ(dlg.AlarmValueLabel->text().toStdString(), "") << "no value without an answer";
    // C2 is still disabled, so the limit is the default 22 and the unit is empty.
    EXPECT_EQ(dlg.HLimitLabel->text().toStdString(), "\"HOCH\" > 22 ");
}

TEST(Kalo12Dialog, ASerialFormWithoutComShowsNone)
{
    TKalo12ConfigDlg dlg(false);
    dlg.Model = TKalo12FormModel(false);
    dlg.Model.ComNumber = 0;
    dlg.Prepare();
    EXPECT_EQ(dlg.ComSpin->value(), 0);
    // COM 0 shows as the spin box's special text in the form's language.
    EXPECT_EQ(dlg.ComSpin->text().toStdString(), "Kein");
    EXPECT_EQ(dlg.Model.ComNumber, 0);
    dlg.ComSpin->setValue(100);
    // The spin box writes straight into the model.
    EXPECT_EQ(dlg.Model.ComNumber, 100);
    EXPECT_EQ(dlg.ComSpin->text().toStdString(), "COM 100");
    dlg.Model.Language = 1;
    dlg.Model.ComNumber = 0;
    dlg.Prepare();
    EXPECT_EQ(dlg.ComSpin->text().toStdString(), "None");
}

TEST(Kalo12Dialog, LabelsInTheFormsLanguage)
{
    struct Row {
        bool network;
        int language;
        // A pointer to the label member, so that one loop checks each label.
        QLabel* TKalo12ConfigDlg::*label;
        const char* text;
    };
    const Row rows[] = {
        {false, 0, &TKalo12ConfigDlg::SelectLabel, "Auswahl:"},
        {false, 1, &TKalo12ConfigDlg::SelectLabel, "Select:"},
        {false, 0, &TKalo12ConfigDlg::ModeLabel, "Modus:"},
        {false, 1, &TKalo12ConfigDlg::ModeLabel, "Mode:"},
        {false, 0, &TKalo12ConfigDlg::NameLabel, "Name:"},
        {false, 1, &TKalo12ConfigDlg::NameLabel, "Name:"},
        {false, 0, &TKalo12ConfigDlg::AlarmLabel, "Bedingung:"},
        {false, 1, &TKalo12ConfigDlg::AlarmLabel, "Condition:"},
        {false, 0, &TKalo12ConfigDlg::AlarmModeLabel, "Alarm mode:"},
        {false, 1, &TKalo12ConfigDlg::AlarmModeLabel, "Alarm mode:"},
        {false, 0, &TKalo12ConfigDlg::OffsetLabel, "Offset:"},
        {false, 0, &TKalo12ConfigDlg::RangeLabel, "Bereich:"},
        {false, 1, &TKalo12ConfigDlg::RangeLabel, "Range:"},
        {false, 0, &TKalo12ConfigDlg::LanguageLabel, "Sprache:"},
        {false, 1, &TKalo12ConfigDlg::LanguageLabel, "Language:"},
        {false, 0, &TKalo12ConfigDlg::HiLimLabel, "\"HOCH\""},
        {false, 1, &TKalo12ConfigDlg::LowLimLabel, "\"LOW\""},
        {true, 0, &TKalo12ConfigDlg::ModeLabel, "Modus:"},
        {true, 1, &TKalo12ConfigDlg::AlarmLabel, "Condition:"},
        {true, 1, &TKalo12ConfigDlg::RangeLabel, "Range:"},
    };
    TKalo12ConfigDlg serial(false), net(true);
    for (const Row& r : rows) {
        TKalo12ConfigDlg& d = r.network ? net : serial;
        d.Model.Language = r.language;
        // ApplyLanguage sets the labels from the model's language.
        d.ApplyLanguage();
        EXPECT_EQ((d.*r.label)->text().toStdString(), r.text) << r.network << " " << r.language;
    }
}

TEST(Kalo12Interfaces, TheFormChangesTheInterfaceOnlyWithOk)
{
    TSerialPortTable table;
    TSORVEK_KALO12 k;
    k.SetComNumber(4);
    k.Config.Channels[2].Name = "Alt";
    k.ConfigDialog = k.CreateConfigDialog();
    k.getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(k.ConfigDialog);
    ASSERT_NE(d, nullptr);
    // The last TDialogProp row of the settings page opens the form.
    TDialogProp* row = nullptr;
    for (int i = 0; i < d->RowCount(); ++i)
        if (auto* p = dynamic_cast<TDialogProp*>(d->PropScrollbox->Row(size_t(i))))
            row = p;
    ASSERT_NE(row, nullptr);
    // The COM combo's index equals the COM number, 4 here.
    auto* com = qobject_cast<QComboBox*>(k.SettingsEditor("COM"));
    ASSERT_NE(com, nullptr);

    for (int result : {2, 1}) {
        // The hook runs instead of the modal loop. The form must arrive with the interface's
        // values, and its result decides, by the checks below, 2 as Cancel and 1 as OK.
        DialogHooks().RunModal = [result](QDialog& dlg) {
            auto& f = static_cast<TKalo12ConfigDlg&>(dlg);
            EXPECT_EQ(f.Model.Config.Channels[2].Name, "Alt");
            EXPECT_EQ(f.ComSpin->value(), 4);
            f.Model.SelectChannel(2);
            f.Model.SetName("Neu");
            f.ComSpin->setValue(7);
            return result;
        };
        row->Edit();
        // Cleared so that later dialogs run normally.
        DialogHooks().RunModal = nullptr;
        if (result == 2) {
            EXPECT_EQ(k.Config.Channels[2].Name, "Alt") << "Cancel";
            // Cancel leaves both the configuration and the COM editor unchanged.
            EXPECT_EQ(com->currentIndex(), 4);
            k.Config.Channels[2].Name = "Alt";
        }
    }
    EXPECT_EQ(k.Config.Channels[2].Name, "Neu") << "OK";
    // OK passes the form's COM number into the settings page's editor.
    EXPECT_EQ(com->currentIndex(), 7);
    d->OkClick();
    // OkClick and then ApplyConfig move the editor's COM number into the interface.
    k.ApplyConfig();
    EXPECT_EQ(k.ComNumber(), 7);
    delete k.ConfigDialog;
    k.ConfigDialog = nullptr;

    TSORVEK_KALO12NET n;
    n.Address = "10.0.0.1";
    n.UdpPort = 4000;
    n.ConfigDialog = n.CreateConfigDialog();
    n.getKonfigData();
    auto* nd = qobject_cast<THwPropDialog*>(n.ConfigDialog);
    ASSERT_NE(nd, nullptr);
    TDialogProp* nrow = nullptr;
    for (int i = 0; i < nd->RowCount(); ++i)
        if (auto* p = dynamic_cast<TDialogProp*>(nd->PropScrollbox->Row(size_t(i))))
            nrow = p;
    ASSERT_NE(nrow, nullptr);
    for (int result : {2, 1}) {
        DialogHooks().RunModal = [result](QDialog& dlg) {
            auto& f = static_cast<TKalo12ConfigDlg&>(dlg);
            // The network form is filled with the interface's address and port.
            EXPECT_EQ(f.IpEdit->text().toStdString(), "10.0.0.1");
            EXPECT_EQ(f.PortEdit->text().toStdString(), "4000");
            f.Model.Address = "127.0.0.5";
            f.Model.PortText = "4001";
            f.Model.Config.Channels[9].Unit = "V";
            return result;
        };
        nrow->Edit();
        DialogHooks().RunModal = nullptr;
        if (result == 2) {
            EXPECT_EQ(n.Address, "10.0.0.1") << "Cancel";
            EXPECT_EQ(n.UdpPort, 4000);
            EXPECT_EQ(n.Config.Channels[9].Unit, "");
        }
    }
    EXPECT_EQ(n.Address, "127.0.0.5") << "OK";
    EXPECT_EQ(n.UdpPort, 4001);
    EXPECT_EQ(n.Config.Channels[9].Unit, "V");
    // Cancels the settings page and restores the interface before the dialog is deleted.
    nd->CancelClick();
    n.RestoreConfig();
    delete n.ConfigDialog;
    n.ConfigDialog = nullptr;
}
