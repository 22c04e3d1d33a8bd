// The hardware connections grid: every key of every section as a row, only
// values editable, and only keys a section already has written back.
#include "app/Hardware_Dlg.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(HardwareDlg, EditsValuesOfTheKeysTheFileHas)
{
    test::TempDir dir;
    const std::string file = dir.write("TEMP.INI", "[1.LPT1]\r\nName=LPT-Port\r\nBasisadresse=0378\r\n"
                                                   "[2.K8055_2]\r\nName=K8055\r\nDevice=0\r\n");
    THardware_Dlg dlg;
    dlg.LoadConnections(file);
    ASSERT_EQ(dlg.Grid->rowCount(), 4);
    EXPECT_EQ(dlg.Grid->item(1, 0)->text(), "1.LPT1");
    EXPECT_EQ(dlg.Grid->item(1, 1)->text(), "Basisadresse");
    EXPECT_EQ(dlg.Grid->item(1, 2)->text(), "0378");
    EXPECT_FALSE(dlg.Grid->item(1, 1)->flags() & Qt::ItemIsEditable) << "only values are edited";
    EXPECT_TRUE(dlg.Grid->item(1, 2)->flags() & Qt::ItemIsEditable);

    dlg.Grid->item(1, 2)->setText("0278");
    dlg.Grid->item(3, 2)->setText("1\nNeu=1");   // a line break cannot make a new key
    // A row whose key the file no longer has is not written back.
    dlg.Grid->insertRow(4);
    dlg.Grid->setItem(4, 0, new QTableWidgetItem("2.K8055_2"));
    dlg.Grid->setItem(4, 1, new QTableWidgetItem("Fremd"));
    dlg.Grid->setItem(4, 2, new QTableWidgetItem("x"));
    ASSERT_TRUE(dlg.SaveConnections(file));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("1.LPT1", "Basisadresse", ""), "0278");
    EXPECT_EQ(ini.ReadString("2.K8055_2", "Device", ""), "1");
    EXPECT_FALSE(ini.ValueExists("2.K8055_2", "Neu"));
    EXPECT_FALSE(ini.ValueExists("2.K8055_2", "Fremd"));

    dlg.LoadConnections(dir.write("leer.ini", ""));
    EXPECT_EQ(dlg.Grid->rowCount(), 0) << "a circuit without hardware gives an empty grid";
}

} // namespace
} // namespace vk
