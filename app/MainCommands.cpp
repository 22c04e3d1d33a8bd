// The main window's commands: its menu bar, the tool bar, the tool column at
// the left, the component menu and the keys of the whole window.
#include "app/Main.h"

#include "app/CommandBuilder.h"
#include "app/ComponentsList.h"
#include "app/Frontpl.h"
#include "app/InfoDlg.h"
#include "app/InternetUpdater.h"
#include "app/PalettePanel.h"
#include "app/Printing.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "core/ui/Bibo.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/ModalRun.h"
#include "core/ui/SheetView.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QProcess>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace vk {

namespace {

const char* const kForumAddress = "https://velmarok.example/forum/";

} // namespace

// Builds the command table once, on first call, as a static array, and returns a view of it that
// stays valid for the whole program. BuildCommands, TranslateCommands and LockCommands all walk
// this same span, so the row order is the order of the menus, items and buttons on screen. Each
// text list is ordered German, English, French, matching the language indexes 0..2 used by
// ChooseLanguage. buildCommands looks up the History1..4, HistoryTrenner, Deutsch1, English1 and
// Francais1 rows by name, because they hand in no member, so renaming any of them breaks that
// lookup.
std::span<const TCommand<TForm1>> TForm1::Commands()
{
    using F = TForm1;
    using R = TCommand<TForm1>;
    // Every row's command is written inside this member, so it reaches what
    // the window keeps to itself.
    static const R rows[] = {
        // ---- File ----
        R::Menu("Datei1", kMenuBar, {"&Datei", "&File", "&Fichier"}, [](F& w) { w.Datei1Click(); }, &F::Datei1),
        R::Item("DateiNeuBtn", "Datei1", {"&Neu", "&New", "&Nouveau"}, "Ctrl+N",
                [](F& w) {
                    // QuerySave gates the reset: the project is cleared only when the save
                    // question lets it go on. files_ is null until CreatePanelWindow has run, and
                    // then the command does nothing.
                    if (w.files_ && w.files_->QuerySave())
                        w.files_->ClearProject();
                },
                &F::DateiNeuBtn),
        R::Item("ffnen2", "Datei1", {"Ö&ffnen...", "&Open...", "&Ouvrir..."}, "Ctrl+L",
                [](F& w) {
                    // The dialog opens in the program's projects folder with a filter in the UI
                    // language; a cancelled dialog returns an empty string.
                    const QString file = QFileDialog::getOpenFileName(
                        &w, QString(), QString::fromStdString(Program().ProjectsFolder),
                        ByLanguage("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                                   "Projet (*.prj);;Macro (*.mak)"));
                    // An empty name (cancel) or missing project files leaves the current project
                    // untouched.
                    if (!file.isEmpty() && w.files_) {
                        w.files_->LoadProject(file.toStdString());
                        // Every project load from a dialog is followed by settleUnmodified;
                        // Beispiele1Click does the same after its load.
                        w.settleUnmodified();
                    }
                },
                &F::ffnen2),
        R::Item("Speichern1", "Datei1", {"&Speichern", "&Save", "&Sauvegarder"}, "Ctrl+S",
                [](F& w) {
                    if (w.files_)
                        w.files_->Save();
                },
                &F::Speichern1),
        R::Item("Speichernals1", "Datei1", {"Speichern &unter..", "Save &as...", "Sauvegarder &comme..."}, nullptr,
                [](F& w) {
                    if (w.files_)
                        w.files_->SaveAs();
                },
                &F::Speichernals1),
        R::Separator("Datei1"),
        R::Item("Beispiele1", "Datei1", {"&Beispiele...", "&Examples...", "&Exemples..."}, "Ctrl+B",
                [](F& w) { w.Beispiele1Click(); }, &F::Beispiele1),
        R::Item("Makroimportieren1", "Datei1", {"&Makro importieren...", "&Import macro...", "&Importer macro..."},
                "Ctrl+J", [](F& w) { w.Makroimportieren1Click(); }, &F::Makroimportieren1),
        R::Item("MakroSpeichern1", "Datei1",
                {"Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro..."}, "Ctrl+M",
                [](F& w) { w.MakroSpeichern1Click(); }, &F::MakroSpeichern1),
        R::Separator("Datei1"),
        // Printing previews the current sheet.
        R::Item("Drucken1", "Datei1", {"&Drucken...", "&Print...", "&Imprimer..."}, "Ctrl+P",
                [](F& w) {
                    // Without a current sheet the print command does nothing; with one, the
                    // preview is owned by the window as its dialog parent.
                    if (TPlatine* sheet = w.CurrentSheet())
                        PrintCircuitWithPreview(*sheet, &w);
                },
                &F::Drucken1),
        R::Item("Compilieren", "Datei1", {"&Compilieren...", "&Compile...", "&Compiler..."}, nullptr,
                [](F& w) { w.CompilierenClick(); }, &F::Compilieren),
        R::Separator("Datei1"),
        // The recent files, shown once they hold a name.
        R::Item("History1", "Datei1", {}, nullptr, [](F& w) { w.HistoryClick(1); }, nullptr, cmd::Hidden),
        R::Item("History2", "Datei1", {}, nullptr, [](F& w) { w.HistoryClick(2); }, nullptr, cmd::Hidden),
        R::Item("History3", "Datei1", {}, nullptr, [](F& w) { w.HistoryClick(3); }, nullptr, cmd::Hidden),
        R::Item("History4", "Datei1", {}, nullptr, [](F& w) { w.HistoryClick(4); }, nullptr, cmd::Hidden),
        R::Separator("Datei1", "HistoryTrenner", cmd::Hidden),
        R::Item("Beenden1", "Datei1", {"&Beenden", "&Quit", "&Quitter"}, nullptr, [](F& w) { w.close(); },
                &F::Beenden1),

        // ---- Edit (a held key acts once) ----
        R::Menu("Bearbeiten1", kMenuBar, {"&Bearbeiten", "&Edit", "&Editer"}, [](F& w) { w.Bearbeiten1Click(); },
                &F::Bearbeiten1),
        R::Item("Ausschneiden1", "Bearbeiten1", {"A&usschneiden", "&Cut", "&Couper"}, "Ctrl+X",
                [](F& w) { w.Ausschneiden1Click(); }, &F::Ausschneiden1, cmd::NoRepeat),
        R::Item("Kopieren1", "Bearbeiten1", {"Kopieren", "&Copy", "&Copier"}, "Ctrl+C",
                [](F& w) { w.Kopieren1Click(); }, &F::Kopieren1, cmd::NoRepeat),
        R::Item("Einfgen1", "Bearbeiten1", {"&Einfügen", "&Paste", "&Coller"}, "Ctrl+V",
                [](F& w) { w.Einfgen1Click(); }, &F::Einfgen1, cmd::NoRepeat),
        R::Item("Duplizieren1", "Bearbeiten1", {"&Duplizieren", "&Duplicate", "&Dupliquer"}, "Ctrl+D",
                [](F& w) { w.Duplizieren1Click(); }, &F::Duplizieren1, cmd::NoRepeat),
        R::Separator("Bearbeiten1"),
        R::Item("Allesauswhlen1", "Bearbeiten1", {"&Alles auswählen", "&Select all", "&Tout sélectionner"}, "Ctrl+A",
                [](F& w) { w.Allesauswhlen1Click(); }, &F::Allesauswhlen1, cmd::NoRepeat),
        R::Item("Aufrumen1", "Bearbeiten1", {"Aufräumen", "&Clean up", "&Éclaircir"}, "Ctrl+Del",
                [](F& w) { w.Aufrumen1Click(); }, &F::Aufrumen1),
        R::Item("Lschen1", "Bearbeiten1", {"&Löschen", "&Delete", "&Effacer"}, "Del", [](F& w) { w.Lschen1Click(); },
                &F::Lschen1),
        R::Separator("Bearbeiten1"),
        R::Item("Nachvornesetzen1", "Bearbeiten1", {"Nach &vorne setzen", "&To front", "&Vers l\u00B4avant"},
                "Shift+PgUp", [](F& w) { w.NachVornClick(); }, &F::Nachvornesetzen1),
        R::Item("Nachhintensetzen1", "Bearbeiten1", {"Nach &hinten setzen", "To &back", "Vers &l\u00B4arrière"},
                "Shift+PgDown", [](F& w) { w.NachHintenClick(); }, &F::Nachhintensetzen1),

        // ---- Front panel ----
        R::Menu("Frontplatte1", kMenuBar, {"&Frontplatte", "&Front panel", "&Panneau de contrôle"},
                [](F& w) { w.Frontplatte1Click(); }, &F::Frontplatte1),
        R::Item("Eigenschaften1", "Frontplatte1", {"&Eigenschaften...", "P&roperties...", "&Propriétés..."}, "Ctrl+F",
                [](F& w) {
                    // Every front-panel command first checks panel_, which exists only after
                    // CreatePanelWindow.
                    if (w.panel_)
                        w.panel_->SetupBtnClick();
                },
                &F::Eigenschaften1),
        R::Item("NeueFrontplatteerzeugen1", "Frontplatte1",
                {"&Hinzufügen", "&Add new front panel", "&Ajouter nouveau panneau de contrôle"}, "Ctrl+O",
                [](F& w) { w.NeueFrontplatteerzeugen1Click(); }, &F::NeueFrontplatteerzeugen1),
        R::Item("Lschen3", "Frontplatte1", {"&Löschen", "&Delete", "&Effacer"}, nullptr,
                [](F& w) {
                    // The last remaining panel tab is never deleted: the tab count must exceed 1,
                    // the same test Frontplatte1Click uses to enable this item.
                    if (w.panel_ && w.panel_->TabControl1->count() > 1)
                        w.panel_->Lschen1Click();
                },
                &F::Lschen3),
        R::Separator("Frontplatte1"),
        // Its key F12 is the window's own (ShowFrontPanel below).
        R::Item("FPAnzeigen", "Frontplatte1", {"&Anzeigen", "&Show", "&Montrer"}, nullptr,
                [](F& w) { w.SB_Front->click(); }, &F::FPAnzeigen),
        R::Item("Drucken2", "Frontplatte1", {"&Drucken...", "&Print...", "&Imprimer..."}, nullptr,
                [](F& w) {
                    if (w.panel_)
                        w.panel_->PrintPanel(true);
                },
                &F::Drucken2),
        R::Item("Zwischenablage1", "Frontplatte1", {"&Kopieren", "&Copy", "&Copier"}, nullptr,
                [](F& w) {
                    if (w.panel_)
                        w.panel_->CopyBtnClick();
                },
                &F::Zwischenablage1),

        // ---- Configuration ----
        R::Menu("Konfiguration1", kMenuBar, {"Konfiguration", "&Configuration", "&Configuration"}, nullptr,
                &F::Konfiguration1),
        R::Item("Anwendung1", "Konfiguration1", {"&{Anwendung}..."}, "Ctrl+I", [](F& w) { w.ConfigurationTree(); },
                &F::Anwendung1),
        R::Item("Hardware2", "Konfiguration1", {"&{Hardware}..."}, "Ctrl+H", [](F& w) { w.HardwareConnections(); },
                &F::Hardware2),

        // ---- Options ----
        R::Menu("Option", kMenuBar, {"&Optionen", "&Options", "&Options"},
                [](F& w) {
                    // Opening the Options menu copies the flags into the check marks, because
                    // RootGrid and HintsOn can also change through the grid tool button or
                    // SetHints while the menu is closed.
                    w.Raster->setChecked(w.RootGrid);
                    w.Hinweistexte->setChecked(w.HintsOn);
                },
                &F::Option),
        R::Item("Raster", "Option", {"&Raster", "&Grid", "&Grille"}, "Ctrl+G", [](F& w) { w.SB_RasterClick(); },
                &F::Raster, cmd::Checkable),
        R::Item("Hinweistexte", "Option", {"&Hinweistexte", "&Show hints", "&Montrer commentaires"}, nullptr,
                [](F& w) { w.SetHints(!w.HintsOn); }, &F::Hinweistexte, cmd::Checkable),
        R::Item("Stueckliste", "Option", {"&Stückliste erstellen...", "&Components list...", "&Liste de composants..."},
                nullptr, [](F& w) { w.SB_SListClick(); }, &F::Stueckliste),
        R::Separator("Option"),
        R::Menu("Sprache1", "Option", {"&Sprache", "&Language", "&Langue"}, nullptr, &F::Sprache1),
        R::Item("Deutsch1", "Sprache1", {"Deutsch"}, nullptr, [](F& w) { w.ChooseLanguage(0); }, nullptr,
                cmd::Checkable),
        R::Item("English1", "Sprache1", {"English"}, nullptr, [](F& w) { w.ChooseLanguage(1); }, nullptr,
                cmd::Checkable),
        R::Item("Francais1", "Sprache1", {"Français"}, nullptr, [](F& w) { w.ChooseLanguage(2); }, nullptr,
                cmd::Checkable),

        // ---- Window ----
        R::Menu("Fenster1", kMenuBar, {"&Fenster", "&Window", "&Fenêtre"}, [](F& w) { w.Fenster1Click(); },
                &F::Fenster1),
        R::Item("naechstes1", "Fenster1", {"&Nächstes", "&Next", "&Suivant"}, "Ctrl+Tab",
                [](F& w) { w.naechstes1Click(); }, &F::naechstes1, cmd::NoRepeat),
        R::Item("Makrofensterschliessen1", "Fenster1", {"Makro&fenster schliessen", "&Close macro", "&Fermer macro"},
                "Ctrl+F4", [](F& w) { w.Makrofensterschliessen1Click(); }, &F::Makrofensterschliessen1,
                cmd::NoRepeat),

        // ---- Help; F1 is the window's key (it asks for the component under the mouse) ----
        R::Menu("Hilfe1", kMenuBar, {"&?"}, nullptr, &F::Hilfe1),
        R::Item("Index", "Hilfe1", {"&Hilfethemen...", "&Contents", "&Contenu"}, "Ctrl+F1",
                [](F& w) { w.IndexClick(); }, &F::Index),
        R::Item("UntersttzeHardware1", "Hilfe1",
                {"Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel..."}, nullptr,
                [](F& w) { w.UntersttzeHardware1Click(); }, &F::UntersttzeHardware1),
        R::Separator("Hilfe1"),
        // The updater asks the server named in the settings.
        R::Item("InternetUpdate1", "Hilfe1", {"Internet &Update...", "Internet &Update...", "&Mise à jour Internet..."},
                nullptr, [](F& w) { w.InternetUpdate1Click(); }, &F::InternetUpdate1),
        R::Item("InternetForum1", "Hilfe1", {"Internet &Forum..."}, nullptr, [](F& w) { w.InternetForum1Click(); },
                &F::InternetForum1),
        R::Separator("Hilfe1"),
        R::Item("Info", "Hilfe1", {"I&nfo..."}, nullptr, [](F& w) { w.InfoClick(); }, &F::Info),

        // ---- Component menu, enabled by the selection when it pops up ----
        R::Menu("BauteilMenu", kMenuBar, {}, nullptr, &F::BauteilMenu, cmd::Popup),
        R::Item("Eigenschaften", "BauteilMenu", {"Eigenschaften", "Properties...", "Propriétés..."}, nullptr,
                [](F& w) { w.EigenschaftenClick(); }, &F::Eigenschaften2),
        R::Item("Hilfe2", "BauteilMenu", {"Hilfe...", "Help...", "Aide..."}, nullptr, [](F& w) { w.Hilfe2Click(); },
                &F::Hilfe2),
        R::Item("HerstellerDatenblattVertrieb1", "BauteilMenu",
                {"Weitere Informationen...", "More information...", "Plus d\u00B4information..."}, nullptr,
                [](F& w) { w.HerstellerDatenblattVertrieb1Click(); }, &F::HerstellerDatenblattVertrieb1),
        R::Separator("BauteilMenu"),
        R::Item("Ausschneiden2", "BauteilMenu", {"Ausschneiden", "Cut", "Couper"}, nullptr,
                [](F& w) { w.Ausschneiden1Click(); }, &F::Ausschneiden2),
        R::Item("Kopieren2", "BauteilMenu", {"Kopieren", "Copy", "Copier"}, nullptr, [](F& w) { w.Kopieren1Click(); },
                &F::Kopieren2),
        R::Item("Einfgen2", "BauteilMenu", {"Einfügen", "Paste", "Coller"}, nullptr, [](F& w) { w.Einfgen1Click(); },
                &F::Einfgen2),
        R::Item("Duplizieren2", "BauteilMenu", {"Duplizieren", "Duplicate", "Dupliquer"}, nullptr,
                [](F& w) { w.Duplizieren1Click(); }, &F::Duplizieren2),
        R::Item("Lschen2", "BauteilMenu", {"Löschen", "Delete", "Effacer"}, nullptr, [](F& w) { w.Lschen1Click(); },
                &F::Lschen2),
        R::Separator("BauteilMenu"),
        R::Item("NachVorn", "BauteilMenu", {"Nach vorne setzen", "To front", "Vers l\u00B4avant"}, nullptr,
                [](F& w) { w.NachVornClick(); }, &F::NachVorn),
        R::Item("NachHinten", "BauteilMenu", {"Nach hinten setzen", "To back", "Vers l\u00B4arrière"}, nullptr,
                [](F& w) { w.NachHintenClick(); }, &F::NachHinten),
        R::Item("Tauschen", "BauteilMenu", {"Drehen", "Flip", "Rotation"}, nullptr, [](F& w) { w.TauschenClick(); },
                &F::Tauschen),
        R::Item("Bearbeiten2", "BauteilMenu", {"Makro bearbeiten", "Edit macro", "Editer macro"}, nullptr,
                [](F& w) { w.Bearbeiten2Click(); }, &F::Bearbeiten2),

        // F12, as the column's button promises, wherever the focus is in the
        // window and also in a run, when the panel menu is locked.
        R::Item("ShowFrontPanel", kWindowKeys, {}, "F12", [](F& w) { w.SB_Front->click(); }, nullptr, cmd::InRun),

        // ---- Tool bar ----
        R::Button("ToolButton1", "ToolBar1", {"Neu", "New", "Nouveau"}, "NEU", [](F& w) { w.DateiNeuBtn->trigger(); },
                  &F::ToolButton1),
        R::Button("ToolButton2", "ToolBar1", {"Öffnen", "Open", "Ouvrir"}, "OPEN", [](F& w) { w.ffnen2->trigger(); },
                  &F::ToolButton2),
        R::Button("ToolButton3", "ToolBar1", {"Speichern", "Save", "Sauvegarder"}, "SAVE",
                  [](F& w) { w.Speichern1->trigger(); }, &F::ToolButton3),
        R::Button("ToolButton4", "ToolBar1", {"Drucken", "Print", "Imprimer"}, "PRINT",
                  [](F& w) { w.Drucken1->trigger(); }, &F::ToolButton4),
        R::Separator("ToolBar1"),
        R::Button("ToolButton6", "ToolBar1", {"Ausschneiden", "Cut", "Couper"}, "CUT",
                  [](F& w) { w.Ausschneiden1Click(); }, &F::ToolButton6),
        R::Button("ToolButton7", "ToolBar1", {"Kopieren", "Copy", "Copier"}, "COPY", [](F& w) { w.Kopieren1Click(); },
                  &F::ToolButton7),
        R::Button("ToolButton8", "ToolBar1", {"Einfügen", "Paste", "Coller"}, "PASTE", [](F& w) { w.Einfgen1Click(); },
                  &F::ToolButton8),
        R::Button("ToolButton12", "ToolBar1", {"Duplizieren", "Duplicate", "Dupliquer"}, "DUPLIZ",
                  [](F& w) { w.Duplizieren1Click(); }, &F::ToolButton12),
        R::Button("ToolButton9", "ToolBar1", {"Löschen", "Delete", "Effacer"}, "DELETE", [](F& w) { w.Lschen1Click(); },
                  &F::ToolButton9),
        R::Separator("ToolBar1"),
        R::Button("ToolButton15", "ToolBar1", {"Neuer Text", "Label", "Texte"}, "TEXT", [](F& w) { w.SB_TextClick(); },
                  &F::ToolButton15),
        R::Button("SB_Raster", "ToolBar1", {"Raster", "Grid", "Grille"}, "RASTER", [](F& w) { w.SB_RasterClick(); },
                  &F::SB_Raster, cmd::Checkable),
        R::Button("ToolButton17", "ToolBar1", {"Stückliste", "Components list", "Liste de composants"}, "SLIST",
                  [](F& w) { w.Stueckliste->trigger(); }, &F::ToolButton17),
        R::Separator("ToolBar1"),
        R::Button("tb_ZoomPlus", "ToolBar1", {"Zoom (plus)"}, "ZOOMPLUS", [](F& w) { w.tb_ZoomPlusClick(); },
                  &F::tb_ZoomPlus),
        R::Button("tb_ZoomMinus", "ToolBar1", {"Zoom (minus)"}, "ZOOMMINUS", [](F& w) { w.tb_ZoomMinusClick(); },
                  &F::tb_ZoomMinus),
        R::Button("tb_ZoomAll", "ToolBar1", {"Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)"}, "ZOOMALL",
                  [](F& w) { w.tb_ZoomAllClick(); }, &F::tb_ZoomAll),
        R::Button("tb_ZoomObjects", "ToolBar1", {"Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)"},
                  "ZOOMOBJECTS", [](F& w) { w.tb_ZoomObjectsClick(); }, &F::tb_ZoomObjects),
        R::Button("tb_ZoomMarked", "ToolBar1",
                  {"Zoom (alle markierten Objekte)", "Zoom (marked objects)", "Zoom (Objets sélectionnés)"},
                  "ZOOMMARKED", [](F& w) { w.tb_ZoomMarkedClick(); }, &F::tb_ZoomMarked),
        R::Separator("ToolBar1"),
        R::Button("tb_Frontplatte", "ToolBar1", {"{Konfiguration}: {Frontplatte}..."}, "FPL",
                  [](F& w) {
                      if (w.panel_)
                          w.panel_->SetupBtnClick();
                  },
                  &F::tb_Frontplatte),
        R::Button("tb_Config", "ToolBar1", {"{Konfiguration}: {Anwendung}..."}, "CONFIGURE",
                  [](F& w) { w.ConfigurationTree(); }, &F::tb_Config),
        R::Button("tb_ConfigHW", "ToolBar1", {"{Konfiguration}: {Hardware}..."}, "CONFIGUREHW",
                  [](F& w) { w.HardwareConnections(); }, &F::tb_ConfigHW),
        R::Separator("ToolBar1"),
        R::Button("tb_Compile", "ToolBar1", {"Compilieren...", "Compile...", "Compiler..."}, "COMPILE",
                  [](F& w) { w.Compilieren->trigger(); }, &F::tb_Compile),
        R::Separator("ToolBar1"),

        // ---- Tool column: the run's controls stay usable in a run ----
        // A click on start only marks the start; the run (with its fast
        // loop) begins once the click has been handled.
        R::Button("SB_Start", "Panel7", {"Start (F9)", "Start (F9)", "Début (F9)"}, "START",
                  [](F& w) {
                      // The run driver exists only after CreatePanelWindow; before that a click on
                      // start is ignored.
                      if (!w.run_)
                          return;
                      w.run_->StartButtonClick();
                      // singleShot with a delay of 0 queues the second step until the click's
                      // event has been handled, and passing the window as the context object makes
                      // Qt drop the call if the window is destroyed first; run_ is checked again
                      // because it may be gone by then.
                      QTimer::singleShot(0, &w, [&w] {
                          if (w.run_)
                              w.run_->StartButtonMouseMove();
                      });
                  },
                  &F::SB_Start, cmd::Checkable | cmd::InRun),
        R::Button("SB_Stop", "Panel7", {"Stop (ESC)", "Stop (ESC)", "Fin (ESC)"}, "STOP",
                  [](F& w) {
                      // Stop is checkable and starts checked (cmd::Checked), so at start-up the
                      // column shows the stopped state.
                      if (w.run_)
                          w.run_->StopRun();
                  },
                  &F::SB_Stop, cmd::Checkable | cmd::Checked | cmd::InRun),
        R::Button("SB_HILO", "Panel7", {"Leitungszustand anzeigen", "Show wire status", "Montrer état du fil"}, "HILO",
                  [](F& w) {
                      // The button is checkable, so by the time this runs the click has already
                      // toggled it, and its new checked state is passed on as the wanted line
                      // display.
                      if (w.run_)
                          w.run_->SetLineStates(w.SB_HILO->isChecked());
                  },
                  &F::SB_HILO, cmd::Checkable | cmd::InRun),
        R::Button("StandardBtn", "Panel7", {"Standard", "Edit", "Editer"}, "STANDARD", [](F& w) { w.SpeedBtnClick(1); },
                  &F::StandardBtn, cmd::Checkable),
        R::Button("LineBtn", "Panel7", {"Verbindungen", "Connect", "Connecter"}, "LINE",
                  [](F& w) { w.SpeedBtnClick(3); }, &F::LineBtn, cmd::Checkable),
        R::Button("ZoomBtn", "Panel7", {"Zoom"}, "ZOOM", [](F& w) { w.SpeedBtnClick(2); }, &F::ZoomBtn, cmd::Checkable),
        R::Button("SB_Front", "Panel7", {"Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle"},
                  "FRONT",
                  [](F& w) {
                      // show() alone may leave the panel window behind others; raise() brings it
                      // to the front, for F12, the Show item and a new panel alike.
                      if (w.panel_) {
                          w.panel_->show();
                          w.panel_->raise();
                      }
                  },
                  &F::SB_Front, cmd::InRun),
        R::Button("SB_Status", "Panel7", {"Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche"},
                  "STATUS",
                  [](F& w) {
                      if (w.run_)
                          w.run_->SetLiveStates(w.SB_Status->isChecked());
                  },
                  &F::SB_Status, cmd::Checkable | cmd::InRun),
        R::Button("HintBtn", "Panel7",
                  {"Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant"}, "HINT",
                  [](F& w) { Program().ComponentHints = w.HintBtn->isChecked(); }, &F::HintBtn,
                  cmd::Checkable | cmd::InRun),
        R::Button("CloseBibo", "Panel7", {"Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie"},
                  nullptr, [](F& w) { w.CloseBiboClick(); }, &F::CloseBibo, cmd::InRun, "<<<"),
    };
    // The returned span covers the whole static array, so callers may keep it without copying.
    return rows;
}

// Both bars are created and named before BuildCommands because the rows name their parent as
// "ToolBar1" or "Panel7", and the map passed below resolves those names to these two bars.
void TForm1::buildCommands()
{
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    // The tool column is parented to the window, which owns and deletes it, and sits in the left
    // tool bar area.
    auto* column = new QToolBar("Panel7", this);
    column->setObjectName("Panel7");
    column->setMovable(false);
    column->setIconSize(QSize(24, 24));
    addToolBar(Qt::LeftToolBarArea, column);

    // Each row that hands in a member (&F::...) has that member set to its menu, action or button
    // here; all other rows are reachable only through CommandAction by their name in commands_.
    BuildCommands<TForm1>(*this, commands_, Commands(), menuBar(), {{"ToolBar1", ToolBar1}, {"Panel7", column}});
    // The recent-files list holds four item slots; slot i takes the row "History" followed by i+1,
    // so History1 lands in Items[0] and History4 in Items[3].
    for (int i = 0; i < 4; ++i)
        recent_.Items[i] = CommandAction(commands_, "History" + std::to_string(i + 1));
    recent_.Separator = CommandAction(commands_, "HistoryTrenner");
    SpracheItems[0] = CommandAction(commands_, "Deutsch1");
    SpracheItems[1] = CommandAction(commands_, "English1");
    SpracheItems[2] = CommandAction(commands_, "Francais1");

    // The run's frequency and speed at the tool bar's right: no commands.
    Status = new QLabel("---", ToolBar1);
    // The frequency label and the speed box are plain widgets added after the command buttons, so
    // they sit at the right end of the tool bar and take no part in translation or locking.
    Status->setObjectName("Status");
    Status->setToolTip("Freq.");
    ToolBar1->addWidget(Status);
    cbSpeed = new QComboBox(ToolBar1);
    cbSpeed->setObjectName("cbSpeed");
    cbSpeed->addItems({"Fast", "Slow"});
    ToolBar1->addWidget(cbSpeed);
    // activated fires only on a user choice, not on programmatic changes; index 0 is "Fast", so
    // any other index turns fast mode off.
    QObject::connect(cbSpeed, &QComboBox::activated, this, [this](int index) {
        if (!run_)
            return;
        try {
            // An exception from SetFastMode is caught and printed to stderr so that it never
            // leaves the Qt slot.
            run_->SetFastMode(index == 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    });
}

// Requires buildCommands to have run and P_Bibo, TabSet and CloseBibo to exist, because each of
// them is used without a null check.
void TForm1::TranslateMenus()
{
    TranslateCommands<TForm1>(commands_, Commands(), UiLanguage());
    // The arrow text follows the palette's state: ">>>" while the palette is hidden (click to show
    // it), "<<<" while it is shown.
    CloseBibo->setText(P_Bibo->isHidden() ? ">>>" : "<<<");
    // Only French replaces the speed texts; German and English keep the "Fast" and "Slow" items
    // added in buildCommands.
    if (UiLanguage() == LangFrench) {
        cbSpeed->setItemText(0, "Rapide");
        cbSpeed->setItemText(1, "Lente");
    }
    // Tab 0 is the root sheet's tab; its text comes from TabText so it follows the UI language,
    // while the macro tabs keep their names.
    if (TabSet->count() > 0)
        TabSet->setTabText(0, TabText(0).c_str());
    // The language check marks follow UiLanguage, one of 0..2, in the same order as SpracheItems.
    for (int i = 0; i < 3; ++i)
        SpracheItems[i]->setChecked(UiLanguage() == i);
    P_Bibo->BuildPaletteCategories();
}

// Locks or unlocks the editing commands as a whole; the rows flagged cmd::InRun are the run
// controls that the table's comments say stay usable in a run. editingLocked_ is set first because
// the menu handlers and commands below read it.
void TForm1::LockEditing(bool lock)
{
    editingLocked_ = lock;
    LockCommands<TForm1>(commands_, Commands(), lock);
    // Unlocking recomputes the save commands' states through setSaveEnabled rather than simply
    // enabling them all.
    if (!lock)
        setSaveEnabled();
    // The sheet view shows a cross cursor while editing is locked and the arrow cursor otherwise.
    PlatineScrollbox->viewport()->setCursor(lock ? Qt::CrossCursor : Qt::ArrowCursor);
    P_Bibo->SetEditingEnabled(!lock);
}

// ---------------------------------------------------------------------------
// What the commands do beyond one call

void TForm1::ChooseLanguage(int index)
{
    // An index outside 0..2 is ignored, so no check mark changes and nothing is written.
    if (index < 0 || index > 2)
        return;
    for (int i = 0; i < 3; ++i)
        SpracheItems[i]->setChecked(i == index);
    try {
        // The case-blind search reuses an existing settings file whatever its case; only when none
        // is found is the file named in upper case in the program folder.
        const std::string found = FindFileNoCase(ProgramFolder(), "SPRACHE.INI");
        TIniFile ini(found.empty() ? ProgramFolder() + "SPRACHE.INI" : found);
        ini.WriteInteger("Sprache", "Sprache", index);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A failed write reports the error and returns before the restart notice, though the check
        // marks have already moved to the new choice.
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    // Texts are set once, at the start: the new language shows from the next one.
    MessageBox(ByLanguageIndex(index, "Die Sprache wird beim nächsten Start des Programms gewechselt.",
                               "The language changes when the program is started the next time.",
                               "La langue change au prochain démarrage du programme."),
               "Velmarok", MB_OK, MB_ICONINFORMATION);
}

void TForm1::Beispiele1Click()
{
    // The examples folder of the UI language beside the program; without
    // one the dialog opens on the program folder itself (a missing folder's
    // name would be taken for a file name).
    const std::string found = FindFileNoCase(ProgramFolder(), ByLanguage("Beispiele", "Examples", "Exemples"));
    // FindFileNoCase may return nothing or a plain file of that name, so only an existing
    // directory is used as the start folder.
    const bool isFolder = !found.empty() && QFileInfo(QString::fromStdString(found)).isDir();
    // ChooseFile is called without a check, so it must have been set before this command runs.
    const std::string file = ChooseFile(ByLanguage("Beispiele", "Examples", "Exemples"), isFolder ? found : ProgramFolder(),
                                        ByLanguage("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                                                   "Projet (*.prj);;Macro (*.mak)"),
                                        false);
    // As with Open, a cancelled dialog (empty name) or missing project files skip the load.
    if (!file.empty() && files_) {
        files_->LoadProject(file);
        settleUnmodified();
    }
}

void TForm1::Makroimportieren1Click()
{
    // No import while editing is locked or before the project files exist.
    if (!files_ || editingLocked_)
        return;
    const std::string file = ChooseFile(ByLanguage("Makro importieren", "Import macro", "Importer macro"), MacroFolder,
                                        ByLanguage("Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)"), false);
    // placeAtMouse true: the imported macro hangs at the mouse until it is placed; a failure has
    // already been reported by ImportMacroFile.
    if (!file.empty())
        ImportMacroFile(file, true);
}

void TForm1::MakroSpeichern1Click()
{
    if (!files_ || editingLocked_ || !CurrentSheet())
        return;
    // The current tab's text is passed to SaveAsMacro with the file.
    const std::string tab = TabText(TabSet->currentIndex());
    // Without macro pins the save says why before any file is asked for.
    if (CurrentSheet()->MacroPins().empty()) {
        // With no macro pins, SaveAsMacro is called with an empty file name, so it reports the
        // problem before any file dialog is shown.
        files_->SaveAsMacro({}, tab);
        return;
    }
    std::string file = ChooseFile(ByLanguage("Makro speichern", "Save macro", "Sauvegarder macro"), MacroFolder,
                                  ByLanguage("Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)"), true);
    if (file.empty())
        return;
    // A name without a suffix gets ".mak": "lamp" becomes "lamp.mak", while "lamp.txt" is kept as
    // typed.
    if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty())
        file += ".mak";
    // After a successful save, when the palette shows no category (ShownCategory below 0),
    // MakroClick is called on the palette.
    if (files_->SaveAsMacro(file, tab) && P_Bibo->ShownCategory() < 0)
        P_Bibo->MakroClick();
}

void TForm1::Datei1Click()
{
    TPlatine* sheet = CurrentSheet();
    // Printing is enabled only while editing is unlocked, a sheet is current and that sheet holds
    // at least one object.
    Drucken1->setEnabled(!editingLocked_ && sheet && !sheet->Objects.empty());
    setSaveEnabled();
}

void TForm1::Frontplatte1Click()
{
    // Adding and editing panels is allowed only while the root design is current and the panel
    // window exists.
    const bool root = panel_ && CurrentDesign() == RootDesign();
    NeueFrontplatteerzeugen1->setEnabled(!editingLocked_ && root);
    Eigenschaften1->setEnabled(!editingLocked_ && root);
    // Deleting needs at least two panel tabs, matching the guard in the Lschen3 command.
    Lschen3->setEnabled(!editingLocked_ && panel_ && panel_->TabControl1->count() > 1);
}

void TForm1::NeueFrontplatteerzeugen1Click()
{
    if (!panel_)
        return;
    panel_->NeueFrontplatte1Click();
    // Clicking the column's button shows and raises the panel window, so the new panel is in view.
    SB_Front->click();
}

void TForm1::IndexClick()
{
    // The help context stays 0 unless exactly one object is selected and it is an IO component.
    int context = 0;
    if (TPlatine* sheet = CurrentSheet(); sheet && sheet->SelectedCount() == 1) {
        TBauteil* o = sheet->SelectedObject();
        // Segments are excluded, even when the cast to an IO component succeeds, and fall back to
        // context 0.
        if (auto* c = dynamic_cast<TIOBauteil*>(o); c && !dynamic_cast<TSegment*>(o))
            context = c->HelpContext;
    }
    ShowHelpContext(context);
}

void TForm1::UntersttzeHardware1Click()
{
    // The viewer is a library of its own beside the program; it is called
    // as the editor's help menu always called it.
    const std::string file = FindFileNoCase(ProgramFolder(), "DLL_Grembal.so");
    // Without a case-blind match, the library path is built in the program folder, so a missing
    // library fails to load and leads to the message below.
    QLibrary lib(QString::fromStdString(file.empty() ? ProgramFolder() + "DLL_Grembal.so" : file));
    using TShow = void (*)(bool, bool, bool, int);
    // A failed load and a missing entry point both end with a null pointer and the same message.
    auto show = lib.load() ? reinterpret_cast<TShow>(lib.resolve("ShowGrembal")) : nullptr;
    if (!show) {
        MessageBox(ByLanguage("Die Übersicht der unterstützten Hardware ist nicht installiert.",
                              "The overview of the supported hardware is not installed.",
                              "L\u00B4aperçu du matériel supporté n\u00B4est pas installé."),
                   "Velmarok", MB_OK, MB_ICONINFORMATION);
        return;
    }
    // The entry point is called with fixed arguments; the explicit unload is needed because a
    // QLibrary's destructor does not unload the library.
    show(true, false, false, 0);
    lib.unload();
}

void TForm1::InternetForum1Click()
{
    // The forum's address is a setting; the program names its own by default.
    const std::string url = Settings() ? Settings()->ReadString("OPTIONS", "FORUM", kForumAddress) : kForumAddress;
    // With no settings loaded, or no FORUM entry in the OPTIONS section, the built-in forum
    // address is opened.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void TForm1::InfoClick()
{
    // The dialog loads its title picture and runs modally, so the call returns only after it has
    // closed.
    TInfoDlg dlg(this);
    dlg.LoadTitle("titel.bmp");
    RunModal(dlg);
}

void TForm1::SB_SListClick()
{
    // Without a current sheet the list is neither created nor shown.
    TPlatine* sheet = CurrentSheet();
    if (!sheet)
        return;
    // The list window is created once, parented to the main window, and reused. OnRefill rebuilds
    // it from whatever sheet is current then, and ChooseFile is forwarded so a test's replacement
    // also answers the list's file dialogs.
    if (!SList) {
        SList = new TSList(this);
        SList->OnRefill = [this] { SB_SListClick(); };
        SList->ChooseFile = [this](const std::string& title, const std::string& folder, const std::string& filter,
                                   bool save) { return ChooseFile(title, folder, filter, save); };
    }
    // The wait cursor covers reading the libraries and building the lines and must be restored by
    // the matching restoreOverrideCursor below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SList->show();
    SList->raise();
    // The list's own options, including its language, are read before the lines are built, so the
    // lines follow the choices made in the list window.
    const TComponentsListOptions options = SList->Options();
    SList->SetLines(ComponentsListLines(*sheet, ReadPaletteLibraries(LibraryFolder, options.Language), options));
    QApplication::restoreOverrideCursor();
}

std::unique_ptr<TIUpdater> TForm1::MakeUpdater()
{
    // With no settings a default TUpdateServer is handed to the dialog.
    TIniFile* settings = Settings();
    auto dlg = std::make_unique<TIUpdater>(settings ? ReadUpdateServer(*settings) : TUpdateServer{}, this);
    // The automatic-check box starts from UpdateInfo; its state is read back into UpdateInfo once
    // the dialog has closed.
    dlg->cb_Auto->show();
    dlg->cb_Auto->setChecked(UpdateInfo);
    // Exit code 18 is set before close() so that a close that goes through ends the program with
    // it. If the window is still visible or the close is deferred (a refused save question or a
    // run that holds it off), the code goes back to 0 and no update starts.
    dlg->OnStartUpdate = [this](const std::string& file) {
        // The update starts only once the editor has closed: a refused save
        // question or a run that defers the close leaves everything as it is.
        Program().ExitCode = 18;
        close();
        if (isVisible() || ClosePending()) {
            Program().ExitCode = 0;
            return;
        }
        // The downloaded file is made executable by its owner before it is started.
        QFile::setPermissions(QString::fromStdString(file),
                              QFile::permissions(QString::fromStdString(file)) | QFile::ExeOwner);
        // The updater is started as a detached process that outlives the editor; a failed start is
        // only printed to stderr.
        if (!QProcess::startDetached(QString::fromStdString(file), {}))
            std::fprintf(stderr, "update: cannot start %s\n", file.c_str());
    };
    return dlg;
}

void TForm1::InternetUpdate1Click()
{
    // In run-only mode both the update command and the start-up check do nothing.
    if (Program().RunOnly)
        return;
    std::unique_ptr<TIUpdater> dlg = MakeUpdater();
    DlgRunModal(*dlg);
    // The user's choice for automatic checks is kept from the dialog's check box.
    UpdateInfo = dlg->cb_Auto->isChecked();
}

void TForm1::CheckForUpdate()
{
    if (Program().RunOnly)
        return;
    std::unique_ptr<TIUpdater> dlg = MakeUpdater();
    // At start the dialog stays hidden unless the server offers a newer update; otherwise the
    // check ends silently.
    if (!dlg->IsUpdateNewer())
        return;
    // B_SucheUpdatesClick is called on the dialog before it is shown.
    dlg->B_SucheUpdatesClick();
    DlgRunModal(*dlg);
    UpdateInfo = dlg->cb_Auto->isChecked();
}

} // namespace vk
