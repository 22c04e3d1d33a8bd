/*
 * Builds and shows the components list. ReadPaletteLibraries loads the library file of each
 * palette category and records that library's non-macro I/O parts by class, interface class and
 * caption. FillComponentsList counts the sheet's objects against those parts, in category order.
 * Gates and converters are counted separately for each input or output count. Macros are then
 * counted by name, and when requested the list goes into each macro's own sheet at a deeper
 * indent. TSList only shows the lines in an editable text box. Its OnRefill and ChooseFile
 * callbacks leave the rebuilding and the choice of file to the owner, which reads the checkbox
 * state through Options.
 */
#include "app/ComponentsList.h"

#include "app/PaletteCategories.h"
#include "app/Pictures.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Bibo.h"
#include "core/ui/DialogHooks.h"
#include "hardware/framework/BT_Hardware.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "platform/Canvas.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <set>

namespace vk {

namespace {

// Gates and the D/A converter are listed by input count, the A/D converter
// by output count, 2 to 16 each.
enum class TSplit { None, Inputs, Outputs };
// Matches exact class names only, so a subclass of a gate counts as TSplit::None.
TSplit splitOf(const std::string& cls)
{
    for (const char* c : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTDAC"})
        if (cls == c)
            return TSplit::Inputs;
    return cls == "TBTADC" ? TSplit::Outputs : TSplit::None;
}

// Empty for any object that is not hardware, and for hardware that has no interface set.
std::string interfaceOf(const TBauteil& o)
{
    if (auto* hw = dynamic_cast<const TBTHardware*>(&o))
        return hw->Interface ? std::string(hw->Interface->ClassName()) : std::string();
    return {};
}

bool isPart(const TBauteil& o, const TListedPart& part)
{
    // A part with an empty InterfaceClass matches its class with any interface or none. A part
    // with an interface matches only hardware with exactly that interface class.
    return o.ClassName() == part.ClassName && (part.InterfaceClass.empty() || interfaceOf(o) == part.InterfaceClass);
}

} // namespace

std::vector<TListedCategory> ReadPaletteLibraries(const std::string& folder, int language)
{
    std::vector<TListedCategory> out;
    std::set<std::string> read;
    TBibo bibo;
    bibo.PaintingSuppressed = true;
    for (int i = 0; i < kPaletteCategoryCount; ++i) {
        const std::string found = FindFileNoCase(folder, PaletteCategoryRow(i).File);
        // The check uses the path that was found, so two categories whose file names resolve to
        // the same file read it only for the first of them.
        if (found.empty() || !read.insert(found).second)
            continue;
        try {
            bibo.LoadLibrary(found);
        } catch (const std::exception&) {
            // A damaged library lists the parts read before the fault.
        }
        TListedCategory cat{PaletteCategoryCaption(i, language), {}};
        for (const auto& part : bibo.Parts) {
            // Macros and objects that are not I/O components are left out of the categories;
            // macros are counted by name further down.
            if (!dynamic_cast<const TIOBauteil*>(part.get()) || dynamic_cast<const TMakro*>(part.get()))
                continue;
            cat.Parts.push_back({std::string(part->ClassName()), interfaceOf(*part), TBibo::PartCaption(*part)});
        }
        out.push_back(std::move(cat));
    }
    return out;
}

void FillComponentsList(std::vector<std::string>& lines, const TPlatine& sheet, int indent,
                        const std::vector<TListedCategory>& libraries, const TComponentsListOptions& options)
{
    // A negative indent is treated as no indent.
    const std::string p(size_t(std::max(indent, 0)), ' ');
    for (const TListedCategory& cat : libraries) {
        bool headed = false;
        for (const TListedPart& part : cat.Parts) {
            int count = 0;
            for (const auto& o : sheet.Objects)
                count += isPart(*o, part);
            if (count == 0)
                continue;
            // The blank line and the category heading are written only before the first part that
            // occurs on the sheet, so categories with no parts get no heading.
            if (options.Groups && !headed) {
                lines.emplace_back();
                lines.push_back(p + "--- " + cat.Caption + " ---");
                headed = true;
            }
            const TSplit split = splitOf(part.ClassName);
            if (split == TSplit::None) {
                lines.push_back(p + std::to_string(count) + "x " + part.Caption);
                continue;
            }
            // For example, three 2-input TBTAnd and one 4-input TBTAnd give "3x caption, 2
            // Eingänge" and "1x caption, 4 Eingänge". A count outside 2..16 makes no line,
            // although the object is included in count.
            for (int k = 2; k <= 16; ++k) {
                int c = 0;
                for (const auto& o : sheet.Objects) {
                    auto* io = dynamic_cast<const TIOBauteil*>(o.get());
                    if (io && isPart(*o, part) && (split == TSplit::Inputs ? io->InputCount : io->OutputCount) == k)
                        ++c;
                }
                if (c > 0)
                    lines.push_back(p + std::to_string(c) + "x " + part.Caption + ", " + std::to_string(k) +
                                    (split == TSplit::Inputs ? " Eingänge" : " Ausgänge"));
            }
        }
    }

    std::vector<const TMakro*> macros;
    for (const auto& o : sheet.Objects)
        if (auto* m = dynamic_cast<const TMakro*>(o.get()))
            macros.push_back(m);
    // Marks where the macro section starts, so that an empty macro heading can be taken out again
    // below.
    const size_t headingAt = lines.size();
    if (options.Groups) {
        lines.emplace_back();
        // Language 0 gets the German heading; every other language gets the English one.
        lines.push_back(p + (options.Language == 0 ? "--- Makros ---" : "--- Macros ---"));
    }
    std::vector<bool> counted(macros.size(), false);
    // Groups macros by MacroName in the order of first appearance. Names A, B, A give "2x A" and
    // then "1x B".
    for (size_t i = 0; i < macros.size(); ++i) {
        if (counted[i])
            continue;
        int count = 0;
        for (size_t j = i; j < macros.size(); ++j)
            if (!counted[j] && macros[j]->MacroName == macros[i]->MacroName) {
                counted[j] = true;
                ++count;
            }
        lines.push_back(p + std::to_string(count) + "x " + macros[i]->MacroName);
        if (options.Macros) {
            if (const TPlatine* own = macros[i]->OwnSheet())
                FillComponentsList(lines, *own, indent + 3, libraries, options);
            lines.emplace_back();
        }
    }
    // Exactly two added lines means only the blank line and the heading were written and no macro
    // was, so both are removed.
    if (options.Groups && lines.size() == headingAt + 2)
        lines.resize(headingAt);
}

std::vector<std::string> ComponentsListLines(const TPlatine& sheet, const std::vector<TListedCategory>& libraries,
                                             const TComponentsListOptions& options)
{
    // The title follows the current UI language, while the lines below follow options.Language.
    std::vector<std::string> lines{ByLanguage("Stückliste", "Components list", "Liste de composants"), ""};
    FillComponentsList(lines, sheet, 0, libraries, options);
    return lines;
}

// ---- the window ----

TSList::TSList(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowContextHelpButtonHint)
{
    setObjectName("SList");
    resize(520, 560);
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Makes an auto-raised tool button that calls the given member function when clicked, and adds
    // it to the top bar.
    auto tool = [&](const char* name, const char* picture, void (TSList::*click)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(ToolPicture(picture));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
        bar->addWidget(b);
        return b;
    };
    SB_Load = tool("SB_Load", "OPEN", &TSList::SB_LoadClick);
    SB_Save = tool("SB_Save", "SAVE", &TSList::SB_SaveClick);
    SB_Print = tool("SB_Print", "PRINT", &TSList::SB_PrintClick);
    bar->addSpacing(12);
    CB_Makros = new QCheckBox(this);
    CB_Makros->setObjectName("CB_Makros");
    CB_Gruppen = new QCheckBox(this);
    CB_Gruppen->setObjectName("CB_Gruppen");
    connect(CB_Makros, &QCheckBox::clicked, this, [this] { CB_MakrosClick(); });
    connect(CB_Gruppen, &QCheckBox::clicked, this, [this] { CB_GruppenClick(); });
    bar->addWidget(CB_Makros);
    bar->addWidget(CB_Gruppen);
    bar->addStretch(1);
    lay->addLayout(bar);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    QFont f(QString::fromStdString(TCanvas::MapFontName("Courier New")));
    f.setPixelSize(13);
    Memo->setFont(f);
    // Without wrapping, each list line stays on one row and the indents line up.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTabChangesFocus(false);
    lay->addWidget(Memo, 1);
    // Placeholder text until the owner fills the list.
    SetLines({"Stückliste", "", ""});
    TranslateCaptions();
}

void TSList::TranslateCaptions()
{
    setWindowTitle(QString::fromStdString(ByLanguage("Stückliste", "Components list", "Liste de composants")));
    CB_Makros->setText(QString::fromStdString(
        ByLanguage("Makros aufschlüsseln", "&Detailed macros", "&Macros détaillées")));
    CB_Gruppen->setText(QString::fromStdString(
        ByLanguage("Gruppenüberschriften", "&Group headlines", "&En-têtes groupes")));
    SB_Load->setToolTip(QString::fromStdString(ByLanguage("Öffnen", "Open", "Ouvrir")));
    SB_Save->setToolTip(QString::fromStdString(ByLanguage("Speichern", "Save", "Sauvegarder")));
    SB_Print->setToolTip(QString::fromStdString(ByLanguage("Drucken", "Print", "Imprimer")));
}

void TSList::SetLines(const std::vector<std::string>& lines)
{
    QStringList l;
    for (const std::string& s : lines)
        l << QString::fromStdString(s);
    Memo->setPlainText(l.join('\n'));
    // After new text is set, the view goes back to the top left.
    Memo->horizontalScrollBar()->setValue(0);
    Memo->verticalScrollBar()->setValue(0);
}

std::vector<std::string> TSList::Lines() const
{
    std::vector<std::string> out;
    // A trailing newline in the text gives a last empty line.
    for (const QString& s : Memo->toPlainText().split('\n'))
        out.push_back(s.toStdString());
    return out;
}

TComponentsListOptions TSList::Options() const
{
    // The values follow the field order of TComponentsListOptions: Macros, Groups, Language.
    return {CB_Makros->isChecked(), CB_Gruppen->isChecked(), DlgLanguage()};
}

void TSList::CB_GruppenClick()
{
    // Both checkboxes only ask the owner to rebuild; without OnRefill a click changes nothing but
    // the box.
    if (OnRefill)
        OnRefill();
}

void TSList::CB_MakrosClick()
{
    if (OnRefill)
        OnRefill();
}

void TSList::SB_LoadClick()
{
    // Without a chooser the action counts as cancelled.
    const std::string file = ChooseFile ? ChooseFile(ByLanguage("Öffnen", "Open", "Ouvrir"), "", "Text (*.txt *.TXT)", false)
                                        : std::string();
    if (file.empty())
        return;
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly)) {
        MessageBox(f.errorString().toStdString() + "\n" + file, windowTitle().toStdString(), MB_OK, MB_ICONERROR);
        return;
    }
    QString text = QString::fromUtf8(f.readAll());
    // Carriage returns are removed, so a file saved with CRLF line ends loads without them.
    text.remove('\r');
    Memo->setPlainText(text);
}

void TSList::SB_SaveClick()
{
    std::string file = ChooseFile ? ChooseFile(ByLanguage("Speichern", "Save", "Sauvegarder"), "", "Text (*.txt *.TXT)", true)
                                  : std::string();
    if (file.empty())
        return;
    // Adds .TXT only when there is no dot after the last slash. For example "/a.b/list" becomes
    // "/a.b/list.TXT", while "list.txt" stays as it is.
    if (file.find('.', file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/')) == std::string::npos)
        file += ".TXT";
    // Written whole or not at all.
    QSaveFile f(QString::fromStdString(file));
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        QString text;
        for (const std::string& line : Lines())
            text += QString::fromStdString(line) + "\r\n";
        f.write(text.toUtf8());
        // commit() replaces the target file only if every write succeeded; otherwise errorString
        // explains the failure.
        ok = f.commit();
    }
    if (!ok)
        MessageBox(f.errorString().toStdString() + "\n" + file, windowTitle().toStdString(), MB_OK, MB_ICONERROR);
}

void TSList::SB_PrintClick()
{
    std::unique_ptr<QPrinter> printer = SelectPrinter(-1, 0);
    if (!printer)
        return;
    // The optional setup hook can cancel printing by returning false.
    if (PrintServices().SetupPrinter && !PrintServices().SetupPrinter(*printer, this))
        return;
    PrintLines(*printer, Lines());
}

void TSList::PrintLines(QPrinter& printer, const std::vector<std::string>& lines)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        MessageBox(ByLanguage("Der Druckauftrag konnte nicht gestartet werden.", "The print job could not be started.",
                              "Impossible de lancer l'impression."),
                   "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    QFont f(QString::fromStdString(TCanvas::MapFontName("Courier New")));
    // At 600 dots per inch the font is 85 pixels; it is never less than 1.
    f.setPixelSize(std::max(1, printer.logicalDpiX() / 7));
    painter.setFont(f);
    const int lineHeight = painter.fontMetrics().lineSpacing();
    // The left margin is the width of eight blanks in the print font.
    const int tab = painter.fontMetrics().horizontalAdvance(QString(8, ' '));
    const int pageHeight = painter.viewport().height();
    // Only the first page starts three lines down; later pages start at the top.
    int y = 3 * lineHeight;   // three empty lines
    for (const std::string& line : lines) {
        // A line that would cross the bottom of the page starts a new page.
        if (y + lineHeight > pageHeight) {
            printer.newPage();
            y = 0;
        }
        // drawText takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(tab, y + painter.fontMetrics().ascent(), QString::fromStdString(line));
        y += lineHeight;
    }
    painter.end();
}

bool TSList::event(QEvent* e)
{
    // Asking for What's This help opens the dialog's help topic instead of entering the What's
    // This mode.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        DlgShowHelp(12000);
        return true;
    }
    return QWidget::event(e);
}

} // namespace vk
