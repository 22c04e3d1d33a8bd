#pragma once
// The palette categories of the main window: 60 records, each a caption in
// three languages, a library file in the library folder and the submenu
// (group) of the palette menu that offers it; the order of the menu items;
// stepping through them; the quick search over the parts' captions; and the
// standard library files, made from the class registry so that every
// component class, also one added later, is offered in some category.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TBauteil;

struct TPaletteCategoryRow {
    int Group;             // 0 panel elements, 1 logic, 2 analogue, 3 miscellaneous, 4 hardware
    const char* File;      // library file name, at most 20 characters
    const char* German;
    const char* English;   // null: the German caption
    const char* French;    // null: the English caption
};

constexpr int kPaletteCategoryCount = 60;
// Shown at start-up and by a selection without a menu item ("Anzeigen").
constexpr int kStartCategory = 16;
constexpr int kPaletteGroupCount = 5;

const TPaletteCategoryRow& PaletteCategoryRow(int index);
// The caption in language 0, 1 or 2; record 39 is the translation of "Hotkeys".
std::string PaletteCategoryCaption(int index, int language);
// The captions of the five submenus in language 0, 1 or 2.
std::string PaletteGroupCaption(int group, int language);

// The items of the five submenus in menu order: a category index, or -1 for
// a separator. Records 17 and 27 (both "digital.bib") are in no submenu.
const std::vector<std::vector<int>>& PaletteMenuGroups();

// Where category `shown` (-1: the macro palette, or one in no menu) stands in
// the menu: {group, position}, or {-1, -1} when it is not there.
std::pair<int, int> FindShownCategory(int shown);
// The category that the plus (next) or minus (previous) button shows after
// `shown`: within a group over separators, then on to the next or previous
// group, wrapping around.
int StepPaletteCategory(int shown, bool plus);

// The captions that contain every blank-separated word of `text`, compared
// in upper case, in the order given; an empty text gives all of them.
std::vector<std::string> SearchCaptions(const std::vector<std::string>& captions, const std::string& text);

// ---- standard libraries ----

// The library file of the category that offers a part (a registered
// component class or a hardware component hosting an interface). Classes no
// rule names go to a fallback by kind, so none is left out.
std::string PaletteLibraryOf(const TBauteil& part);

// One of each component class the registry knows and one hardware component
// per registered interface class, grouped by library file in registration
// order. Base classes and wire pieces are left out.
struct TStandardPart {
    std::string File;
    std::unique_ptr<TBauteil> Part;
};
std::vector<TStandardPart> StandardPaletteParts();

// Writes the standard library files into `folder` (created when missing);
// a file whose bytes would not change is left alone. Returns the number of
// files written. Throws std::runtime_error when the folder or a file
// cannot be written.
int InstallPaletteLibraries(const std::string& folder);

} // namespace vk
