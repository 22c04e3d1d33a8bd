#pragma once
// Small shared helpers: the one text-to-number parser behind all string pins,
// number and time texts, colours for HTML, and file-name helpers.
#include "platform/Types.h"

#include <functional>
#include <string>
#include <string_view>

namespace vk {

Extended TextToNumber(std::string_view text);
// As TextToNumber, except that any text containing "TRUE" gives 5.0.
Extended TextToValue(std::string_view text);
// General format with 8 significant digits and the user's decimal separator.
std::string FloatToText(Extended x);

// The user's time and date conventions; taken from the locale at start,
// settable so that tests and settings can pin them. The decimal separator
// is DecimalSeparator() of the number format.
struct LocaleFormats {
    std::string LongTimeFormat = "HH:mm:ss";    // Qt date-time format syntax
    std::string ShortDateFormat = "dd.MM.yyyy";
};
LocaleFormats& Locale();
void LoadSystemLocale();

// TDateTime: days since 1899-12-30 with the time of day as fraction.
std::string SecondsToTimeText(bool cut, double start, double seconds);
std::string SecondsToDateText(double start, double seconds);
std::string SecondsToDurationText(double seconds);

std::string ColorToHtml(TColor c);
std::string SanitizeFileName(std::string_view text);
std::string IncludeTrailingBackslash(std::string_view path);

std::string GetWebServerFolder();
// A data file named by a component: the program's "Data" copy wins, then
// the project folder's, then the name as given; found nowhere: "Data".
std::string FindDataFile(std::string_view name);
// A per-user temporary folder, created on first use.
std::string GetTempFolder();
void CopyToTempFolder(const std::string& path);
// Opens the help at a context (1000 for 0); does nothing in a stand-alone program.
void ShowHelpContext(int context);
// How a help page is opened; tests and the main window may replace it.
extern std::function<void(const std::string& file, int context)> OpenHelpHook;

} // namespace vk
