// The vendor links of a hardware component: kept per interface class however
// the dialog closes, and only web pages opened.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/serial/Io_com.h"
#include "hardware/framework/VendorInfo.h"
#include "hardware/framework/HwTestEnv.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vk;

TEST(VendorInfo, LinksAreKeptWhenTheWindowIsClosed)
{
    HwTestEnv env;
    test::TempDir dir;
    SetProgramFolder(dir.path());
    TBTHardware hw;
    hw.AfterConstruction();
    hw.SetInterface(std::make_unique<TComByteSenden>());
    // The \r in the name shows as a space in the caption.
    hw.Interface->Name = "COM\rsender";
    std::string caption;
    // Runs in place of the dialog's own loop: it edits Link2 and closes the dialog as the close
    // box would.
    SetModalRunner([&](QDialog& d) {
        caption = d.windowTitle().toStdString();
        d.findChild<QLineEdit*>("Link2")->setText("https://example.invalid/com");
        d.reject();  // the close box
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ShowVendorLinks(hw), 1);
    EXPECT_EQ(caption, "COM sender");
    TIniFile ini(VendorLinksFile());
    // All three links are written under the interface's class name, including the two left
    // untouched.
    EXPECT_TRUE(ini.ValueExists("TComByteSenden", "Link1"));
    EXPECT_EQ(ini.ReadString("TComByteSenden", "Link2", ""), "https://example.invalid/com");
    EXPECT_TRUE(ini.ValueExists("TComByteSenden", "Link3"));
}

TEST(VendorInfo, OnlyWebPagesAreOpened)
{
    const struct {
        const char* link;
        bool web;
    } cases[] = {{"https://example.invalid/a", true}, {"http://example.invalid", true},
                 {"www.example.invalid", true},       {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},      {"/usr/bin/xterm", false},
                 {"", false}};
    for (const auto& k : cases)
        EXPECT_EQ(IsWebLink(k.link), k.web) << k.link;
}
