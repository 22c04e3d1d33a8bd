/*
 * The table element: a grid with one column per channel plus a time and a date column, whose rows
 * the component adds through NewRow, SetCell and StampRow. Cell and SetCell treat row 0 as the
 * header items and shift every data row down by one onto the grid's rows, so callers never see the
 * grid's own numbering. BuildTableText turns the grid into tab-separated lines, and every export
 * reformats those lines: the clipboard, the semicolon text file, the HTML document, the files for
 * other programs and the web page. The property dialog and ReadData both gather new values first
 * and then apply them together, finishing with applyGridLook.
 */
#include "panel/instruments/FP_TABELLE.h"

#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/UiThread.h"
#include "panel/instruments/TableOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace vk {

namespace {

// The index is the action number a hotkey carries: 1 to 3 are handled on key down by HotkeyAction,
// 4 to 6 on key up by HotkeyRelease, and 0 does nothing.
const char* const kHotkeyActions[] = {" ---", "= ADD", "= RST", "= CPY", "= XLS", "= DOC", "= TXT"};

// A function-local static, created on first use and replaced through SetTableFileOpener; while it
// is empty, HandOver writes its file but does not try to open it.
TFileOpener& opener()
{
    static TFileOpener f;
    return f;
}

// Labels the word table lacks keep their German text.
std::string Label(const char* german)
{
    const std::string t = Translate(german);
    return t == "???" ? std::string(german) : t;
}

std::string TimeWord() { return ByLanguage("Zeit", "Time", "Heure"); }
std::string DateWord() { return ByLanguage("Datum", "Date", "Date"); }

// Replaces each occurrence of one character with a string, e.g. '.' with "," turns "1.5\t2.5" into
// "1,5\t2,5".
std::string ReplaceAll(std::string s, char from, const std::string& to)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

std::string CssColor(TColor c)
{
    return TColorToQColor(c).name().toStdString();
}

// A font height as stored (negative: character height in pixels at 96 dpi)
// and back.
int StoredFontHeight(const QFont& f)
{
    // Example: an 8 pt font gives 8 * 96 / 72 = 10.67, which rounds to 11 and is stored as -11.
    return -int(RoundHalfEven(f.pointSizeF() * 96.0 / 72.0));
}

double PointsOfHeight(int h)
{
    // The sign is ignored, so -11 and 11 both give 11 * 72 / 96 = 8.25 pt; a height of 0 falls
    // back to 8 pt. A round trip therefore need not restore the exact point size.
    const int px = h < 0 ? -h : h;
    return px == 0 ? 8.0 : px * 72.0 / 96.0;
}

// The file dialog of the text export, run as every modal dialog is; an
// empty answer cancels.
std::string ChooseExportFile(QWidget* parent)
{
    QFileDialog dlg(parent, QString(), QString(),
                    QString::fromUtf8(ByLanguage("Textdateien (*.txt)", "Text files (*.txt)", "Fichier texte (*.txt)")));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix only when the chosen name has none.
    dlg.setDefaultSuffix("TXT");
    // The list is checked before first(), so an accepted dialog without a selection also counts as
    // cancelled.
    if (DlgRunModal(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return dlg.selectedFiles().first().toStdString();
    return std::string();
}

} // namespace

std::string TTabelle::HandOverFolder;

void SetTableFileOpener(TFileOpener f) { opener() = std::move(f); }
const TFileOpener& TableFileOpener() { return opener(); }

TTabelle::TTabelle(QWidget* parent)
    : TFP_Element(parent)
{
    BevelOuter = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0xFFFFFF;
    resize(192, 160);

    // The grid is created before SetKanal, SetHint and applyGridLook, which all reach into it;
    // SetHintergrundFarbe tests Grid, so a colour set before this point only reaches the base
    // element.
    Grid = new TMyStringGrid(this);
    Grid->setFrameShape(QFrame::NoFrame);
    Grid->verticalHeader()->hide();
    // A starting value only: applyGridLook replaces it with the font height plus 4.
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->verticalHeader()->setMinimumSectionSize(4);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->setFont(QFont("Arial", 8));
    Grid->setRowCount(1);
    Grid->setColumnCount(2);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicks on the grid come through this signal in viewport coordinates and are mapped to
    // global ones; contextMenuEvent serves the frame around the grid.
    QObject::connect(Grid, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { popup_->popup(Grid->viewport()->mapToGlobal(p)); });
    QObject::connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DoDblClick(); });

    // Every entry starts fixed with 4 digits and 2 decimals, including the entry beyond the
    // channel columns.
    for (TFormat& f : Formats) {
        f.Flags = fmtFixed;
        f.Digits = 4;
        f.Decimals = 2;
    }
    buildPopup();
    // The first call finds Kanal at 0 and so has no old headers to blank; one channel gives column
    // 0 for data, 1 for time and 2 for date.
    SetKanal(1);
    SetHint(ByLanguage("Tabelle", "Table", "Table"));
    HotkeyActions = std::make_unique<TStringList>(std::begin(kHotkeyActions), std::end(kHotkeyActions));
    // Each of the ten hotkeys passes its own Action number, so the same two handlers serve all of
    // them.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyRelease(k.Action); };
    }
    applyGridLook();
}

TTabelle::~TTabelle() = default;

void TTabelle::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int fw = FrameWidth();
    // The grid sits inside the bevel, inset by the frame width on each side, and never gets
    // smaller than 1 by 1.
    Grid->setGeometry(fw, fw, std::max(width() - 2 * fw, 1), std::max(height() - 2 * fw, 1));
}

void TTabelle::applyGridLook()
{
    const std::string css = "QTableWidget { background: " + CssColor(GridColor) + "; color: " +
                            CssColor(GridFontColor) + "; gridline-color: #c0c0c0; }"
                            " QHeaderView::section { background: " + CssColor(TitleColor) +
                            "; color: " + CssColor(GridFontColor) +
                            "; border: 0px; border-right: 1px solid #808080; border-bottom: 1px solid #808080; }";
    // The element's painting hands its background colour over every time;
    // a style sheet set again repaints, so only a change is applied.
    const QString sheet = QString::fromStdString(css);
    if (Grid->styleSheet() != sheet)
        Grid->setStyleSheet(sheet);
    // Rows follow the font: a font 14 pixels high gives rows of 18.
    const int rowHeight = QFontMetrics(Grid->font()).height() + 4;
    if (Grid->verticalHeader()->defaultSectionSize() != rowHeight)
        Grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void TTabelle::SetHintergrundFarbe(TColor c)
{
    // GridColor follows the background only once the grid exists; the base element gets the colour
    // in either case.
    if (Grid) {
        GridColor = c;
        applyGridLook();
    }
    TFP_Element::SetHintergrundFarbe(c);
}

// ---- grid ----

void TTabelle::setHeader(int col, const std::string& text)
{
    // Header items are created on demand; an existing one just gets new text.
    QTableWidgetItem* it = Grid->horizontalHeaderItem(col);
    if (!it) {
        it = new QTableWidgetItem;
        Grid->setHorizontalHeaderItem(col, it);
    }
    it->setText(QString::fromStdString(text));
}

void TTabelle::SetKanal(int n)
{
    // The count is kept within 1..kTableMaxChannels, so 0 becomes 1 and 100 becomes 64.
    n = std::clamp(n, 1, kTableMaxChannels);
    // The old time and date headers are blanked because those columns can become channel columns
    // under the new count.
    if (Kanal > 0) {
        setHeader(Kanal, "");
        setHeader(Kanal + 1, "");
    }
    Kanal = int16_t(n);
    // Columns beyond n + 2 are dropped together with their cells.
    Grid->setColumnCount(n + 2);
    setHeader(n, TimeWord());
    setHeader(n + 1, DateWord());
}

int TTabelle::RowCount() const
{
    // The header counts as row 0, so a fresh table with one empty grid row reports 2.
    return Grid->rowCount() + 1;
}

std::string TTabelle::Cell(int col, int row) const
{
    // A cell never set has no item and reads as an empty string.
    const QTableWidgetItem* it =
        row == 0 ? Grid->horizontalHeaderItem(col) : Grid->item(row - 1, col);
    return it ? it->text().toStdString() : std::string();
}

void TTabelle::SetCell(int col, int row, const std::string& text)
{
    if (row == 0) {
        setHeader(col, text);
        return;
    }
    QTableWidgetItem* it = Grid->item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        Grid->setItem(row - 1, col, it);
    }
    it->setText(QString::fromStdString(text));
}

void TTabelle::Clear()
{
    // The one row that stays keeps its items, so its cells are blanked one by one.
    Grid->setRowCount(1);
    for (int c = 0; c < Kanal + 2; ++c)
        SetCell(c, 1, "");
}

int TTabelle::NewRow()
{
    // RowCount includes the header, so at the limit the grid holds 29999 rows; the oldest data row
    // goes before a new one is added.
    if (RowCount() >= kTableRowLimit)
        Grid->DeleteRow(0);
    // A row is added only when the first data row's first cell has text. After Clear that cell is
    // empty, so the first call returns 1 and reuses the blank row; with that row filled the grid
    // grows to two rows and 2 is returned.
    if (!Cell(0, 1).empty())
        Grid->setRowCount(Grid->rowCount() + 1);
    return RowCount() - 1;
}

void TTabelle::StampRow(int row)
{
    // The time comes from the program's clock and is formatted with the locale's long time and
    // short date patterns as QDateTime format strings.
    const DateTimeParts d = DecodeDateTime(GetClock().Now());
    const QDateTime t(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.ms));
    SetCell(Kanal, row, t.toString(QString::fromStdString(Locale().LongTimeFormat)).toStdString());
    SetCell(Kanal + 1, row, t.toString(QString::fromStdString(Locale().ShortDateFormat)).toStdString());
    // Scrolls so the newest row is visible.
    Grid->scrollToBottom();
}

// ---- hotkeys and menu ----

void TTabelle::HotkeyAction(int action)
{
    switch (action) {
    case 1:
        // Adding a row is left to the component; without a callback the key does nothing.
        if (OnAddRow)
            OnAddRow();
        break;
    case 2: Clear(); break;
    case 3: CopyToClipboard(); break;
    default: break;
    }
}

void TTabelle::HotkeyRelease(int action)
{
    switch (action) {
    case 4: HandOver(TTableTarget::Spreadsheet); break;
    case 5: HandOver(TTableTarget::WordProcessor); break;
    case 6: HandOver(TTableTarget::TextEditor); break;
    default: break;
    }
}

// The tags here are the ones MenuClick switches on; the three hand-over entries sit in a submenu.
void TTabelle::buildPopup()
{
    popup_ = new QMenu(this);
    auto add = [this](QMenu* m, const std::string& caption, int tag) {
        QAction* a = m->addAction(QString::fromStdString(caption));
        QObject::connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    };
    add(popup_, ByLanguage("Exportieren", "Export", "Exporter"), 1);
    add(popup_, ByLanguage("Kopieren", "Copy", "Copier"), 2);
    QMenu* sub = popup_->addMenu(QString::fromStdString(Label("Erzeugen") + "..."));
    sub->setObjectName("SubMenu1");
    add(sub, "Excel", 3);
    add(sub, "Word", 4);
    add(sub, "Notepad", 5);
}

void TTabelle::contextMenuEvent(QContextMenuEvent* e)
{
    popup_->popup(e->globalPos());
}

void TTabelle::MenuClick(int tag)
{
    switch (tag) {
    case 1: ExportTextFile(); break;
    case 2: CopyToClipboard(); break;
    case 3: HandOver(TTableTarget::Spreadsheet); break;
    case 4: HandOver(TTableTarget::WordProcessor); break;
    case 5: HandOver(TTableTarget::TextEditor); break;
    default: break;
    }
}

// ---- exports ----

TStringList TTabelle::BuildTableText() const
{
    TStringList lines;
    std::string head;
    // The header line takes the channel headers from the grid but writes the translated time and
    // date words in place of those columns' headers.
    for (int c = 0; c < Kanal; ++c)
        head += Cell(c, 0) + "\t";
    lines.push_back(head + TimeWord() + "\t" + DateWord());
    const std::string sep = DecimalSeparator();
    for (int r = 1; r < RowCount(); ++r) {
        std::string line;
        // Each data line joins the channel cells and the time cell, each followed by a tab, and
        // ends with the date cell without a tab.
        for (int c = 0; c <= Kanal; ++c)
            line += Cell(c, r) + "\t";
        // The decimal point is replaced in the channel and time cells only, e.g. with "," as
        // separator "1.25\t" becomes "1,25\t"; the date is appended afterwards and keeps its
        // points.
        if (sep != ".")
            line = ReplaceAll(line, '.', sep);
        lines.push_back(line + Cell(Kanal + 1, r));
    }
    return lines;
}

std::string TTabelle::ClipboardText() const
{
    std::string text;
    // Every line, the last one included, ends with CR LF.
    for (const std::string& l : BuildTableText())
        text += l + "\r\n";
    return text;
}

void TTabelle::CopyToClipboard() const
{
    QApplication::clipboard()->setText(QString::fromStdString(ClipboardText()));
}

std::string TTabelle::TextFileBytes() const
{
    std::string text;
    for (const std::string& l : BuildTableText())
        text += ReplaceAll(l, '\t', ";") + "\r\n";
    return Utf8ToCp1252(text);
}

std::string TTabelle::HtmlDocument() const
{
    const QFont f = Grid->font();
    // The title and the font family are escaped before they go into the markup; the size is the
    // grid font's point size, rounded.
    std::string doc = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(Hint) +
                      "</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                      "style=\"font-family: '" + HtmlEscape(f.family().toStdString()) + "'; font-size: " +
                      std::to_string(int(RoundHalfEven(f.pointSizeF()))) + "pt\">\n";
    const TStringList lines = BuildTableText();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line becomes header cells, every other line data cells.
        const char* cell = i == 0 ? "th" : "td";
        doc += "<tr>";
        size_t from = 0;
        // Splits the line at each tab; the text after the last tab is the last cell, so "a\tb"
        // gives two cells.
        for (;;) {
            const size_t tab = lines[i].find('\t', from);
            const std::string text = lines[i].substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            doc += std::string("<") + cell + ">" + HtmlEscape(text) + "</" + cell + ">";
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        doc += "</tr>\n";
    }
    return doc + "</table>\n</body>\n</html>\n";
}

void TTabelle::WriteTextFile(const std::string& fileName) const
{
    AtomicWriteFile(fileName, TextFileBytes());
}

void TTabelle::ExportTextFile()
{
    const std::string file = ChooseExportFile(this);
    if (file.empty())
        return;
    // A failed write is shown in a message box with the hint as caption; nothing in the table
    // changes.
    try {
        WriteTextFile(file);
    } catch (const std::exception& e) {
        MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
    }
}

std::string TTabelle::HandOver(TTableTarget target)
{
    // The table goes to the clipboard first, whatever the target and whether or not the file can
    // be written.
    CopyToClipboard();
    std::string ext, bytes;
    switch (target) {
    case TTableTarget::Spreadsheet:
        if (!ExcelTemplate.empty())
            ExcelTemplate = FindDataFile(ExcelTemplate);
        ext = ".csv";
        bytes = TextFileBytes();
        break;
    case TTableTarget::WordProcessor:
        if (!WordTemplate.empty())
            WordTemplate = FindDataFile(WordTemplate);
        ext = ".html";
        bytes = HtmlDocument();
        break;
    case TTableTarget::TextEditor:
        ext = ".txt";
        // The text editor gets the clipboard text, CR LF included, as Windows-1252 bytes.
        bytes = Utf8ToCp1252(ClipboardText());
        break;
    }
    std::string file;
    try {
        std::string folder = HandOverFolder.empty() ? ProgramTempFolder() : HandOverFolder;
        // A folder without a trailing slash gets one so the file name can be appended directly.
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        // The name comes from ElementName, or from the hint when that is empty; a name that
        // sanitizes to nothing, "." or ".." becomes "Tabelle", so the path never names a folder.
        // The same element writes over its earlier file for the same target.
        const std::string base = SanitizeFileName(ElementName.empty() ? Hint : ElementName);
        file = folder + (base.empty() || base == "." || base == ".." ? std::string("Tabelle") : base) + ext;
        AtomicWriteFile(file, bytes);
    } catch (const std::exception& e) {
        MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
        return std::string();
    }
    // A false answer from the opener only brings up a warning; the written file's name is still
    // returned.
    if (opener() && !opener()(file))
        MessageBox(ByLanguage("Die Datei konnte nicht geöffnet werden: ", "The file could not be opened: ",
                              "Impossible d'ouvrir le fichier : ") + file,
                   Hint, MB_OK, MB_ICONWARNING);
    return file;
}

// ---- web ----

void TTabelle::WebPageSnapshot(TStringList& lines)
{
    WebTitle(lines);
    lines.push_back("</BR></BR>");
    lines.push_back("<PRE>");
    TStringList rows;
    // The grid is read on the thread the element belongs to; the collected lines are formatted
    // here afterwards.
    RunOnThreadOf(this, [&] { rows = BuildTableText(); });
    for (const std::string& l : rows) {
        std::string s;
        // Spaces are dropped and tabs become semicolons, and then each line is escaped and ends
        // with a line break.
        for (char c : l)
            if (c != ' ')
                s += c == '\t' ? ';' : c;
        lines.push_back(HtmlEscape(s) + "</BR>");
    }
    lines.push_back("</PRE>");
}

// ---- property dialog ----

int TTabelle::EditProperties()
{
    // The dialog edits these copies; the element changes only when ShowModal returns 1.
    TColor text = GridFontColor, bk = HintergrundFarbe, title = TitleColor;
    // Only the channel columns get header and width rows; the time and date columns keep theirs.
    std::vector<std::string> heads(static_cast<size_t>(Kanal));
    std::vector<int> widths(static_cast<size_t>(Kanal));
    for (int c = 0; c < Kanal; ++c) {
        heads[size_t(c)] = Cell(c, 0);
        widths[size_t(c)] = Grid->columnWidth(c);
    }
    QFont font = Grid->font();
    std::string word = WordTemplate, excel = ExcelTemplate, hint = Hint;
    bool adjustable = RuntimeAdjustable;

    TDefault_Dlg& dlg = PropertyDialog(Hint, 18060);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Label("Farbe"));
    box.AddColor(Label("Text"), text);
    box.AddColor(Label("Hintergrund"), bk);
    box.AddColor(Label("Titel"), title);
    const std::string column = Label("Spalte") + " ";
    box.AddCaption(Label("Überschrift"));
    for (int c = 0; c < Kanal; ++c)
        box.AddEdit(column + std::to_string(c + 1), heads[size_t(c)], 0, 140);
    box.AddCaption(Label("Breite"));
    for (int c = 0; c < Kanal; ++c)
        box.AddSpin(column + std::to_string(c + 1), widths[size_t(c)], 10, 400, 64);
    box.AddCaption(Label("Format"));
    std::vector<TFormatProp*> formatRows;
    for (int c = 0; c < Kanal; ++c)
        formatRows.push_back(box.AddFormat(column + std::to_string(c + 1), Formats[size_t(c)]));
    for (TFormatProp* row : formatRows)
        row->AssignToAll = [this, &formatRows](TFormat& f) {
            const TFormat copy = f;
            for (int c = 0; c < Kanal; ++c)
                Formats[size_t(c)] = copy;
            // Every format row shows the kind it now has.
            for (TFormatProp* r : formatRows)
                if (auto* ed = dynamic_cast<TLabelPropEditor*>(r->Editor)) {
                    ed->ValueLabel->setText(QString::fromStdString(FormatKindName(r->Var->Flags)));
                    ed->ValueLabel->adjustSize();
                }
        };
    box.AddCaption(Label("Schriftart"));
    box.AddFontName(Label("Schriftart"), font);
    box.AddCaption(Label("Vorlagen"));
    box.AddFile("MS-Word", word, 0, 180, "*.DOT|*.DOT", "DOT");
    box.AddFile("MS-Excel", excel, 0, 180, "*.XLT|*.XLT", "XLT");
    box.AddCaption(Label("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Label("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Label("Optionen"));
    box.AddEdit(Label("Hinweistext"), hint, 0, 140);
    // The runtime option is offered only when userEdit is set.
    if (userEdit)
        box.AddCheck(Label("Zur Laufzeit einstellbar"), adjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        GridFontColor = text;
        TitleColor = title;
        WordTemplate = word;
        ExcelTemplate = excel;
        RuntimeAdjustable = adjustable;
        SetHint(hint);
        // The font is set before SetHintergrundFarbe, whose applyGridLook then sizes the rows for
        // it.
        Grid->setFont(font);
        SetHintergrundFarbe(bk);
        for (int c = 0; c < Kanal; ++c) {
            setHeader(c, heads[size_t(c)]);
            Grid->setColumnWidth(c, widths[size_t(c)]);
        }
        applyGridLook();
    }
    return result;
}

// ---- element stream ----

void TTabelle::WriteData(TWriter& w) const
{
    // The field order here is the order ReadData expects for version 40 and later.
    TFP_Element::WriteData(w);
    WriteRaw16(w, height());
    WriteRaw32(w, GridFontColor);
    WriteRaw32(w, GridColor);
    WriteRaw16(w, Kanal);
    for (int c = 0; c < Kanal; ++c)
        w.WriteString(Cell(c, 0));
    for (int c = 0; c < Kanal; ++c)
        Formats[size_t(c)].SaveToStream(w);
    for (int c = 0; c < Kanal + 2; ++c)
        w.WriteInteger(Grid->columnWidth(c));
    w.WriteString(Grid->font().family().toStdString());
    // Stored as a negative pixel height at 96 dpi, which PointsOfHeight turns back into points.
    w.WriteInteger(StoredFontHeight(Grid->font()));
    w.WriteInteger(int32_t(TitleColor));
    w.WriteString(WordTemplate);
    w.WriteString(ExcelTemplate);
}

void TTabelle::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // Everything is read before anything is applied: a damaged record
    // leaves the element as it was.
    const int h = ReadRaw16(r);
    const uint32_t fontColor = ReadRaw32(r), gridColor = ReadRaw32(r);
    // The position before the count is kept so a bad count is reported where it starts.
    const size_t at = r.stream().position();
    const int n = ReadRaw16(r);
    if (n < 1 || n > kTableMaxChannels)
        r.fail("channel count " + std::to_string(n), at);
    std::vector<std::string> heads;
    if (version >= 40) {
        for (int c = 0; c < n; ++c)
            heads.push_back(r.ReadString());
    } else {
        // Records before version 2 always hold four headers; resize then keeps the first n or pads
        // with empty ones, e.g. n = 6 gives four read and two empty.
        const int stored = version >= 2 ? n : 4;
        for (int c = 0; c < stored; ++c)
            heads.push_back(ReadTextBlock(r, 4));
        heads.resize(size_t(n));
    }
    std::vector<TFormat> formats;
    std::vector<int> widths;
    std::string fontName;
    int fontHeight = 0;
    int32_t title = int32_t(TitleColor);
    std::string word, excel;
    if (version >= 40) {
        for (int c = 0; c < n; ++c) {
            // Each format starts as the current entry and is then overwritten from the stream.
            TFormat f = Formats[size_t(c)];
            f.LoadFromStream(r);
            formats.push_back(f);
        }
        for (int c = 0; c < n + 2; ++c)
            widths.push_back(std::clamp(r.ReadInteger(), 0, 4000));
        fontName = r.ReadString();
        fontHeight = r.ReadInteger();
        title = r.ReadInteger();
        word = r.ReadString();
        excel = r.ReadString();
    }

    // Only the height is stored; the width stays as it is.
    resize(width(), std::max(h, 1));
    // A colour that reads as negative keeps the current colour.
    if (int32_t(fontColor) >= 0)
        GridFontColor = fontColor;
    if (int32_t(gridColor) >= 0)
        GridColor = gridColor;
    // SetKanal comes first so the header columns exist before they are filled.
    SetKanal(n);
    for (int c = 0; c < n; ++c)
        setHeader(c, heads[size_t(c)]);
    if (version >= 40) {
        for (int c = 0; c < n; ++c)
            Formats[size_t(c)] = formats[size_t(c)];
        for (int c = 0; c < n + 2; ++c)
            Grid->setColumnWidth(c, widths[size_t(c)]);
        QFont f = Grid->font();
        if (!fontName.empty())
            f.setFamily(QString::fromStdString(fontName));
        f.setPointSizeF(PointsOfHeight(fontHeight));
        Grid->setFont(f);
        TitleColor = TColor(title);
        WordTemplate = word;
        ExcelTemplate = excel;
    }
    // Runs for every version so colours and row height match whatever was read.
    applyGridLook();
}

} // namespace vk
