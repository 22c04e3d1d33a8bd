#pragma once
// The user-interface language and the table of German words with their
// English and French texts. Code that knows all three texts picks one by the
// language index; code that knows only the German word asks Translate.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vk {

// 0 German, 1 English, 2 French. Held in one byte, as in the settings; any
// other value makes Translate answer "???" and counts as German wherever code
// tests for 1 and 2 only.
enum : uint8_t { LangGerman = 0, LangEnglish = 1, LangFrench = 2 };

uint8_t UiLanguage();
// Set once at start-up from ReadLanguageIndex; tests set it directly.
void SetUiLanguage(int index);

// What a language index other than 0..2 shows: most texts fall back to
// German, some to English, some stay empty (names and captions of blocks).
enum class TOtherLanguage : uint8_t { German, English, Empty };

// One of three texts by the current language.
const char* ByLanguage(const char* german, const char* english, const char* french,
                       TOtherLanguage other = TOtherLanguage::German);
// The same for a given language index.
const char* ByLanguageIndex(int language, const char* german, const char* english, const char* french,
                            TOtherLanguage other = TOtherLanguage::German);

struct TTranslation {
    const char* German;
    const char* English;
    const char* French;
};

// The 297 triples in their fixed order. Keys repeat; the first one wins.
std::span<const TTranslation> TranslationTable();

// The text of a German word in the current language; "???" for a word not in
// the table (German included) and for a language index other than 0, 1, 2.
// Exact, case-sensitive match of the whole word.
std::string Translate(std::string_view german);

// The "Sprache" key of section "Sprache" of "SPRACHE.INI" in the given folder
// (the file name matched without regard to case, as on Windows); 0 when the
// file, section or key is missing or the value is not a number.
int ReadLanguageIndex(const std::string& folder);
// The same for the folder of the program file.
int ReadLanguageIndex();

} // namespace vk
