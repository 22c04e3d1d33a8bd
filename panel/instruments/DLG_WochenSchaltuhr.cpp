/*
 * Edits the switch times of the week and day timers. TSwitchTimeEditModel holds the list and a
 * copy of the editor values, and marks at most one entry as Selected. The dialog moves values
 * between the widgets and Model.Editors (StoreEditors, LoadEditors), calls the model, and then
 * rebuilds the list with RefreshList. The filling_ flag is set while widgets are changed in code,
 * so their change signals do not feed back into the model. Prepare must run after the caller fills
 * Model and the colour, hint and flag fields. On OK, done copies the hint and the run-time flag
 * back.
 */
#include "panel/instruments/DLG_WochenSchaltuhr.h"

#include "core/Globals.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/ChooseColor.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vk {

// ---- model ----

TSchaltZeit TSwitchTimeEditModel::ReadEditors() const
{
    // Clamps each value into its range, so out-of-range editor values can never reach the list.
    TSchaltZeit t;
    t.Hour = uint16_t(std::clamp(Editors.Hour, 0, 23));
    t.Minute = uint16_t(std::clamp(Editors.Minute, 0, 59));
    t.Second = uint16_t(std::clamp(Editors.Second, 0, 59));
    // Day is stored 1-based: DayIndex 1 (Monday) becomes Day 2. The day timer always stores 0,
    // because its weekday combo is hidden.
    t.Day = DayVisible ? uint16_t(std::clamp(Editors.DayIndex, 0, 6) + 1) : 0;
    t.Action = Editors.On;
    return t;
}

void TSwitchTimeEditModel::Add()
{
    TSchaltZeit t = ReadEditors();
    // Clears every other mark so that the new entry is the only selected one.
    for (TSchaltZeit& e : List)
        e.Selected = false;
    t.Selected = true;
    List.push_back(t);
    // The Selected flag travels with the entry, so SelectedLine finds the new entry at its sorted
    // place.
    SortSwitchTimes(List);
}

void TSwitchTimeEditModel::DeleteSelected()
{
    // Without a selection nothing is deleted.
    const int i = SelectedLine();
    if (i < 0)
        return;
    DeleteSwitchTime(List, size_t(i));
    SortSwitchTimes(List);
}

void TSwitchTimeEditModel::Click(int line)
{
    // Loading makes ApplyEdit a no-op while the editors are loaded from the clicked entry.
    Loading = true;
    for (size_t i = 0; i < List.size(); ++i)
        List[i].Selected = int(i) == line;
    if (line >= 0 && size_t(line) < List.size()) {
        const TSchaltZeit& e = List[size_t(line)];
        // Day 0 (the day timer) maps to index 0, so the combo index never goes negative.
        Editors.DayIndex = e.Day >= 1 ? e.Day - 1 : 0;
        Editors.Hour = e.Hour;
        Editors.Minute = e.Minute;
        Editors.Second = e.Second;
        Editors.On = e.Action;
    }
    Loading = false;
}

void TSwitchTimeEditModel::ApplyEdit()
{
    const int i = SelectedLine();
    if (Loading || i < 0)
        return;
    // Only the selected entry is rewritten. The list is re-sorted because a changed time can move
    // the entry.
    List[size_t(i)].Assign(ReadEditors());
    SortSwitchTimes(List);
}

int TSwitchTimeEditModel::SelectedLine() const
{
    // Scans the whole list, so if several entries were marked, the last one wins.
    int line = -1;
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].Selected)
            line = int(i);
    return line;
}

std::vector<std::string> TSwitchTimeEditModel::Lines() const
{
    std::vector<std::string> lines;
    for (const TSchaltZeit& e : List) {
        std::string s;
        // The weekday prefix appears only for the week timer, matching whether the combo is
        // visible.
        if (DayVisible)
            s = SwitchDayShortName(e.Day) + ". ";
        s += LongTimeText(e.Hour, e.Minute, e.Second) + " " + SwitchActionText(e);
        lines.push_back(s);
    }
    return lines;
}

// ---- dialog ----

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The low byte of c becomes the first hex pair: 0x0000FF gives "#ff0000", and the default
// background 0xC0C0C0 gives "#c0c0c0".
QString Colour(TColor c)
{
    return QStringLiteral("background-color: #%1%2%3; border: 1px solid black;")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

} // namespace

TWochenUhr_Dlg::TWochenUhr_Dlg(bool dayVisible, QWidget* parent)
    : QDialog(parent), Model(dayVisible)
{
    setObjectName("WochenUhr_Dlg");
    setFixedSize(469, 302);
    setWindowTitle(Q(ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine")));
    // The help button is shown only outside run-only mode.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !Program().RunOnly);

    auto* g3 = new QGroupBox(Q(ByLanguage("Schaltzeiten", "Alarm time", "Heure d\xC2\xB4" "alarme")), this);
    g3->setGeometry(16, 6, 441, 185);
    auto* l4 = new QLabel("H   :   M   :   S", g3);
    l4->move(14, 18);
    l4->setStyleSheet("color: grey; font-weight: bold; font-style: italic;");
    STD = new QSpinBox(g3);
    STD->setGeometry(5, 40, 40, 21);
    STD->setRange(0, 23);
    MIN = new QSpinBox(g3);
    MIN->setGeometry(42, 40, 40, 21);
    MIN->setRange(0, 59);
    SEK = new QSpinBox(g3);
    SEK->setGeometry(79, 40, 40, 21);
    SEK->setRange(0, 59);
    TagCombo = new QComboBox(g3);
    TagCombo->setGeometry(5, 69, 114, 21);
    for (const char* d : {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
        TagCombo->addItem(Q(Translate(d)));
    // Hidden for the day timer; ReadEditors then ignores DayIndex.
    TagCombo->setVisible(dayVisible);
    auto* g4 = new QGroupBox(g3);
    g4->setGeometry(25, 113, 65, 49);
    RB_Ein = new QRadioButton(Q(ByLanguage("E&IN", "O&N", "O&N")), g4);
    RB_Ein->move(7, 12);
    RB_Ein->setStyleSheet("color: maroon; font-weight: bold;");
    RB_Ein->setChecked(true);
    RB_Aus = new QRadioButton(Q(ByLanguage("A&US", "O&FF", "O&FF")), g4);
    RB_Aus->move(7, 28);
    RB_Aus->setStyleSheet("color: navy; font-weight: bold;");
    NeuBtn = new QPushButton(Q(ByLanguage("&Neu >>>", "&Add >>>", "&Ajouter >>>")), g3);
    NeuBtn->setGeometry(131, 38, 89, 20);
    DeleteBtn = new QPushButton(Q(ByLanguage("&L\xC3\xB6schen", "&Delete", "&Effacer")), g3);
    DeleteBtn->setGeometry(131, 125, 89, 20);
    DeleteAllBtn = new QPushButton(Q(ByLanguage("&Alle l\xC3\xB6schen", "&Delete all", "&Effacer tout")), g3);
    DeleteAllBtn->setGeometry(131, 149, 89, 20);
    auto* bevel = new QFrame(g3);
    bevel->setGeometry(123, 16, 2, 161);
    bevel->setFrameShape(QFrame::VLine);
    auto* l3 = new QLabel(Q(ByLanguage("Schaltfolge", "Sequence", "S\xC3\xA9quence")), g3);
    l3->setGeometry(240, 22, 177, 14);
    l3->setAlignment(Qt::AlignCenter);
    l3->setStyleSheet("color: grey;");
    ZeitenListbox = new QListWidget(g3);
    ZeitenListbox->setGeometry(227, 37, 202, 131);
    ZeitenListbox->setFont(QFont("Courier New", 8));

    auto* g2 = new QGroupBox(Q(ByLanguage("Vorschau", "Preview", "Pr\xC3\xA9-visualisation")), this);
    g2->setGeometry(16, 196, 111, 83);
    S_Vorschau = new QFrame(g2);
    S_Vorschau->setGeometry(8, 23, 95, 47);
    L_Vorschau = new QLabel("00:00:00:0", g2);
    L_Vorschau->move(14, 27);
    L_Vorschau2 = new QLabel("00:00:00:0", g2);
    L_Vorschau2->move(14, 47);
    for (QLabel* l : {L_Vorschau, L_Vorschau2}) {
        QFont f("Arial", 12);
        f.setBold(true);
        l->setFont(f);
    }
    auto* g1 = new QGroupBox(Q(ByLanguage("Farben", "Colour", "Couleur")), this);
    g1->setGeometry(136, 195, 111, 83);
    auto* l1 = new QLabel(Q(ByLanguage("Zeichenfarbe:", "Text colour:", "Texte:")), g1);
    l1->move(5, 28);
    S_Zeichen = new QFrame(g1);
    S_Zeichen->setGeometry(82, 24, 20, 20);
    auto* l2 = new QLabel(Q(ByLanguage("Hintergrund:", "Background:", "Fond:")), g1);
    l2->move(5, 52);
    S_BK = new QFrame(g1);
    S_BK->setGeometry(82, 48, 20, 20);
    // Clicks on the two colour swatches go to eventFilter, which opens the colour chooser.
    S_Zeichen->installEventFilter(this);
    S_BK->installEventFilter(this);
    auto* gh = new QGroupBox(Q(ByLanguage("Hinweistext", "Hint", "Commentaire")), this);
    gh->setGeometry(255, 195, 202, 47);
    HintEdit = new QLineEdit(gh);
    HintEdit->setGeometry(10, 16, 183, 21);
    cb_Editierbar = new QCheckBox(Q(ByLanguage("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time",
                                               "&Modifiable en mode-RUN")),
                                  this);
    cb_Editierbar->setGeometry(256, 247, 208, 17);
    Button1 = new QPushButton("&OK", this);
    Button1->setGeometry(299, 269, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
    Button2->setGeometry(381, 269, 75, 25);

    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(NeuBtn, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllClicked(); });
    // RefreshList clears and refills the list, which emits this signal. The filling_ check keeps
    // those emissions from acting as clicks.
    connect(ZeitenListbox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_)
            LineClicked(row);
    });
    // RB_Aus needs no connection: both radio buttons share g4, so checking RB_Aus unchecks RB_Ein
    // and emits toggled.
    for (QSpinBox* s : {STD, MIN, SEK})
        connect(s, &QSpinBox::valueChanged, this, [this] { EditorChanged(); });
    connect(TagCombo, &QComboBox::currentIndexChanged, this, [this] { EditorChanged(); });
    connect(RB_Ein, &QRadioButton::toggled, this, [this] { EditorChanged(); });
}

void TWochenUhr_Dlg::SetTextColor(TColor c)
{
    TextColor = c;
    S_Zeichen->setStyleSheet(Colour(c));
    // Uses the same byte order as Colour, so the preview text shows the colour of the swatch.
    const QString css = QStringLiteral("color: #%1%2%3;")
                            .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
    L_Vorschau->setStyleSheet(css);
    L_Vorschau2->setStyleSheet(css);
}

void TWochenUhr_Dlg::SetBackColor(TColor c)
{
    BackColor = c;
    S_BK->setStyleSheet(Colour(c));
    S_Vorschau->setStyleSheet(Colour(c));
}

void TWochenUhr_Dlg::Prepare()
{
    // The preview shows the current date and time in the chosen colours.
    const TDateTime now = GetClock().Now();
    L_Vorschau->setText(Q(ShortDateText(now)));
    L_Vorschau->adjustSize();
    L_Vorschau2->setText(Q(LongTimeText(now)));
    L_Vorschau2->adjustSize();
    SetTextColor(TextColor);
    SetBackColor(BackColor);
    HintEdit->setText(Q(Hint));
    cb_Editierbar->setChecked(Editable);
    cb_Editierbar->setVisible(EditableVisible);
    // The combo is reset under filling_ so that EditorChanged does not run. The model index is
    // reset directly on the next line.
    filling_ = true;
    TagCombo->setCurrentIndex(0);
    filling_ = false;
    Model.Editors.DayIndex = 0;
    RefreshList();
}

void TWochenUhr_Dlg::StoreEditors()
{
    Model.Editors.Hour = STD->value();
    Model.Editors.Minute = MIN->value();
    Model.Editors.Second = SEK->value();
    // currentIndex is -1 when the combo has no current item; the model gets 0 instead.
    Model.Editors.DayIndex = std::max(0, TagCombo->currentIndex());
    Model.Editors.On = RB_Ein->isChecked();
}

void TWochenUhr_Dlg::LoadEditors()
{
    // Each setValue or setChecked below emits a change signal. filling_ turns those into no-ops in
    // EditorChanged.
    filling_ = true;
    STD->setValue(Model.Editors.Hour);
    MIN->setValue(Model.Editors.Minute);
    SEK->setValue(Model.Editors.Second);
    TagCombo->setCurrentIndex(Model.Editors.DayIndex);
    (Model.Editors.On ? RB_Ein : RB_Aus)->setChecked(true);
    filling_ = false;
}

void TWochenUhr_Dlg::RefreshList()
{
    // clear() and setCurrentRow emit currentRowChanged. The flag keeps those emissions from
    // reaching LineClicked.
    filling_ = true;
    ZeitenListbox->clear();
    for (const std::string& l : Model.Lines())
        ZeitenListbox->addItem(Q(l));
    ZeitenListbox->setCurrentRow(Model.SelectedLine());
    filling_ = false;
    // Delete needs a selection; Delete all needs at least one line.
    DeleteBtn->setEnabled(Model.SelectedLine() >= 0);
    DeleteAllBtn->setEnabled(ZeitenListbox->count() > 0);
}

void TWochenUhr_Dlg::AddClicked()
{
    // The widgets are read first, so Add uses the values currently shown.
    StoreEditors();
    Model.Add();
    RefreshList();
}

void TWochenUhr_Dlg::DeleteClicked()
{
    Model.DeleteSelected();
    RefreshList();
}

void TWochenUhr_Dlg::DeleteAllClicked()
{
    // The whole list is dropped only after the user confirms.
    if (MessageBox(ByLanguage("Liste mit Schaltzeiten komplett l\xC3\xB6schen?", "Delete all times from list?",
                              "Effacer toutes les heures de la liste ?"),
                   "", MB_YESNO, MB_ICONQUESTION) != IDYES)
        return;
    Model.DeleteAll();
    RefreshList();
}

void TWochenUhr_Dlg::LineClicked(int row)
{
    // The model marks the line first, then the widgets take its values, then the list redraws with
    // the new selection.
    Model.Click(row);
    LoadEditors();
    RefreshList();
}

void TWochenUhr_Dlg::EditorChanged()
{
    if (filling_)
        return;
    StoreEditors();
    // With no selection, the values are only stored, ready for the next Add, and no entry changes.
    if (Model.SelectedLine() < 0)
        return;
    Model.ApplyEdit();
    RefreshList();
}

bool TWochenUhr_Dlg::eventFilter(QObject* o, QEvent* e)
{
    // Consumes the press on a swatch and applies the colour returned by ChooseColor.
    if (e->type() == QEvent::MouseButtonPress) {
        if (o == S_Zeichen) {
            SetTextColor(ChooseColor(TextColor, this));
            return true;
        }
        if (o == S_BK) {
            SetBackColor(ChooseColor(BackColor, this));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TWochenUhr_Dlg::done(int r)
{
    // The hint and the run-time flag are written back only on OK. The model's list has already
    // changed during editing.
    if (r == 1) {
        Hint = HintEdit->text().toStdString();
        Editable = cb_Editierbar->isChecked();
    }
    QDialog::done(r);
}

} // namespace vk
