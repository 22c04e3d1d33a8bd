/*
 * Tests the sync and frame dialogs: their hex preview follows what is typed, their captions and
 * help texts follow the UI language, and EditSync and EditFrame write back only when OK closes the
 * dialog. Each modal run is replaced by a callback that drives the dialog and returns its result,
 * so no window waits for a user. The fixture resets the runner and the language after each test so
 * neither leaks into the next.
 */
#include "core/ui/ByteSequenceDlg.h"

#include "core/ui/ModalRun.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vk;

namespace {

class ByteSequenceDlgTest : public ::testing::Test {
protected:
    // Tests that set no language, such as the first, expect the German texts, so German is put
    // back here along with an empty runner.
    void TearDown() override
    {
        SetModalRunner({});
        SetUiLanguage(LangGerman);
    }
};

} // namespace

TEST_F(ByteSequenceDlgTest, SyncPreviewFollowsTheEdit)
{
    TSync_Dlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Synchronzeichen definieren");
    EXPECT_EQ(dlg.SynchronEdit->maxLength(), 200);
    EXPECT_TRUE(dlg.MonitorMemo->isReadOnly());
    // Each byte shows as a space and two uppercase hex digits. Quoted text gives its character
    // codes ("OK" is 4F 4B), and the decimal 255 gives FF.
    dlg.SetSequence("$0D $0A");
    EXPECT_EQ(dlg.Preview(), " 0D 0A");
    dlg.SynchronEdit->setText("\"OK\" 255");
    EXPECT_EQ(dlg.Preview(), " 4F 4B FF");
    dlg.SynchronEdit->clear();
    EXPECT_EQ(dlg.Preview(), "");

    // The preview line is cut at 255 characters.
    dlg.SynchronEdit->setText(QString(100, QLatin1Char('1')).replace(QLatin1Char('1'), "1 "));
    // A hundred "1" tokens make 100 bytes of three characters each, 300 in all, so the cut leaves
    // 255.
    EXPECT_EQ(dlg.Preview().size(), 255);
}

TEST_F(ByteSequenceDlgTest, FramePreviewInEachLanguage)
{
    struct Case {
        int lang;
        const char *caption, *preview, *cancel, *prefixLabel;
    };
    const Case cases[] = {
        {0, "Übertragung einrahmen", " 02 <Wert> 03", "&Abbrechen", "Präfix (wird vor dem Wert gesendet)"},
        {1, "Frame parameters", " 02 <Data> 03", "&Cancel", "Prefix (send before data)"},
        {2, "Paramètres trame", " 02 <Donnée> 03", "&Annuler", "Präfix (wird vor dem Wert gesendet)"},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.lang);
        TFrame_Dlg dlg;
        dlg.SetFrame("$02", "$03");
        EXPECT_EQ(dlg.windowTitle(), c.caption);
        EXPECT_EQ(dlg.Preview(), c.preview);
        EXPECT_EQ(dlg.CancelBtn->text(), c.cancel);
        EXPECT_EQ(dlg.findChild<QLabel*>("PrefixLabel")->text(), c.prefixLabel);
    }
    SetUiLanguage(LangEnglish);
    TFrame_Dlg dlg;
    dlg.PrefixEdit->setText("\"AB\"");
    dlg.SuffixEdit->setText("13 10");
    // The English placeholder sits between the prefix bytes 41 42 and the suffix bytes 0D 0A,
    // which come from decimal 13 and 10.
    EXPECT_EQ(dlg.Preview(), " 41 42 <Data> 0D 0A");
}

TEST_F(ByteSequenceDlgTest, SyncTextsInEachLanguage)
{
    struct Case {
        int lang;
        const char *caption, *monitor, *firstHelp, *lastHelp;
    };
    const Case cases[] = {
        {0, "Synchronzeichen definieren", "Synchronzeichen (HEX):",
         "Sobald die Synchronzeichenkette empfangen wird,", "Trennen Sie Werte mit Leerzeichen."},
        {1, "Define sync. bytes", "Preview sync. bytes [HEX]", "When the sync. bytes are recognised",
         "Separate values with SPACE."},
        {2, "Definir octets sync.", "Vue-préliminaire octets sync. [HEX]",
         "Lorsque les octets de sync. sont reconnus", "Séparez les valeur avec un ESPACE."},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.lang);
        TSync_Dlg dlg;
        EXPECT_EQ(dlg.windowTitle(), c.caption);
        EXPECT_EQ(dlg.Monitor->text(), c.monitor);
        const QStringList lines = dlg.HelpMemo->toPlainText().split('\n');
        // The help text has 11 lines in every language; only its first and last are compared.
        ASSERT_EQ(lines.size(), 11);
        EXPECT_EQ(lines.first(), c.firstHelp);
        EXPECT_EQ(lines.last(), c.lastHelp);
    }
}

TEST_F(ByteSequenceDlgTest, EditWritesOnOkOnlyAndKeepsLongTexts)
{
    std::string sync = "$0D";
    // The text is edited and then Cancel is clicked, so EditSync must return false and leave sync
    // as it was.
    SetModalRunner([](QDialog& d) {
        auto& dlg = static_cast<TSync_Dlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), "Sync");
        dlg.SynchronEdit->setText("\"X\"");
        dlg.CancelBtn->click();
        return d.result();
    });
    EXPECT_FALSE(EditSync(nullptr, sync, "Sync"));
    EXPECT_EQ(sync, "$0D");

    SetModalRunner([](QDialog& d) {
        static_cast<TSync_Dlg&>(d).SynchronEdit->setText("\"Ü\" $0A");
        static_cast<TSync_Dlg&>(d).OKBtn->click();
        return d.result();
    });
    // The typed definition is stored as written, quotes included, not as the bytes it stands for.
    EXPECT_TRUE(EditSync(nullptr, sync, "Sync"));
    EXPECT_EQ(sync, "\"Ü\" $0A");

    // A stored definition longer than the edit limit survives OK untouched.
    std::string prefix(300, '7'), suffix = "$03";
    // OK is pressed with the edits untouched, so the 300-character prefix must come back whole
    // rather than cut to the edit's length.
    SetModalRunner([](QDialog& d) {
        static_cast<TFrame_Dlg&>(d).OKBtn->click();
        return d.result();
    });
    EXPECT_TRUE(EditFrame(nullptr, prefix, suffix, "Rahmen"));
    EXPECT_EQ(prefix, std::string(300, '7'));
    EXPECT_EQ(suffix, "$03");

    SetModalRunner([](QDialog& d) {
        auto& dlg = static_cast<TFrame_Dlg&>(d);
        dlg.PrefixEdit->setText("$02");
        dlg.SuffixEdit->setText("$04");
        // Closing through reject() instead of the Cancel button must discard the edits too.
        dlg.reject();
        return d.result();
    });
    EXPECT_FALSE(EditFrame(nullptr, prefix, suffix));
    EXPECT_EQ(suffix, "$03");
}
