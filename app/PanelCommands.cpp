// The front-panel window's commands: the tool panel above the panels, the
// status bar of the designer below them and the tab menu; and what the tool
// panel's buttons do (each does nothing while its button is hidden).
#include "app/Frontpl.h"

#include "app/CommandBuilder.h"
#include "app/Printing.h"
#include "core/Globals.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/ChooseColor.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QUrl>

namespace vk {

namespace {

// The grid switch and its sizes: the sizes and the grid display follow the
// switch; without the grid a move goes by one pixel.
void GridSwitched(TFrontplatte& w)
{
    // The grid buttons are looked up by object name, so this works only after buildCommands has
    // made them; the snap switch decides for all four size buttons and the draw-grid button.
    auto* raster = w.findChild<QToolButton*>("SB_Raster");
    // With snap off the step stays 1, as it also does when snap is on but none of the four sizes
    // is checked.
    int step = 1;
    int size = 4;
    // The names run in the order of the sizes: size starts at 4 and doubles after each button.
    // With SB_R16 checked, the third pass has size 16, so step becomes 16.
    for (const char* name : {"SB_R4", "SB_R8", "SB_R16", "SB_R32"}) {
        auto* b = w.findChild<QToolButton*>(name);
        b->setEnabled(raster->isChecked());
        if (raster->isChecked() && b->isChecked())
            step = size;
        size *= 2;
    }
    // Drawing the grid is offered only while snap is on.
    w.findChild<QToolButton*>("SB_ZeichneRaster")->setEnabled(raster->isChecked());
    w.SetRaster(step);
}

} // namespace

// The one table of the window's commands: buildCommands makes the widgets from it and
// LocalizeTexts translates them from it. Both rely on the same row order, so a row added here
// reaches both.
std::span<const TCommand<TFrontplatte>> TFrontplatte::Commands()
{
    using F = TFrontplatte;
    using R = TCommand<TFrontplatte>;
    // Static, so the rows are built once on the first call and the returned span stays valid. The
    // lambdas capture nothing and get the window as their argument.
    static const R rows[] = {
        // ---- Tool panel ----
        R::Button("HelpBtn", "NewToolPanel",
                  {"Hilfedokument anzeigen... (F1)", "Show help document... F1", "Montrer document d\u00B4aide... F1"},
                  nullptr, [](F& w) { w.HelpBtnClick(); }, &F::HelpBtn, 0, "?"),
        R::Button("SaveBtn", "NewToolPanel",
                  {"Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"}, nullptr,
                  [](F& w) { w.SaveBtnClick(); }, &F::SaveBtn, 0, "S"),
        R::Button("OpenBtn", "NewToolPanel",
                  {"Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"}, nullptr,
                  [](F& w) { w.OpenBtnClick(); }, &F::OpenBtn, 0, "O"),
        R::Button("CopyBtn", "NewToolPanel",
                  {"Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                   "Copier panneau de contrôle dans presse-papiers F4"},
                  nullptr, [](F& w) { w.CopyBtnClick(); }, &F::CopyBtn, 0, "C"),
        R::Button("PrintBtn", "NewToolPanel",
                  {"Frontplatte drucken... (F5)", "Print front panel... F5", "Imprimer panneau de contrôle... F5"},
                  nullptr, [](F& w) { w.PrintBtnClick(); }, &F::PrintBtn, 0, "P"),
        R::Button("HWBtn", "NewToolPanel", {"{Konfiguration}: {Hardware}... F6"}, nullptr,
                  [](F& w) { w.HWBtnClick(); }, &F::HWBtn, 0, "H"),
        R::Button("DlgBtn", "NewToolPanel", {"{Konfiguration}: {Frontplatte}... F7"}, nullptr,
                  [](F& w) { w.SetupBtnClick(); }, &F::DlgBtn, 0, "D"),
        R::Button("HintBtn", "NewToolPanel",
                  {"Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"}, nullptr,
                  [](F& w) { w.HintBtnClick(); }, &F::HintBtn, cmd::Checkable, "i"),
        R::Button("InternalBtn", "NewToolPanel", {"{Konfiguration}: {Anwendung}..."}, nullptr,
                  [](F& w) { w.InternalBtnClick(); }, &F::InternalBtn, 0, "A"),

        // ---- Status bar: grid, moves and alignment of the selection ----
        R::Button("SB_Raster", "Statusbar", {"Rasterfang ein/aus", "Capture on/off", "Capture on/off"}, nullptr,
                  GridSwitched, nullptr, cmd::Checkable | cmd::Checked, "Raster"),
        R::Button("SB_R4", "Statusbar", {"Raster: 4 Pixel", "Grid: 4 pixels", "Grille: 4 pixels"}, nullptr,
                  [](F& w) { w.SetRaster(4); }, nullptr, cmd::Checkable | cmd::Exclusive, "4"),
        R::Button("SB_R8", "Statusbar", {"Raster: 8 Pixel", "Grid: 8 pixels", "Grille: 8 pixels"}, nullptr,
                  [](F& w) { w.SetRaster(8); }, nullptr, cmd::Checkable | cmd::Exclusive, "8"),
        R::Button("SB_R16", "Statusbar", {"Raster: 16 Pixel", "Grid: 16 pixels", "Grille: 16 pixels"}, nullptr,
                  [](F& w) { w.SetRaster(16); }, nullptr, cmd::Checkable | cmd::Exclusive | cmd::Checked, "16"),
        R::Button("SB_R32", "Statusbar", {"Raster: 32 Pixel", "Grid: 32 pixels", "Grille: 32 pixels"}, nullptr,
                  [](F& w) { w.SetRaster(32); }, nullptr, cmd::Checkable | cmd::Exclusive, "32"),
        R::Button("SB_ZeichneRaster", "Statusbar", {"Raster einblenden", "Show grid", "Montrer grille"}, nullptr,
                  [](F& w) {
                      // The step is set again unchanged so that the designer redraws with the grid
                      // shown or hidden.
                      PanelGlobals().GridShown = w.findChild<QToolButton*>("SB_ZeichneRaster")->isChecked();
                      w.SetRaster(PanelGlobals().GridStep);
                  },
                  nullptr, cmd::Checkable, "V"),
        R::Button("GridColorBtn", "Statusbar", {"Rasterfarbe", "Grid colour", "Couleur grille"}, nullptr,
                  [](F& w) {
                      // The chooser starts from the current grid colour. Setting the same step
                      // again repaints the grid in the new colour.
                      PanelGlobals().GridColor = ChooseColor(PanelGlobals().GridColor, &w);
                      w.SetRaster(PanelGlobals().GridStep);
                  },
                  nullptr, 0, "#"),
        R::Button("SB_Left", "Statusbar", {"Nach links verschieben", "Move left", "Déplacer à gauche"}, nullptr,
                  [](F& w) { w.SB_CursorClick(1); }, nullptr, 0, "<"),
        R::Button("SB_Up", "Statusbar", {"Nach oben verschieben", "Move up", "Déplacer en haut"}, nullptr,
                  [](F& w) { w.SB_CursorClick(2); }, nullptr, 0, "^"),
        R::Button("SB_Down", "Statusbar", {"Nach unten verschieben", "Move down", "Déplacer en bas"}, nullptr,
                  [](F& w) { w.SB_CursorClick(3); }, nullptr, 0, "v"),
        R::Button("SB_Right", "Statusbar", {"Nach rechts verschieben", "Move right", "Déplacer à droite"}, nullptr,
                  [](F& w) { w.SB_CursorClick(4); }, nullptr, 0, ">"),
        R::Button("ar_Links_Btn", "Statusbar", {"Links ausrichten", "Adjust left", "Ajuster à gauche"}, nullptr,
                  [](F& w) { w.AlignSelection(0); }, nullptr, 0, "0"),
        R::Button("ar_Rechts_Btn", "Statusbar", {"Rechts ausrichten", "Adjust right", "Ajuster à droite"}, nullptr,
                  [](F& w) { w.AlignSelection(1); }, nullptr, 0, "1"),
        R::Button("ar_Oben_Btn", "Statusbar", {"Oben ausrichten", "Adjust top", "Ajuster en haut"}, nullptr,
                  [](F& w) { w.AlignSelection(2); }, nullptr, 0, "2"),
        R::Button("ar_Unten_Btn", "Statusbar", {"Unten ausrichten", "Adjust bottom", "Ajuster en bas"}, nullptr,
                  [](F& w) { w.AlignSelection(3); }, nullptr, 0, "3"),
        R::Button("SpeedButton3", "Statusbar", {"Mittig ausrichten", "Adjust center", "Ajuster au centre"}, nullptr,
                  [](F& w) { w.AlignSelection(4); }, nullptr, 0, "4"),
        R::Button("SpeedButton4", "Statusbar", {"Mittig ausrichten", "Adjust center", "Ajuster au centre"}, nullptr,
                  [](F& w) { w.AlignSelection(5); }, nullptr, 0, "5"),

        // ---- Tab menu: moves only where there is a neighbour ----
        R::Menu("FPopup", kMenuBar, {},
                [](F& w) {
                    // Left is enabled only from the second tab on, right only before the last tab.
                    // With 3 tabs and the menu opened on tab 2, left is enabled and right is
                    // disabled.
                    w.findChild<QAction*>("Nachlinks1")->setEnabled(w.TabIndex() > 0);
                    w.findChild<QAction*>("Nachrechts1")->setEnabled(w.TabIndex() < w.TabControl1->count() - 1);
                },
                &F::FPopup, cmd::Popup),
        R::Item("Umbenennen", "FPopup", {"Eigenschaften...", "{Eigenschaften}...", "{Eigenschaften}..."}, nullptr,
                [](F& w) { w.SetupBtnClick(); }),
        R::Item("Nachlinks1", "FPopup", {"Nach links setzen", "Move left", "Déplacer à gauche"}, nullptr,
                [](F& w) { w.Nachlinks1Click(); }),
        R::Item("Nachrechts1", "FPopup", {"Nach rechts setzen", "Move right", "Déplacer à droite"}, nullptr,
                [](F& w) { w.Nachrechts1Click(); }),
        R::Item("NeueFrontplatte1", "FPopup",
                {"Neue Frontplatte hinzufügen", "Add new front panel", "Ajouter nouveau panneau de contrôle"}, nullptr,
                [](F& w) { w.NeueFrontplatte1Click(); }),
        R::Item("Lschen1", "FPopup", {"Frontplatte löschen", "Remove front panel", "Enlever panneau de contrôle"},
                nullptr, [](F& w) { w.Lschen1Click(); }),
    };
    // The span points into the static array, so callers may keep it.
    return rows;
}

// Makes the two bars and has BuildCommands put each command row into the bar named in its second
// field. LocalizeTexts depends on commands_ being filled here first.
void TFrontplatte::buildCommands()
{
    // Each bar is a plain widget with a horizontal layout, tight margins and 1-pixel spacing
    // between its buttons.
    auto bar = [this](const char* name) {
        auto* w = new QWidget(this);
        w->setObjectName(name);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(2, 0, 2, 0);
        h->setSpacing(1);
        return w;
    };
    NewToolPanel = bar("NewToolPanel");
    Statusbar = bar("Statusbar");
    BuildCommands<TFrontplatte>(*this, commands_, Commands(), nullptr,
                                {{"NewToolPanel", NewToolPanel}, {"Statusbar", Statusbar}});
    // The grip at the tool panel's left; the bars end in free space.
    Splitter = new QWidget(NewToolPanel);
    // Inserted at position 0 after the buttons were added, so the grip sits before them.
    Splitter->setObjectName("Splitter");
    Splitter->setFixedWidth(3);
    static_cast<QHBoxLayout*>(NewToolPanel->layout())->insertWidget(0, Splitter);
    // The stretch is added last so the buttons pack to the left of each bar.
    static_cast<QHBoxLayout*>(NewToolPanel->layout())->addStretch(1);
    static_cast<QHBoxLayout*>(Statusbar->layout())->addStretch(1);
}

void TFrontplatte::LocalizeTexts()
{
    // Texts come from the same table as the built commands, in the current UI language.
    TranslateCommands<TFrontplatte>(commands_, Commands(), UiLanguage());
    // The snap switch's button text is set here in the UI language, on top of its table text. The
    // lookup guards against the button not being found.
    if (auto* b = findChild<QToolButton*>("SB_Raster"))
        b->setText(ByLanguage("Raster", "Grid", "Grille"));
}

void TFrontplatte::AlignSelection(int how)
{
    // Alignment acts on the selection of the current designer; without one nothing happens.
    if (current_)
        current_->AlignSelection(how);
}

// ---------------------------------------------------------------------------
// The tool panel's commands

void TFrontplatte::SetupBtnClick()
{
    // The dialog is blocked only when its button is hidden and the window is in run mode. While
    // editing, it opens even with the button hidden, as it does from the tab menu's properties
    // item.
    if (!buttonShown(DlgBtn) && runMode_)
        return;
    FillOptionsDialog();
    // The options are applied only when the dialog returns 1.
    if (Default_Dlg().ShowModal() == 1)
        ApplyOptionsDialog();
}

void TFrontplatte::CopyBtnClick()
{
    if (!buttonShown(CopyBtn))
        return;
    // Before the window is grabbed, the tool panel shrinks to a 2-pixel line and the hidden panel
    // is hidden, so the picture shows the panels.
    NewToolPanel->setFixedHeight(2);
    HiddenPanel->hide();
    const QPixmap img = grab();
    QGuiApplication::clipboard()->setPixmap(img);
    // Transparency is refreshed after the grab, as capturePanel also does.
    root_->RefreshTransparency();
}

void TFrontplatte::PrintBtnClick()
{
    if (!buttonShown(PrintBtn))
        return;
    // The button always prints through the preview.
    PrintPanel(true);
}

QImage TFrontplatte::capturePanel()
{
    // As for the clipboard: the tool panel shrinks to a line and the hidden
    // panel goes while the picture is taken.
    const int toolHeight = NewToolPanel->height();
    // The height and visibility are saved first so the window looks the same after the picture is
    // taken.
    const bool hiddenShown = HiddenPanel->isVisible();
    NewToolPanel->setFixedHeight(2);
    HiddenPanel->hide();
    const QImage img = grab().toImage();
    // Both are restored before the transparency refresh.
    NewToolPanel->setFixedHeight(toolHeight);
    HiddenPanel->setVisible(hiddenShown);
    root_->RefreshTransparency();
    return img;
}

void TFrontplatte::PrintPanel(bool preview)
{
    const QImage img = capturePanel();
    if (preview) {
        // The preview path does its own printing and returns, so the no-printer message comes only
        // from the direct path.
        PrintPanelWithPreview(Print, img, this);
        return;
    }
    // Printed at once (a message of another program): with the offsets of
    // the last preview.
    if (!PrintPanelNow(Print, img))
        MessageBox(ByLanguage("Kein Drucker installiert.", "No printer installed.", "Aucune imprimante installée."),
                   Opt.Title, MB_OK, MB_ICONWARNING);
}

void TFrontplatte::OpenDocument(const std::string& file)
{
    // The path is turned into a local path and handed to the system's handler for that file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToLocalPath(file))));
}

void TFrontplatte::HelpBtnClick()
{
    if (!buttonShown(HelpBtn))
        return;
    if (runMode_) {
        // A case-insensitive search of the program folder for a file with the help file's name.
        // When one exists, Opt.HelpFile is changed to that file for good, so later calls open it
        // directly.
        const std::string inProgram = FindFileNoCase(ProgramFolder(), ExtractFileName(Opt.HelpFile));
        // An empty help file name is kept as it is; in that case nothing is opened.
        if (!Opt.HelpFile.empty() && !inProgram.empty())
            Opt.HelpFile = inProgram;
        if (!Opt.HelpFile.empty())
            OpenDocument(Opt.HelpFile);
    } else {
        // In editing mode the window's own help topic is shown instead of the configured help
        // file.
        DlgShowHelp(5000);
    }
}

void TFrontplatte::HintBtnClick()
{
    if (!buttonShown(HintBtn))
        return;
    // The hint option follows the button's checked state, which the button already toggled before
    // this runs.
    Opt.ShowHint = HintBtn->isChecked();
}

void TFrontplatte::HWBtnClick()
{
    // The hardware command is an optional callback: nothing happens when the button is hidden or
    // no handler is set.
    if (buttonShown(HWBtn) && OnHardware)
        OnHardware();
}

void TFrontplatte::InternalBtnClick()
{
    // The configuration command follows the same rule as the hardware command: it needs the button
    // shown and a handler set.
    if (buttonShown(InternalBtn) && OnConfiguration)
        OnConfiguration();
}

} // namespace vk
