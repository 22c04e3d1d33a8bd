// The settings pages of the raw TCP and Modbus/TCP interfaces as the user
// edits them: the rows shown, the rows that follow each other while the page
// is open, and the values OK takes back within their ranges.
#include "comm/IO_ModbusTCP.h"
#include "comm/IO_TCP_Pure.h"
#include "hardware/framework/HwPropDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <memory>

using namespace vk;

namespace {

// Opens an interface's settings page the way the program does: the dialog is made, set as the
// interface's ConfigDialog and filled from its settings; dlg owns it, and it goes when the helper
// does.
struct SettingsPagePage {
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    explicit SettingsPagePage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    THwPropDialog& d() const { return *qobject_cast<THwPropDialog*>(dlg.get()); }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> v;
        for (int i = 0; i < d().RowCount(); ++i)
            v.push_back(d().PropScrollbox->Row(size_t(i))->Label);
        return v;
    }
    // An ASSERT here only leaves this helper; the test goes on after a missing editor.
    void Type(const char* id, const char* text) const
    {
        auto* e = qobject_cast<QLineEdit*>(itf.SettingsEditor(id));
        ASSERT_NE(e, nullptr) << id;
        e->setText(text);
    }
    void Ok()
    {
        d().OkClick();
        itf.ApplyConfig();
        // Unlinks the page before the helper's dialog goes, so the interface keeps no pointer to
        // it.
        itf.ConfigDialog = nullptr;
    }
};

} // namespace

TEST(SettingsPage, RawTcpRowsFollowTheSynchronisationAndOkLimitsTheNumbers)
{
    TPureTCP t;
    {
        SettingsPagePage p(t);
        EXPECT_EQ(p.Labels(), (std::vector<std::string>{"TCP", "Typ", "Host", "Port [TCP]", "RX", "Synchronisation",
                                                         "Trennzeichen", "Fest (n Bytes)", "TX", "Rahmen <",
                                                         "Rahmen >", "Optionen"}));
        auto* sync = qobject_cast<QComboBox*>(t.SettingsEditor("Synchronisation"));
        ASSERT_NE(sync, nullptr);
        QWidget* sep = t.SettingsEditor("Separator");
        QWidget* fixed = t.SettingsEditor("FixedLength");
        // At first the separator synchronisation is in use and only its row is enabled; index 1
        // switches to the fixed length.
        EXPECT_TRUE(sep->isEnabled());
        EXPECT_FALSE(fixed->isEnabled());
        sync->setCurrentIndex(1);
        EXPECT_FALSE(sep->isEnabled());
        EXPECT_TRUE(fixed->isEnabled());
        // A length beyond the range is taken back as 1000 by OK; a port that is no number leaves
        // the default.
        p.Type("FixedLength", "5000");
        p.Type("Port", "port");
        p.Type("Host", "10.1.1.1");
        p.Ok();
    }
    EXPECT_EQ(t.Synchronisation, 1);
    EXPECT_EQ(t.FixedLength, 1000);
    EXPECT_EQ(t.TcpPort, kPureTCPDefaultPort) << "a port that is no number stays";
    EXPECT_EQ(t.Host, "10.1.1.1");

    // While the circuit runs the type is fixed and not offered.
    t.IsRunning = true;
    SettingsPagePage p(t);
    EXPECT_EQ(t.SettingsEditor("Type"), nullptr);
    // Without the Type row, Host comes right after TCP.
    EXPECT_EQ(p.Labels()[1], "Host");
    p.Ok();
    // Mode keeps 0, since no type is offered to change it.
    EXPECT_EQ(t.Mode, 0);
}

TEST(SettingsPage, ModbusRowsByFunctionAndChannelsRebuildThePins)
{
    TModbus_ReadRegs m;
    {
        SettingsPagePage p(m);
        EXPECT_EQ(p.Labels(), (std::vector<std::string>{"TCP", "Host [IP]", "Port [TCP]",
                                                         "Funktion 03 Read Holding Registers", "Start address",
                                                         "Kanäle", "Optionen", "Unit ID",
                                                         "Response timeout [ms]"}));
        // 80 channels are cut to 64, unit 300 to 255 and start address 0 raised to 1, and a
        // timeout that is no number leaves 1000.
        p.Type("Channels", "80");
        p.Type("UnitId", "300");
        p.Type("StartAddress", "0");
        p.Type("ReadTimeout", "soon");
        p.Ok();
    }
    EXPECT_EQ(m.DataPort()->PinCount(), 64);
    // The data port's 64 pins plus the interface's four others.
    EXPECT_EQ(m.PinCount(), 64 + 4);
    EXPECT_EQ(m.UnitId, 255);
    EXPECT_EQ(m.StartAddress, 1);
    EXPECT_EQ(m.ReadTimeout, 1000);
    EXPECT_EQ(m.Mode, 0);

    TModbus_WriteSingleReg single;
    SettingsPagePage p(single);
    EXPECT_EQ(single.SettingsEditor("Channels"), nullptr) << "one register, no channel count";
    // The read page's nine rows less the channel row.
    EXPECT_EQ(p.Labels().size(), 8u);
}
