#include "core/Translation.h"

#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace vk;

namespace {

// Restores the program-wide language after each test.
class TranslationTest : public ::testing::Test {
protected:
    void TearDown() override { SetUiLanguage(LangGerman); }
};

} // namespace

TEST_F(TranslationTest, LooksUpWordsInEachLanguage)
{
    struct Case {
        const char* german;
        int language;
        const char* expected;
    };
    // Language 0 returns the German key, 1 the English and 2 the French text. For a key listed
    // twice, the row the lookup finds first wins, so row 34 beats row 39 for "Datei
    // überschreiben".
    const Case cases[] = {
        {"Bearbeiten", 0, "Bearbeiten"},
        {"Bearbeiten", 1, "Edit"},
        {"Bearbeiten", 2, "Editer"},
        {"Knopf", 1, "Knob"},   // the later "Button" row never wins
        {"Knopf", 2, "Bouton"},
        {"Datei überschreiben", 2, "Ré-écriture fichier"}, // not "Fichier recouvrir"
        {"Zur Laufzeit einstellbar", 2, "Configurable en mode-RUN"},
        {"Kein", 1, "None"},
        {"Kein", 2, "Aucun"},
        {"A/D", 1, "ADC"},
        {"A/D", 2, "N/A"},
        {"Binär", 2, "Binairement"},
        {"Unformatiert", 2, "Unformated"},
        {"Sämtliche Eigenschaften für gewählte Objekte übernehmen?", 1,
         "Assign all properties to selected objects?"},
        {"Verschlüsselung", 0, "Verschlüsselung"}, // the last row
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.language);
        EXPECT_EQ(Translate(c.german), c.expected) << c.german << " in " << c.language;
    }
}

TEST_F(TranslationTest, MissingWordOrUnknownLanguageGivesQuestionMarks)
{
    for (int lang : {0, 1, 2}) {
        SetUiLanguage(lang);
        // Only the exact text matches: a change of case, a trailing space, or the empty string all
        // miss.
        EXPECT_EQ(Translate("knopf"), "???"); // case-sensitive
        EXPECT_EQ(Translate("Knopf "), "???"); // whole text
        EXPECT_EQ(Translate(""), "???");
        EXPECT_EQ(Translate("Schraubenzieher"), "???");
    }
    // Language 3 is stored as given, but Translate answers only for 0 to 2.
    SetUiLanguage(3);
    EXPECT_EQ(UiLanguage(), 3);
    EXPECT_EQ(Translate("Bearbeiten"), "???");
}

TEST_F(TranslationTest, ThreeTextsPickByLanguageWithTheStatedFallback)
{
    struct Case { int lang; TOtherLanguage other; const char* want; };
    // Languages 0 to 2 always get their own text. Any other language takes the stated fallback:
    // German gives "de", Empty gives "", and English gives "en", even for 255.
    const Case cases[] = {
        {0, TOtherLanguage::German, "de"},  {1, TOtherLanguage::German, "en"},
        {2, TOtherLanguage::German, "fr"},  {3, TOtherLanguage::German, "de"},
        {2, TOtherLanguage::Empty, "fr"},   {3, TOtherLanguage::Empty, ""},
        {0, TOtherLanguage::English, "de"}, {255, TOtherLanguage::English, "en"},
    };
    for (const Case& c : cases) {
        SetUiLanguage(c.lang);
        EXPECT_STREQ(ByLanguage("de", "en", "fr", c.other), c.want) << c.lang << " " << int(c.other);
    }
    SetUiLanguage(3);
    // Without a stated fallback, an unknown language gets the German text.
    EXPECT_STREQ(ByLanguage("de", "en", "fr"), "de");
}

TEST_F(TranslationTest, TableHoldsTheFixedKeysInOrder)
{
    const auto table = TranslationTable();
    // The indexes below depend on this exact count and order.
    ASSERT_EQ(table.size(), 297u);
    EXPECT_STREQ(table[0].German, "Abfolgen");
    EXPECT_STREQ(table[34].German, "Datei überschreiben");
    EXPECT_STREQ(table[39].German, "Datei überschreiben");
    EXPECT_STREQ(table[39].French, "Fichier recouvrir");
    EXPECT_STREQ(table[240].German, "Knopf");
    EXPECT_STREQ(table[240].English, "Button");
    EXPECT_STREQ(table[146].German, "Fest");
    EXPECT_STREQ(table[150].German, "Exponentiell");
    EXPECT_STREQ(table[296].German, "Verschlüsselung");

    // Exactly these rows read the same in all three languages; every row has
    // both translations.
    std::set<std::string> same;
    for (const TTranslation& t : table) {
        EXPECT_STRNE(t.English, "") << t.German;
        EXPECT_STRNE(t.French, "") << t.German;
        if (std::string(t.German) == t.English && std::string(t.German) == t.French)
            same.insert(t.German);
    }
    // The loop after this exempts the duplicates that start at rows 34 and 123, whose texts may
    // differ.
    EXPECT_EQ(same, (std::set<std::string>{"Normal", "Ellipse", "Format", "Signal", "Position"}));

    // Repeated keys other than the two above carry the same texts both times.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            if (std::string(table[i].German) == table[j].German && i != 34 && i != 123)
                EXPECT_TRUE(std::string(table[i].English) == table[j].English &&
                            std::string(table[i].French) == table[j].French)
                    << table[i].German;
}

TEST_F(TranslationTest, ReadsLanguageIndexFromSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // Each write first deletes every file in the folder, so only the file just written exists,
    // whatever the letter case of its name.
    auto write = [&](const QString& name, const QByteArray& text) {
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(old));
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };

    // With no file, the index is 0.
    EXPECT_EQ(ReadLanguageIndex(folder), 0); // no file

    write("SPRACHE.INI", "[Sprache]\r\nSprache=2\r\n");
    EXPECT_EQ(ReadLanguageIndex(folder), 2);
    write("Sprache.ini", "[sprache]\nSPRACHE=1\n"); // any letter case, as on Windows
    EXPECT_EQ(ReadLanguageIndex(folder), 1);
    // A non-numeric value, another section, or another key all give 0.
    write("SPRACHE.INI", "[Sprache]\nSprache=englisch\n");
    EXPECT_EQ(ReadLanguageIndex(folder), 0);
    write("SPRACHE.INI", "[Andere]\nSprache=1\n");
    EXPECT_EQ(ReadLanguageIndex(folder), 0);
    write("SPRACHE.INI", "[Sprache]\nLanguage=1\n");
    EXPECT_EQ(ReadLanguageIndex(folder), 0);

    // The program's own folder, and the file is only read, never written.
    write("sprache.INI", "[Sprache]\nSprache=2\n");
    // Without an argument the program folder is read, so it is set here and cleared again right
    // after.
    SetProgramFolder(folder);
    EXPECT_EQ(ReadLanguageIndex(), 2);
    SetProgramFolder("");
    QFile f(dir.filePath("sprache.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Sprache]\nSprache=2\n"));
}
