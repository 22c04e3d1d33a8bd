#pragma once
// The panel window's options and their stored forms: the window's section of
// project files and its section of settings files (panel settings files and
// the panel part of the default-settings file). A section is read whole
// before anything changes; the window then applies what was read.
#include "core/Schaltung.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TIniFile;
class TReader;
class TWriter;

// The panel's section of settings files.
inline constexpr char kPanelSettingsSection[] = "Velmarok";

// Tab and footer counts are read as 16-bit values; nothing sensible holds
// more, and a damaged file must not make us allocate without bound.
constexpr int32_t kMaxPanelListCount = 4096;

// The window's options that its settings files and project section carry.
struct TPanelWindowOptions {
    std::string Title;
    std::string IconFile;
    std::string HelpFile;
    bool OpenBtn = true, SaveBtn = true, DlgBtn = true, PrintBtn = true, CopyBtn = true;
    bool HelpBtn = false, HWBtn = false, HintBtn = false, InternalBtn = false;
    bool ToolTitel = false;
    bool Skalierbar = false;
    bool AutoSave = false;
    bool FullScreen = false;
    bool ShowHint = true;
    int32_t ToolbarMode = 0; // 0 open, 1 auto, 2 closed
};

struct TPanelWebSettings {
    std::string ServerPath;
    int32_t PublishMode = 0; // 0 never, 1 while running, 2 always
    int32_t RefreshInterval = 5;
    int32_t AckCounter = 0;
};

// What the stored sections carry of the window itself: its place (the
// frame's, as stored), its panel tabs, the panel colour and the window state
// (0 normal, 1 minimised, 2 maximised).
struct TPanelFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::string> Tabs;
    int32_t TabIndex = 0;
    TColor Color = 0;
    int32_t WindowState = 0;
};

class TPanelOptions {
public:
    TPanelOptions();

    TPanelWindowOptions Opt;
    TPrintSettings Print;
    TPanelWebSettings Web;

    // The project section. Reading starts from the values held (older
    // versions leave some) and changes nothing when the section is damaged:
    // it throws first. A section before version 3 holds no tabs, so Tabs
    // comes back empty; the web settings and the window state are taken from
    // version 40 on only.
    void WriteSection(TWriter& w, const TPanelFrame& frame) const;
    void ReadSection(TReader& r, int version, TPanelFrame& frame);

    // The panel's section of a settings file. The place is written in the
    // normal window state only; reading takes place, state and full-screen
    // option only with withPlace. Missing keys give the defaults.
    void WriteSettings(TIniFile& ini, const TPanelFrame& frame) const;
    void ReadSettings(TIniFile& ini, TPanelFrame& frame, bool withPlace);
};

} // namespace vk
