/*
 * Keeps the File menu's four recent projects: Read loads keys D1 to D4 of [History] and hands them
 * to Show, which labels and hides the menu items and writes the list back; Add puts a newly loaded
 * or saved .prj path first and shows the list again.
 */
#include "app/RecentFiles.h"

#include "core/Globals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QAction>

#include <algorithm>
#include <cctype>

namespace vk {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void TRecentFiles::Read(TIniFile& settings)
{
    for (int i = 0; i < 4; ++i)
        History[i] = settings.ReadString("History", "D" + std::to_string(i + 1), "");
    Show(&settings);
}

void TRecentFiles::Show(TIniFile* settings)
{
    for (int i = 0; i < 4; ++i) {
        Items[i]->setText(QString::fromStdString("&" + std::to_string(i + 1) + " " + Lower(History[i])));
        // An entry under two characters counts as empty, so its item hides.
        Items[i]->setVisible(History[i].size() >= 2);
    }
    // The separator follows the first entry alone: with that empty, the whole list is.
    Separator->setVisible(History[0].size() >= 2);
    if (!Program().RunOnly && settings)
        for (int i = 0; i < 4; ++i)
            settings->WriteString("History", "D" + std::to_string(i + 1), History[i]);
}

void TRecentFiles::Add(const std::string& file, TIniFile* settings)
{
    if (Program().RunOnly || Lower(ExtractFileExt(file)) != ".prj")
        return;
    // The run backup is no project of the user's.
    if (ExtractFilePath(file) == DataFolder() && Lower(ExtractFileName(file)) == "backup.prj")
        return;
    // Paths are compared exactly: on this file system two spellings are two files.
    if (std::find(History.begin(), History.end(), file) != History.end())
        return;
    // A new path pushes the last one off: [a,b,c,d] plus e gives [e,a,b,c].
    History.insert(History.begin(), file);
    History.resize(4);
    Show(settings);
}

std::string TRecentFiles::FileOf(int tag) const
{
    // Tag 1 reads History[0]; any tag outside 1..4 gives an empty name.
    if (tag < 1 || tag > 4)
        return {};
    return History[size_t(tag - 1)];
}

} // namespace vk
