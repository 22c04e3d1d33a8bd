/*
 * Builds a command row's text. It picks the German, English or French text, using German where the
 * other language is null. It then replaces each {word} by that word's entry in the translation
 * table.
 */
#include "app/CommandTable.h"

#include "core/Translation.h"

#include <string_view>

namespace vk {

namespace {

std::string TranslatedWord(std::string_view german, int language)
{
    // Linear search by exact German text; the first matching entry is used.
    for (const TTranslation& t : TranslationTable())
        if (german == t.German)
            return ByLanguageIndex(language, t.German, t.English, t.French);
    return "???";
}

} // namespace

std::string CommandText(const char* de, const char* en, const char* fr, int language)
{
    if (!de)
        return {};
    const std::string_view text = ByLanguageIndex(language, de, en ? en : de, fr ? fr : de);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '{' with no later '}' is copied as a plain character, so "a{b" stays "a{b".
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += text[i];
            continue;
        }
        out += TranslatedWord(text.substr(i + 1, close - i - 1), language);
        // The loop resumes after the closing brace, so "{X} y" gives the translated X followed by
        // " y".
        i = close;
    }
    return out;
}

} // namespace vk
