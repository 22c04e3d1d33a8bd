#pragma once
// A window's commands as one table: each row names a command, gives its
// caption (or, for a button, its hint) in the three languages, its key, its
// picture, where it stands, whether a run leaves it enabled and what it does.
// The menus, the button bars, the texts and the run lock are made from the
// table (CommandBuilder.h); nothing else makes a command.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QToolButton;

namespace vk {

enum class TCommandKind : uint8_t {
    Menu,      // a menu of the menu bar, a sub-menu or a pop-up menu; `run` when it opens
    Item,      // an item of a menu, or a key of the whole window (place kWindowKeys)
    Separator, // a line in a menu or a gap in a button bar
    Button,    // a button of a button bar
};

namespace cmd {
enum : uint8_t {
    Checkable = 1,
    InRun = 2,     // stays enabled while a run locks the editing
    NoRepeat = 4,  // a held key acts once
    Hidden = 8,    // made hidden; the window shows it when it applies
    Exclusive = 16,
    Checked = 32,
    Popup = 64,    // a menu that pops up, not one of the menu bar
};
} // namespace cmd

// The place of rows that are keys of the whole window, in no menu.
inline constexpr const char* kWindowKeys = "<window>";
// The place of the menus on the menu bar.
inline constexpr const char* kMenuBar = "";

struct TCaption {
    // English and French null: as German. A word in braces is the
    // translation table's word in the language.
    const char* de = nullptr;
    const char* en = nullptr;
    const char* fr = nullptr;
};

template <class W>
struct TCommand {
    TCommandKind kind;
    const char* name;  // the object's name; the command is called by it
    const char* place; // the menu, kMenuBar, kWindowKeys or the button bar's name
    TCaption text;     // caption of a menu or item, hint of a button
    const char* key = nullptr;     // portable key text
    const char* picture = nullptr; // tool picture of a button
    const char* label = nullptr;   // the face of a button without a picture
    uint8_t flags = 0;
    void (*run)(W&) = nullptr;     // the command; a menu's runs when it opens
    // Where the window keeps what the row made (at most one of them).
    QMenu* W::*menu = nullptr;
    QAction* W::*action = nullptr;
    QToolButton* W::*button = nullptr;

    using Run = void (*)(W&);
    static constexpr TCommand Menu(const char* name, const char* place, TCaption text, Run run = nullptr,
                                   QMenu* W::*menu = nullptr, uint8_t flags = 0)
    {
        return {TCommandKind::Menu, name, place, text, nullptr, nullptr, nullptr, flags, run, menu};
    }
    static constexpr TCommand Item(const char* name, const char* place, TCaption text, const char* key, Run run,
                                   QAction* W::*action = nullptr, uint8_t flags = 0)
    {
        return {TCommandKind::Item, name, place, text, key, nullptr, nullptr, flags, run, nullptr, action};
    }
    static constexpr TCommand Separator(const char* place, const char* name = nullptr, uint8_t flags = 0)
    {
        return {TCommandKind::Separator, name, place, {}, nullptr, nullptr, nullptr, flags};
    }
    static constexpr TCommand Button(const char* name, const char* place, TCaption text, const char* picture, Run run,
                                     QToolButton* W::*button, uint8_t flags = 0, const char* label = nullptr)
    {
        return {TCommandKind::Button, name, place, text, nullptr, picture, label, flags, run, nullptr, nullptr, button};
    }
};

// A row's text in a language (0..2; other indexes read as German): braces
// name words of the translation table, which that table gives in the
// current UI language.
std::string CommandText(const char* de, const char* en, const char* fr, int language);

template <class W>
std::string CommandText(const TCommand<W>& c, int language)
{
    return CommandText(c.text.de, c.text.en, c.text.fr, language);
}

// What a window's table made, by the rows' names.
class TCommandObjects {
public:
    void Add(const char* name, QObject* o) { objects_.emplace_back(name, o); }
    QObject* Find(std::string_view name) const
    {
        for (const auto& [n, o] : objects_)
            if (name == n)
                return o;
        return nullptr;
    }

private:
    std::vector<std::pair<const char*, QObject*>> objects_;
};

} // namespace vk
