// The shared colour dialog and its custom-colour file.
#include "core/ui/ChooseColor.h"
#include "core/ui/DialogHooks.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Paths.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Each test gets a fresh temporary folder as the program folder, so ColorsDatPath points inside it
// and no test sees another test's colour file.
class ColorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The folder is passed with a trailing separator, and FileLivesInTheSettingsFolder expects
        // the colour path to be this folder followed by Settings/Colors.dat.
        SetProgramFolder(tmp.path().toStdString() + "/");
    }
    void TearDown() override
    {
        // The default hooks come back here, so a RunModal lambda that captured a finished test's
        // locals by reference is never called again.
        DialogHooks() = TDialogHooks{};
        SetProgramFolder("");
    }
    QByteArray FileBytes()
    {
        QFile f(QString::fromStdString(ColorsDatPath()));
        // A missing file gives an empty array instead of failing the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray& bytes)
    {
        // The Settings subfolder is made first, because QFile does not create folders and the open
        // below would fail.
        QDir().mkpath(tmp.filePath("Settings"));
        QFile f(QString::fromStdString(ColorsDatPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir tmp;
};

TEST_F(ColorDialog, FileLivesInTheSettingsFolder)
{
    EXPECT_EQ(ColorsDatPath(), tmp.path().toStdString() + "/Settings/Colors.dat");
}

TEST_F(ColorDialog, CancelReturnsTheOldColourAndSavesNothing)
{
    // Red is put into slot 3 before the call. Seeing white inside the dialog shows that
    // ChooseColor overwrites the custom slots on every call instead of keeping what the process
    // already held.
    QColorDialog::setCustomColor(3, Qt::red);
    QColor seenCustom;
    DialogHooks().RunModal = [&](QDialog& d) {
        seenCustom = QColorDialog::customColor(3);
        // This current colour must not come back out, since the dialog is rejected.
        static_cast<QColorDialog&>(d).setCurrentColor(Qt::blue);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(ChooseColor(0x123456), 0x123456u);
    // Without a file the custom colours start empty (white).
    EXPECT_EQ(seenCustom, QColor(Qt::white));
    // Cancel must not create the colour file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ColorsDatPath())));
}

TEST_F(ColorDialog, OkReturnsTheChoiceAndSavesTheCustomColours)
{
    // Only ColorA and colorc are used: keys ignore case and hex may be lower case. ColorZ is past
    // the 16 slots, noise has no '=', and xyz is not hex, so slot 1 stays white.
    WriteFile("ColorA=0000FF\r\ncolorc=00ff00\r\nColorZ=123456\r\nnoise\r\nColorB=xyz\r\n");
    std::vector<QColor> seen;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& cd = dynamic_cast<QColorDialog&>(d);
        // The 0x123456 passed in arrives in the dialog as red 0x56, green 0x34, blue 0x12.
        EXPECT_EQ(cd.currentColor(), QColor(0x56, 0x34, 0x12));
        for (int i = 0; i < 3; ++i)
            seen.push_back(QColorDialog::customColor(i));
        QColorDialog::setCustomColor(15, QColor(0x10, 0x20, 0x30));
        cd.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        return 1;
    };
    // The choice of red AA, green BB, blue CC comes back as 0xCCBBAA.
    EXPECT_EQ(ChooseColor(0x123456), 0xCCBBAAu);
    // Colour values are 0x00BBGGRR: "0000FF" is red.
    EXPECT_EQ(seen, (std::vector<QColor>{Qt::red, Qt::white, Qt::green}));

    const QList<QByteArray> lines = FileBytes().split('\n');
    // The 17th piece is the empty text after the final LF. On saving, all slots are written with
    // upper-case keys and hex, including ones never set.
    ASSERT_EQ(lines.size(), 17);  // 16 lines, each ended by CR LF
    EXPECT_EQ(lines[0], "ColorA=0000FF\r");
    EXPECT_EQ(lines[1], "ColorB=FFFFFF\r");
    EXPECT_EQ(lines[2], "ColorC=00FF00\r");
    // The colour put into slot 15 inside the dialog (red 10, green 20, blue 30) is written blue
    // first, as 302010.
    EXPECT_EQ(lines[15], "ColorP=302010\r");

    TCustomColors back;
    // Reading the file back with LoadCustomColors gives the same values, so the writer and reader
    // agree on the format.
    ASSERT_TRUE(LoadCustomColors(ColorsDatPath(), back));
    EXPECT_EQ(back[0], 0x0000FFu);
    EXPECT_EQ(back[15], 0x302010u);
}

TEST_F(ColorDialog, AnUnwritableFolderLosesOnlyTheCustomColours)
{
    // "Settings" is a file here, so the colour file cannot be written.
    QFile blocker(tmp.filePath("Settings"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DialogHooks().RunModal = [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(Qt::green);
        return 1;
    };
    // Saving fails because Settings is a plain file, yet the chosen colour is still returned.
    EXPECT_EQ(ChooseColor(0), 0x00FF00u);
}

} // namespace
