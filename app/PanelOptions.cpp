/*
 * Holds the panel window's options, print settings and web settings, and moves them between memory
 * and two stored forms. One is a binary project section read and written through TReader and
 * TWriter; the other is a named-key settings section in a TIniFile. The binary section carries no
 * field names, so WriteSection and ReadSection must keep the same field order. ReadSection also
 * branches on the section version to know which trailing fields exist. The frame values (place,
 * tabs, colour and window state) travel beside the options in a TPanelFrame that the caller
 * supplies.
 */
#include "app/PanelOptions.h"

#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

const char* const kSection = kPanelSettingsSection;

} // namespace

TPanelOptions::TPanelOptions()
{
    // Print defaults of the panel.
    Print.PrintZoomPosition = 100;
    Print.PrintScale = 1.0L;
    Print.PrintBlackWhite = false;
    Print.PrintCentred = true;
    Print.PrintBackground = false;
    Print.PrinterIndex = -1;
    Print.PrintOrientation = 0;
    // ReadSection puts the same path back for sections older than version 43.
    Web.ServerPath = ProgramFolder() + "VKWebServer\\VKWebServer10.exe";
}

// ---------------------------------------------------------------------------
// Project section

void TPanelOptions::WriteSection(TWriter& w, const TPanelFrame& frame) const
{
    // Stores the value as a 16-bit little-endian two's-complement pair, so a value outside
    // -32768..32767 wraps: 40000 is written as 0x9C40 and read back as -25536.
    auto raw16 = [&](int v) {
        const int16_t s = int16_t(v);
        const uint8_t b[2] = {uint8_t(s & 0xFF), uint8_t((uint16_t(s) >> 8) & 0xFF)};
        w.Write(b, 2);
    };
    raw16(frame.Left);
    raw16(frame.Top);
    raw16(frame.Width);
    raw16(frame.Height);
    // A fixed 51-byte field: one length byte, then up to 50 CP1252 bytes, zero-padded. A longer
    // title is cut at 50 bytes.
    uint8_t title[51] = {};
    const std::string t = Utf8ToCp1252(Opt.Title).substr(0, 50);
    title[0] = uint8_t(t.size());
    std::memcpy(title + 1, t.data(), t.size());
    w.Write(title, 51);
    // The count comes before the tabs; ReadSection rejects counts above kMaxPanelListCount.
    w.WriteInteger(int32_t(frame.Tabs.size()));
    for (const std::string& tab : frame.Tabs)
        w.WriteString(tab);
    w.WriteInteger(frame.TabIndex);
    w.WriteBoolean(Opt.DlgBtn);
    w.WriteBoolean(Opt.OpenBtn);
    w.WriteBoolean(Opt.SaveBtn);
    w.WriteBoolean(Opt.HelpBtn);
    w.WriteBoolean(Opt.ToolTitel);
    w.WriteBoolean(Opt.Skalierbar);
    w.WriteBoolean(Opt.AutoSave);
    w.WriteString(Opt.HelpFile);
    w.WriteBoolean(Opt.ShowHint);
    w.WriteBoolean(Opt.HintBtn);
    w.WriteBoolean(Opt.PrintBtn);
    w.WriteBoolean(Opt.CopyBtn);
    w.WriteString(Opt.IconFile);
    w.WriteBoolean(Opt.HWBtn);
    WriteRaw32(w, frame.Color);
    w.WriteBoolean(Opt.InternalBtn);
    // The print settings as the sheet stores them at the end of its stream.
    Print.WriteTrailer(w);
    // ReadSection finds the fields from here on only in sections of version 40 and later; it reads
    // the web fields from version 43 and the state and full-screen option from version 44.
    w.WriteInteger(Opt.ToolbarMode);
    w.WriteString(Web.ServerPath);
    w.WriteInteger(Web.PublishMode);
    w.WriteInteger(Web.RefreshInterval);
    w.WriteInteger(frame.WindowState);
    w.WriteBoolean(Opt.FullScreen);
}

void TPanelOptions::ReadSection(TReader& r, int version, TPanelFrame& frame)
{
    auto raw16 = [&] {
        uint8_t b[2];
        r.Read(b, 2);
        // Rebuilds the low/high byte pair and sign-extends it through int16_t: the bytes 40 9C
        // give -25536.
        return int(int16_t(uint16_t(b[0] | (b[1] << 8))));
    };
    const int l = raw16(), t = raw16(), wd = raw16(), ht = raw16();
    uint8_t title[51];
    r.Read(title, 51);
    // The length byte is capped at 50, so a damaged value of up to 255 cannot take bytes from
    // beyond the field.
    const size_t len = std::min<size_t>(title[0], 50);
    const std::string ttl = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(title + 1), len));
    // Reads a count and, if it is negative or too large, reports the failure with the stream
    // offset where the count began.
    auto count = [&](const char* what) {
        const size_t at = r.stream().position();
        const int32_t n = r.ReadInteger();
        if (n < 0 || n > kMaxPanelListCount)
            r.fail(std::string(what) + " count " + std::to_string(n) + " out of range", at);
        return n;
    };
    // Read everything before changing anything: a damaged section leaves the
    // options and the frame as they were.
    std::vector<std::string> tabs;
    int32_t tabIndex = 0;
    TPanelWindowOptions o = Opt;
    TPrintSettings p = Print;
    TPanelWebSettings web = Web;
    TColor color = frame.Color;
    int state = frame.WindowState;
    // This is set only when the version-40 fields were read; the web settings and the window state
    // are committed only then.
    bool readWeb = false;
    // A pre-version-3 section holds only the place and the title. These defaults replace the held
    // values, while InternalBtn, FullScreen and the print settings keep theirs.
    if (version < 3) {
        o.DlgBtn = o.OpenBtn = o.SaveBtn = o.HelpBtn = o.ToolTitel = false;
        o.ToolbarMode = 0;
        o.Skalierbar = o.AutoSave = true;
        o.HelpFile.clear();
        o.ShowHint = true;
        o.HintBtn = o.PrintBtn = o.CopyBtn = o.HWBtn = false;
        o.IconFile.clear();
        // This is the same colour that ReadSettings gives for a missing Color key.
        color = 14215660;
    } else {
        const int32_t n = count("tab");
        for (int32_t i = 0; i < n; ++i)
            tabs.push_back(r.ReadString());
        tabIndex = r.ReadInteger();
        o.DlgBtn = r.ReadBoolean();
        o.OpenBtn = r.ReadBoolean();
        o.SaveBtn = r.ReadBoolean();
        o.HelpBtn = r.ReadBoolean();
        o.ToolTitel = r.ReadBoolean();
        o.Skalierbar = r.ReadBoolean();
        o.AutoSave = r.ReadBoolean();
        o.HelpFile = r.ReadString();
        o.ShowHint = r.ReadBoolean();
        o.HintBtn = r.ReadBoolean();
        o.PrintBtn = r.ReadBoolean();
        o.CopyBtn = r.ReadBoolean();
        o.IconFile = r.ReadString();
        o.HWBtn = r.ReadBoolean();
        color = ReadRaw32(r);
        // Sections of versions 3 to 39 end after the colour. InternalBtn is cleared, and the print
        // trailer, toolbar mode, web settings and window state keep their held values.
        if (version < 40) {
            o.InternalBtn = false;
        } else {
            o.InternalBtn = r.ReadBoolean();
            p.ReadTrailer(r);
            o.ToolbarMode = r.ReadInteger();
            readWeb = true;
            // Versions 40 to 42 carry no web fields, so the fixed defaults are used rather than
            // the held values.
            if (version < 43) {
                web.ServerPath = ProgramFolder() + "VKWebServer\\VKWebServer10.exe";
                web.PublishMode = 0;
                web.RefreshInterval = 5;
            } else {
                web.ServerPath = r.ReadString();
                web.PublishMode = r.ReadInteger();
                web.RefreshInterval = r.ReadInteger();
            }
            if (version < 44) {
                state = 0;
                o.FullScreen = false;
            } else {
                state = r.ReadInteger();
                o.FullScreen = r.ReadBoolean();
            }
        }
    }

    // Nothing is read after this point, so the assignments below are never left half done by a
    // damaged stream.
    o.Title = ttl;
    Opt = o;
    Print = p;
    frame.Left = l;
    frame.Top = t;
    frame.Width = wd;
    frame.Height = ht;
    frame.Tabs = std::move(tabs);
    frame.TabIndex = tabIndex;
    frame.Color = color;
    // AckCounter is never touched here. Before version 40, the web settings and WindowState keep
    // their held values.
    if (readWeb) {
        Web.ServerPath = web.ServerPath;
        Web.RefreshInterval = web.RefreshInterval;
        Web.PublishMode = web.PublishMode;
        frame.WindowState = state;
    }
}

// ---------------------------------------------------------------------------
// Settings files

void TPanelOptions::WriteSettings(TIniFile& ini, const TPanelFrame& frame) const
{
    // Keys are stored by name, so their order does not matter, but each name must match its
    // counterpart in ReadSettings.
    ini.WriteBool(kSection, "InternalBtn", Opt.InternalBtn);
    ini.WriteBool(kSection, "OpenBtn", Opt.OpenBtn);
    ini.WriteBool(kSection, "SaveBtn", Opt.SaveBtn);
    ini.WriteBool(kSection, "HelpBtn", Opt.HelpBtn);
    ini.WriteBool(kSection, "ToolTitel", Opt.ToolTitel);
    ini.WriteInteger(kSection, "ToolbarMode", Opt.ToolbarMode);
    ini.WriteBool(kSection, "Skalierbar", Opt.Skalierbar);
    ini.WriteBool(kSection, "AutoSave", Opt.AutoSave);
    ini.WriteString(kSection, "HelpFile", Opt.HelpFile);
    ini.WriteBool(kSection, "ShowHint", Opt.ShowHint);
    ini.WriteBool(kSection, "HintBtn", Opt.HintBtn);
    ini.WriteBool(kSection, "PrintBtn", Opt.PrintBtn);
    ini.WriteBool(kSection, "CopyBtn", Opt.CopyBtn);
    ini.WriteString(kSection, "IconFile", Opt.IconFile);
    ini.WriteBool(kSection, "HWBtn", Opt.HWBtn);
    // The colour is stored as int32_t so that ReadSettings can read it back with ReadInteger.
    ini.WriteInteger(kSection, "Color", int32_t(frame.Color));
    ini.WriteBool(kSection, "FullScreen", Opt.FullScreen);
    ini.WriteInteger(kSection, "Window state", frame.WindowState);
    // The place keys are written only in state 0. In any other state the file keeps whatever place
    // keys it already had, or reading falls back to the defaults 10, 10, 600 and 400.
    if (frame.WindowState == 0) {
        ini.WriteInteger(kSection, "Left", frame.Left);
        ini.WriteInteger(kSection, "Top", frame.Top);
        ini.WriteInteger(kSection, "Width", frame.Width);
        ini.WriteInteger(kSection, "Height", frame.Height);
    }
}

void TPanelOptions::ReadSettings(TIniFile& ini, TPanelFrame& frame, bool withPlace)
{
    // Every missing key yields its default here, so a file without this section resets the options
    // (toolbar mode 1, most flags false); LoadDefaultSettings checks for the section first for
    // this reason.
    Opt.InternalBtn = ini.ReadBool(kSection, "InternalBtn", false);
    Opt.OpenBtn = ini.ReadBool(kSection, "OpenBtn", false);
    Opt.SaveBtn = ini.ReadBool(kSection, "SaveBtn", false);
    Opt.HelpBtn = ini.ReadBool(kSection, "HelpBtn", false);
    Opt.ToolTitel = ini.ReadBool(kSection, "ToolTitel", false);
    Opt.ToolbarMode = ini.ReadInteger(kSection, "ToolbarMode", 1);
    Opt.Skalierbar = ini.ReadBool(kSection, "Skalierbar", false);
    Opt.AutoSave = ini.ReadBool(kSection, "AutoSave", false);
    Opt.HelpFile = ini.ReadString(kSection, "HelpFile", "");
    Opt.ShowHint = ini.ReadBool(kSection, "ShowHint", false);
    Opt.HintBtn = ini.ReadBool(kSection, "HintBtn", false);
    Opt.PrintBtn = ini.ReadBool(kSection, "PrintBtn", false);
    Opt.CopyBtn = ini.ReadBool(kSection, "CopyBtn", false);
    Opt.IconFile = ini.ReadString(kSection, "IconFile", "");
    Opt.HWBtn = ini.ReadBool(kSection, "HWBtn", false);
    frame.Color = TColor(ini.ReadInteger(kSection, "Color", 14215660));
    // Without withPlace, the frame's place and state and the FullScreen option keep their held
    // values.
    if (withPlace) {
        Opt.FullScreen = ini.ReadBool(kSection, "FullScreen", false);
        frame.Left = ini.ReadInteger(kSection, "Left", 10);
        frame.Top = ini.ReadInteger(kSection, "Top", 10);
        frame.Width = ini.ReadInteger(kSection, "Width", 600);
        frame.Height = ini.ReadInteger(kSection, "Height", 400);
        frame.WindowState = ini.ReadInteger(kSection, "Window state", 0);
    }
}

} // namespace vk
