// The two windows' command tables against the menus and button bars the
// program documents: captions and hints in the three languages, keys, order
// within each menu or bar, and what a run leaves enabled.
#include "app/Frontpl.h"
#include "app/Main.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vk {
namespace {

using Row = TCommand<TForm1>;

// One documented command of the main window: row name, the menu or bar holding it, its captions in
// three languages, its key text, and whether it stays enabled in a run.
struct Expected {
    const char* name;
    const char* place;
    const char* de; // null: built from the translation table (BuiltText)
    const char* en;
    const char* fr;
    const char* key; // empty: none
    // Defaults to false, so only rows that give true expect the run flag.
    bool inRun = false;
};

// The translation table's word, as the two configuration items and the
// three configuration buttons show it in every language.
std::string Word(const char* german, int language)
{
    for (const TTranslation& t : TranslationTable())
        if (std::strcmp(t.German, german) == 0)
            return ByLanguageIndex(language, t.German, t.English, t.French);
    return "???";
}

// Rows are kept in documented order, and the order test compares each place's sequence, so moving
// a row within its menu fails. Rows with an empty place are the menu bar's own menus.
const Expected kMenus[] = {
    {"Datei1", "", "&Datei", "&File", "&Fichier", ""},
    {"DateiNeuBtn", "Datei1", "&Neu", "&New", "&Nouveau", "Ctrl+N"},
    {"ffnen2", "Datei1", "Ö&ffnen...", "&Open...", "&Ouvrir...", "Ctrl+L"},
    {"Speichern1", "Datei1", "&Speichern", "&Save", "&Sauvegarder", "Ctrl+S"},
    {"Speichernals1", "Datei1", "Speichern &unter..", "Save &as...", "Sauvegarder &comme...", ""},
    {"Beispiele1", "Datei1", "&Beispiele...", "&Examples...", "&Exemples...", "Ctrl+B"},
    {"Makroimportieren1", "Datei1", "&Makro importieren...", "&Import macro...", "&Importer macro...", "Ctrl+J"},
    {"MakroSpeichern1", "Datei1", "Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro...",
     "Ctrl+M"},
    {"Drucken1", "Datei1", "&Drucken...", "&Print...", "&Imprimer...", "Ctrl+P"},
    {"Compilieren", "Datei1", "&Compilieren...", "&Compile...", "&Compiler...", ""},
    {"Beenden1", "Datei1", "&Beenden", "&Quit", "&Quitter", ""},
    {"Bearbeiten1", "", "&Bearbeiten", "&Edit", "&Editer", ""},
    {"Ausschneiden1", "Bearbeiten1", "A&usschneiden", "&Cut", "&Couper", "Ctrl+X"},
    {"Kopieren1", "Bearbeiten1", "Kopieren", "&Copy", "&Copier", "Ctrl+C"},
    {"Einfgen1", "Bearbeiten1", "&Einfügen", "&Paste", "&Coller", "Ctrl+V"},
    {"Duplizieren1", "Bearbeiten1", "&Duplizieren", "&Duplicate", "&Dupliquer", "Ctrl+D"},
    {"Allesauswhlen1", "Bearbeiten1", "&Alles auswählen", "&Select all", "&Tout sélectionner", "Ctrl+A"},
    {"Aufrumen1", "Bearbeiten1", "Aufräumen", "&Clean up", "&Éclaircir", "Ctrl+Del"},
    {"Lschen1", "Bearbeiten1", "&Löschen", "&Delete", "&Effacer", "Del"},
    {"Nachvornesetzen1", "Bearbeiten1", "Nach &vorne setzen", "&To front", "&Vers l´avant", "Shift+PgUp"},
    {"Nachhintensetzen1", "Bearbeiten1", "Nach &hinten setzen", "To &back", "Vers &l´arrière", "Shift+PgDown"},
    {"Frontplatte1", "", "&Frontplatte", "&Front panel", "&Panneau de contrôle", ""},
    {"Eigenschaften1", "Frontplatte1", "&Eigenschaften...", "P&roperties...", "&Propriétés...", "Ctrl+F"},
    {"NeueFrontplatteerzeugen1", "Frontplatte1", "&Hinzufügen", "&Add new front panel",
     "&Ajouter nouveau panneau de contrôle", "Ctrl+O"},
    {"Lschen3", "Frontplatte1", "&Löschen", "&Delete", "&Effacer", ""},
    // F12 is held by the window's own key, which also works in a run.
    {"FPAnzeigen", "Frontplatte1", "&Anzeigen", "&Show", "&Montrer", ""},
    {"Drucken2", "Frontplatte1", "&Drucken...", "&Print...", "&Imprimer...", ""},
    {"Zwischenablage1", "Frontplatte1", "&Kopieren", "&Copy", "&Copier", ""},
    {"Konfiguration1", "", "Konfiguration", "&Configuration", "&Configuration", ""},
    {"Anwendung1", "Konfiguration1", nullptr, nullptr, nullptr, "Ctrl+I"},
    {"Hardware2", "Konfiguration1", nullptr, nullptr, nullptr, "Ctrl+H"},
    {"Option", "", "&Optionen", "&Options", "&Options", ""},
    {"Raster", "Option", "&Raster", "&Grid", "&Grille", "Ctrl+G"},
    {"Hinweistexte", "Option", "&Hinweistexte", "&Show hints", "&Montrer commentaires", ""},
    {"Stueckliste", "Option", "&Stückliste erstellen...", "&Components list...", "&Liste de composants...", ""},
    {"Fenster1", "", "&Fenster", "&Window", "&Fenêtre", ""},
    {"naechstes1", "Fenster1", "&Nächstes", "&Next", "&Suivant", "Ctrl+Tab"},
    {"Makrofensterschliessen1", "Fenster1", "Makro&fenster schliessen", "&Close macro", "&Fermer macro", "Ctrl+F4"},
    // F1 is the window's key: it asks for the help of the component under the mouse.
    {"Hilfe1", "", "&?", "&?", "&?", ""},
    {"Index", "Hilfe1", "&Hilfethemen...", "&Contents", "&Contenu", "Ctrl+F1"},
    {"UntersttzeHardware1", "Hilfe1", "Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel...",
     ""},
    {"InternetUpdate1", "Hilfe1", "Internet &Update...", "Internet &Update...", "&Mise à jour Internet...", ""},
    {"InternetForum1", "Hilfe1", "Internet &Forum...", "Internet &Forum...", "Internet &Forum...", ""},
    {"Info", "Hilfe1", "I&nfo...", "I&nfo...", "I&nfo...", ""},
};

// Buttons of ToolBar1 and Panel7. The true entries here, in this order, are the run controls the
// run test expects after ShowFrontPanel.
const Expected kButtons[] = {
    {"ToolButton1", "ToolBar1", "Neu", "New", "Nouveau", ""},
    {"ToolButton2", "ToolBar1", "Öffnen", "Open", "Ouvrir", ""},
    {"ToolButton3", "ToolBar1", "Speichern", "Save", "Sauvegarder", ""},
    {"ToolButton4", "ToolBar1", "Drucken", "Print", "Imprimer", ""},
    {"ToolButton6", "ToolBar1", "Ausschneiden", "Cut", "Couper", ""},
    {"ToolButton7", "ToolBar1", "Kopieren", "Copy", "Copier", ""},
    {"ToolButton8", "ToolBar1", "Einfügen", "Paste", "Coller", ""},
    {"ToolButton12", "ToolBar1", "Duplizieren", "Duplicate", "Dupliquer", ""},
    {"ToolButton9", "ToolBar1", "Löschen", "Delete", "Effacer", ""},
    {"ToolButton15", "ToolBar1", "Neuer Text", "Label", "Texte", ""},
    {"SB_Raster", "ToolBar1", "Raster", "Grid", "Grille", ""},
    {"ToolButton17", "ToolBar1", "Stückliste", "Components list", "Liste de composants", ""},
    {"tb_ZoomPlus", "ToolBar1", "Zoom (plus)", "Zoom (plus)", "Zoom (plus)", ""},
    {"tb_ZoomMinus", "ToolBar1", "Zoom (minus)", "Zoom (minus)", "Zoom (minus)", ""},
    {"tb_ZoomAll", "ToolBar1", "Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)", ""},
    {"tb_ZoomObjects", "ToolBar1", "Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)", ""},
    {"tb_ZoomMarked", "ToolBar1", "Zoom (alle markierten Objekte)", "Zoom (marked objects)",
     "Zoom (Objets sélectionnés)", ""},
    {"tb_Frontplatte", "ToolBar1", nullptr, nullptr, nullptr, ""},
    {"tb_Config", "ToolBar1", nullptr, nullptr, nullptr, ""},
    {"tb_ConfigHW", "ToolBar1", nullptr, nullptr, nullptr, ""},
    {"tb_Compile", "ToolBar1", "Compilieren...", "Compile...", "Compiler...", ""},
    {"SB_Start", "Panel7", "Start (F9)", "Start (F9)", "Début (F9)", "", true},
    {"SB_Stop", "Panel7", "Stop (ESC)", "Stop (ESC)", "Fin (ESC)", "", true},
    {"SB_HILO", "Panel7", "Leitungszustand anzeigen", "Show wire status", "Montrer état du fil", "", true},
    {"StandardBtn", "Panel7", "Standard", "Edit", "Editer", ""},
    {"LineBtn", "Panel7", "Verbindungen", "Connect", "Connecter", ""},
    {"ZoomBtn", "Panel7", "Zoom", "Zoom", "Zoom", ""},
    {"SB_Front", "Panel7", "Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle", "", true},
    {"SB_Status", "Panel7", "Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche", "", true},
    {"HintBtn", "Panel7", "Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant", "",
     true},
    {"CloseBibo", "Panel7", "Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie", "", true},
};

// The component's pop-up menu; the BauteilMenu row itself is left out of the order check as an
// extra.
const Expected kComponentMenu[] = {
    {"Eigenschaften", "BauteilMenu", "Eigenschaften", "Properties...", "Propriétés...", ""},
    {"Hilfe2", "BauteilMenu", "Hilfe...", "Help...", "Aide...", ""},
    {"HerstellerDatenblattVertrieb1", "BauteilMenu", "Weitere Informationen...", "More information...",
     "Plus d´information...", ""},
    {"Ausschneiden2", "BauteilMenu", "Ausschneiden", "Cut", "Couper", ""},
    {"Kopieren2", "BauteilMenu", "Kopieren", "Copy", "Copier", ""},
    {"Einfgen2", "BauteilMenu", "Einfügen", "Paste", "Coller", ""},
    {"Duplizieren2", "BauteilMenu", "Duplizieren", "Duplicate", "Dupliquer", ""},
    {"Lschen2", "BauteilMenu", "Löschen", "Delete", "Effacer", ""},
    {"NachVorn", "BauteilMenu", "Nach vorne setzen", "To front", "Vers l´avant", ""},
    {"NachHinten", "BauteilMenu", "Nach hinten setzen", "To back", "Vers l´arrière", ""},
    {"Tauschen", "BauteilMenu", "Drehen", "Flip", "Rotation", ""},
    {"Bearbeiten2", "BauteilMenu", "Makro bearbeiten", "Edit macro", "Editer macro", ""},
};

// What the three configuration commands show: words of the translation table.
std::string BuiltText(const char* name, int language)
{
    // The prefix for the three toolbar buttons; the two menu items get a leading & and no prefix
    // instead. For tb_Frontplatte the result is the Konfiguration word, ": ", the Frontplatte word
    // and "...".
    const std::string config = Word("Konfiguration", language) + ": ";
    if (std::strcmp(name, "Anwendung1") == 0)
        return "&" + Word("Anwendung", language) + "...";
    if (std::strcmp(name, "Hardware2") == 0)
        return "&" + Word("Hardware", language) + "...";
    if (std::strcmp(name, "tb_Frontplatte") == 0)
        return config + Word("Frontplatte", language) + "...";
    if (std::strcmp(name, "tb_Config") == 0)
        return config + Word("Anwendung", language) + "...";
    // Among the rows with null texts, only tb_ConfigHW reaches this, so any other name would also
    // get the hardware text.
    return config + Word("Hardware", language) + "...";
}

// Returns the first main-window row with that name, skipping rows without a name; null when none
// matches.
const Row* Find(const char* name)
{
    for (const Row& r : TForm1::Commands())
        if (r.name && std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

// Each documented row is checked in all three languages. A failing ASSERT ends the whole test, so
// rows after a missing one go unchecked until it is found.
TEST(MainCommands, EveryDocumentedCommandHasItsTextsKeyPlaceAndRunRule)
{
    std::vector<const Expected*> all;
    for (const Expected& e : kMenus)
        all.push_back(&e);
    for (const Expected& e : kButtons)
        all.push_back(&e);
    for (const Expected& e : kComponentMenu)
        all.push_back(&e);
    for (const Expected* e : all) {
        SCOPED_TRACE(e->name);
        const Row* r = Find(e->name);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->place, e->place);
        for (int lang = 0; lang < 3; ++lang) {
            // Rows with written texts pick theirs by language; rows with null German are built
            // from the translation table.
            const std::string want = e->de ? ByLanguageIndex(lang, e->de, e->en, e->fr) : BuiltText(e->name, lang);
            EXPECT_EQ(CommandText(*r, lang), want) << "language " << lang;
        }
        // A null key in the command table counts as no key, matching the empty strings of the
        // expected rows.
        EXPECT_STREQ(r->key ? r->key : "", e->key);
        // Only the InRun bit is compared for the main window; other flag bits are not checked.
        EXPECT_EQ(bool(r->flags & cmd::InRun), e->inRun);
    }
}

TEST(MainCommands, MenusAndBarsHoldTheirCommandsInTheDocumentedOrder)
{
    // Maps each place to its command names in order. Comparing the maps checks that each place
    // holds exactly the documented commands in sequence and that no other place appears.
    std::map<std::string, std::vector<std::string>> want, have;
    for (const auto& table : {std::span<const Expected>(kMenus), std::span<const Expected>(kButtons),
                              std::span<const Expected>(kComponentMenu)})
        for (const Expected& e : table)
            want[e.place].push_back(e.name);
    // Rows the documentation names elsewhere or makes while running: the
    // recent files, the languages, and the window's F12.
    const char* const extra[] = {"History1", "History2", "History3", "History4", "Sprache1",
                                 "Deutsch1", "English1", "Francais1", "ShowFrontPanel", "BauteilMenu"};
    // Separators are left out, so adding or moving one does not fail the test.
    for (const Row& r : TForm1::Commands()) {
        if (r.kind == TCommandKind::Separator)
            continue;
        bool skip = false;
        // An extra name is skipped wherever its row sits, by comparing each row's name with every
        // entry of extra.
        for (const char* x : extra)
            skip = skip || std::strcmp(r.name, x) == 0;
        if (!skip)
            have[r.place].push_back(r.name);
    }
    // std::map compares keys and vectors element by element, so a missing, extra or reordered
    // command shows as a difference.
    EXPECT_EQ(have, want);
}

TEST(MainCommands, OnlyTheRunControlsAndTheWindowKeyStayEnabledInARun)
{
    // Collected in table order, so the expected list also fixes the order of the run-enabled rows.
    std::vector<std::string> inRun;
    for (const Row& r : TForm1::Commands())
        if (r.flags & cmd::InRun)
            inRun.push_back(r.name);
    EXPECT_EQ(inRun, (std::vector<std::string>{"ShowFrontPanel", "SB_Start", "SB_Stop", "SB_HILO", "SB_Front",
                                                "SB_Status", "HintBtn", "CloseBibo"}));
}

TEST(MainCommands, BracedWordsComeFromTheTranslationTable)
{
    // Braced German words are replaced by the translated word, and the text around them is kept.
    EXPECT_EQ(CommandText("{Konfiguration}: {Hardware}... F6", nullptr, nullptr, LangEnglish),
              Word("Konfiguration", LangEnglish) + ": " + Word("Hardware", LangEnglish) + "... F6");
    EXPECT_EQ(CommandText("{kein Wort}", nullptr, nullptr, LangFrench), "???");
    EXPECT_EQ(CommandText("a {unclosed", nullptr, nullptr, LangGerman), "a {unclosed");
    // The English text is not used as a fallback for French.
    EXPECT_EQ(CommandText("Deutsch", "English", nullptr, LangFrench), "Deutsch") << "null French: as German";
}

// ---------------------------------------------------------------------------
// The front-panel window

struct PanelExpected {
    // One command of the front-panel window: name, place, captions in three languages (null German
    // means PanelBuiltText builds them) and the exact flag bits expected.
    const char* name;
    const char* place;
    const char* de; // null: built from the translation table
    const char* en;
    const char* fr;
    // Defaults to 0, and the test compares the whole flag value, so a row without flags here must
    // have none in the table.
    uint8_t flags = 0;
};

// Listed in the window's command order, with menus and separators left out. SB_Raster and SB_R16
// are the two expected to start checked.
const PanelExpected kPanel[] = {
    {"HelpBtn", "NewToolPanel", "Hilfedokument anzeigen... (F1)", "Show help document... F1",
     "Montrer document d´aide... F1"},
    {"SaveBtn", "NewToolPanel", "Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"},
    {"OpenBtn", "NewToolPanel", "Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"},
    {"CopyBtn", "NewToolPanel", "Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
     "Copier panneau de contrôle dans presse-papiers F4"},
    {"PrintBtn", "NewToolPanel", "Frontplatte drucken... (F5)", "Print front panel... F5",
     "Imprimer panneau de contrôle... F5"},
    {"HWBtn", "NewToolPanel", nullptr, nullptr, nullptr},
    {"DlgBtn", "NewToolPanel", nullptr, nullptr, nullptr},
    {"HintBtn", "NewToolPanel", "Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8",
     cmd::Checkable},
    {"InternalBtn", "NewToolPanel", nullptr, nullptr, nullptr},
    {"SB_Raster", "Statusbar", "Rasterfang ein/aus", "Capture on/off", "Capture on/off", cmd::Checkable | cmd::Checked},
    {"SB_R4", "Statusbar", "Raster: 4 Pixel", "Grid: 4 pixels", "Grille: 4 pixels", cmd::Checkable | cmd::Exclusive},
    {"SB_R8", "Statusbar", "Raster: 8 Pixel", "Grid: 8 pixels", "Grille: 8 pixels", cmd::Checkable | cmd::Exclusive},
    {"SB_R16", "Statusbar", "Raster: 16 Pixel", "Grid: 16 pixels", "Grille: 16 pixels",
     cmd::Checkable | cmd::Exclusive | cmd::Checked},
    {"SB_R32", "Statusbar", "Raster: 32 Pixel", "Grid: 32 pixels", "Grille: 32 pixels",
     cmd::Checkable | cmd::Exclusive},
    {"SB_ZeichneRaster", "Statusbar", "Raster einblenden", "Show grid", "Montrer grille", cmd::Checkable},
    {"GridColorBtn", "Statusbar", "Rasterfarbe", "Grid colour", "Couleur grille"},
    {"SB_Left", "Statusbar", "Nach links verschieben", "Move left", "Déplacer à gauche"},
    {"SB_Up", "Statusbar", "Nach oben verschieben", "Move up", "Déplacer en haut"},
    {"SB_Down", "Statusbar", "Nach unten verschieben", "Move down", "Déplacer en bas"},
    {"SB_Right", "Statusbar", "Nach rechts verschieben", "Move right", "Déplacer à droite"},
    {"ar_Links_Btn", "Statusbar", "Links ausrichten", "Adjust left", "Ajuster à gauche"},
    {"ar_Rechts_Btn", "Statusbar", "Rechts ausrichten", "Adjust right", "Ajuster à droite"},
    {"ar_Oben_Btn", "Statusbar", "Oben ausrichten", "Adjust top", "Ajuster en haut"},
    {"ar_Unten_Btn", "Statusbar", "Unten ausrichten", "Adjust bottom", "Ajuster en bas"},
    {"SpeedButton3", "Statusbar", "Mittig ausrichten", "Adjust center", "Ajuster au centre"},
    {"SpeedButton4", "Statusbar", "Mittig ausrichten", "Adjust center", "Ajuster au centre"},
    {"Umbenennen", "FPopup", nullptr, nullptr, nullptr},
    {"Nachlinks1", "FPopup", "Nach links setzen", "Move left", "Déplacer à gauche"},
    {"Nachrechts1", "FPopup", "Nach rechts setzen", "Move right", "Déplacer à droite"},
    {"NeueFrontplatte1", "FPopup", "Neue Frontplatte hinzufügen", "Add new front panel",
     "Ajouter nouveau panneau de contrôle"},
    // The French of the documented table lacks a blank ("decontrôle").
    {"Lschen1", "FPopup", "Frontplatte löschen", "Remove front panel", "Enlever panneau de contrôle"},
};

// Builds the captions of the four panel rows with null texts; Umbenennen is the one that reaches
// the final return.
std::string PanelBuiltText(const char* name, int language)
{
    // The F6 and F7 button captions end with their key after the translated words; the internal
    // button has no key.
    const std::string config = Word("Konfiguration", language) + ": ";
    if (std::strcmp(name, "HWBtn") == 0)
        return config + Word("Hardware", language) + "... F6";
    if (std::strcmp(name, "DlgBtn") == 0)
        return config + Word("Frontplatte", language) + "... F7";
    if (std::strcmp(name, "InternalBtn") == 0)
        return config + Word("Anwendung", language) + "...";
    // The tab menu's properties: German keeps its own text.
    return language == LangGerman ? "Eigenschaften..." : Word("Eigenschaften", language) + "...";
}

TEST(PanelCommands, EveryDocumentedButtonAndItemInItsOrderWithItsTexts)
{
    // Kept in a local so the row pointers taken below stay valid for the whole test.
    const auto rows = TFrontplatte::Commands();
    std::vector<std::string> order;
    // Menu rows are left out here and in the lookup below, so a menu may share a name with an item
    // without being matched.
    for (const auto& r : rows)
        if (r.kind != TCommandKind::Separator && r.kind != TCommandKind::Menu)
            order.push_back(r.name);
    std::vector<std::string> want;
    for (const PanelExpected& e : kPanel)
        want.push_back(e.name);
    // Checks order and membership at once: any added, removed or moved item fails here.
    EXPECT_EQ(order, want);
    for (const PanelExpected& e : kPanel) {
        SCOPED_TRACE(e.name);
        const TCommand<TFrontplatte>* r = nullptr;
        // Unlike Find, this loop does not stop at a match, so with two items of one name the last
        // one is checked.
        for (const auto& row : rows)
            if (row.kind != TCommandKind::Menu && std::strcmp(row.name, e.name) == 0)
                r = &row;
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->place, e.place);
        // Both sides are widened to int so the flags compare and print as numbers.
        EXPECT_EQ(int(r->flags), int(e.flags));
        // Each of the three languages is checked; PanelBuiltText supplies the captions of rows
        // with null German.
        for (int lang = 0; lang < 3; ++lang)
            EXPECT_EQ(CommandText(*r, lang),
                      e.de ? std::string(ByLanguageIndex(lang, e.de, e.en, e.fr)) : PanelBuiltText(e.name, lang))
                << "language " << lang;
    }
}

} // namespace
} // namespace vk
