#pragma once
// The recent-files list of the File menu: the last four projects, newest
// first, as numbered menu items above a separator, kept in the settings
// file's [History] section.
#include <string>
#include <vector>

class QAction;

namespace vk {

class TIniFile;

class TRecentFiles {
public:
    std::vector<std::string> History = std::vector<std::string>(4);
    // The menu items "&1 ..." to "&4 ..." and the separator below them; the
    // window makes them with its File menu.
    QAction* Items[4] = {};
    QAction* Separator = nullptr;

    // Reads the list from the settings and shows it.
    void Read(TIniFile& settings);
    // Shows the list in the menu and, unless the program only runs, stores
    // it in the settings (when there are any).
    void Show(TIniFile* settings);
    // A project just loaded or saved comes first; the list shows again.
    void Add(const std::string& file, TIniFile* settings);
    // The project of the menu item with this tag (1..4), empty for none.
    std::string FileOf(int tag) const;
};

} // namespace vk
