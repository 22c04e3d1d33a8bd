/*
 * Builds the Y(t) recorder's control bar from a table of sixteen button definitions. The
 * constructor lays the buttons out in two rows of eight, stores each one both in its named field
 * and in Buttons, and forwards every click's tag through OnButton. SetHints walks the same table
 * and Buttons side by side, so the table, the field list and Buttons must stay in the same order.
 * A resize gives the status panel whatever width the speedbar leaves.
 */
#include "panel/instruments/Schreiber_Bedienung_Yt.h"

#include "core/Translation.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace vk {

namespace {

// One button: object name, tag passed to OnButton, caption glyph, and its German, English and
// French hints; a null English or French hint falls back to translating the German one.
struct ButtonDef {
    const char* name;
    int tag;
    const char* glyph;
    const char* de;
    const char* en;
    const char* fr;
};

// Two rows of eight: the recording row, then the view row.
const ButtonDef kButtons[] = {
    {"SB_Start", 1, "\u25CF", "Aufnahme", "Record", "Rec"},
    {"SB_Stop", 2, "\u25A0", "Stop", "Stop", "Stop"},
    {"SB_Play", 13, "\u25B6", "Wiedergabe", "Play", "Play"},
    {"SB_Load", 8, "L", "Laden", "Load", "Charger"},
    {"SB_Save", 7, "S", "Speichern", "Save", "Sauver"},
    {"SB_Print", 6, "P", "Drucken", "Print", "Imprimer"},
    {"SB_Clipboard", 10, "C", "Zwischenablage", "Clipboard", "Presse-papiers"},
    {"SB_YRange", 9, "...", "Eigenschaften", nullptr, nullptr},
    {"SB_ZoomPlus", 11, "Y+", "Zoom Y+", "Zoom +", "Zoomer +"},
    {"SB_ZoomMinus", 12, "Y-", "Zoom Y-", "Zoom -", "Zoomer -"},
    {"sb_ZoomXPlus", 17, "X+", "Zoom X+", "Zoom X+", "Zoom X+"},
    {"sb_ZoomXMinus", 18, "X-", "Zoom X-", "Zoom X-", "Zoom X-"},
    {"SB_ZoomAll", 5, "[]", "Zoom Alles", "Zoom all", "Zoomer tout"},
    {"sb_ZoomReset", 14, "R", "Zoom Reset", "Zoom Reset", "Zoomer reset"},
    {"sb_PageMinus", 15, "<", "Vorherige Seite", "Previous page", "Prochaine précédente"},
    {"sb_PagePlus", 16, ">", "Nächste Seite", "Next page", "Prochaine suivante"},
};

// Turns on background filling so the back colour shows, not just the text colour.
void colorLabel(QLabel* l, const QColor& text, const QColor& back)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    l->setPalette(pal);
    l->setAutoFillBackground(true);
}

} // namespace

TYT_Control::TYT_Control(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("TYT_Control");
    resize(320, 45);
    P_Speedbar = new QWidget(this);
    P_Speedbar->setObjectName("P_Speedbar");
    P_Speedbar->setGeometry(0, 0, 8 * 22 + 2 + 100, 45);
    // Must list the fields in the same order as kButtons, because entry i of both is paired in the
    // loop below.
    QToolButton** fields[] = {&SB_Start,    &SB_Stop,      &SB_Play,      &SB_Load,       &SB_Save,
                              &SB_Print,    &SB_Clipboard, &SB_YRange,    &SB_ZoomPlus,   &SB_ZoomMinus,
                              &sb_ZoomXPlus, &sb_ZoomXMinus, &SB_ZoomAll, &sb_ZoomReset,  &sb_PageMinus,
                              &sb_PagePlus};
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        auto* b = new QToolButton(P_Speedbar);
        b->setObjectName(kButtons[i].name);
        b->setText(QString::fromUtf8(kButtons[i].glyph));
        b->setProperty("tag", kButtons[i].tag);
        b->setAutoRaise(true);
        // Column i % 8 and row i / 8 on a 22-pixel grid: button 9 (index 9) lands at x 23, y 23.
        b->setGeometry(1 + int(i % 8) * 22, 1 + int(i / 8) * 22, 22, 22);
        const int tag = kButtons[i].tag;
        // The tag is captured by value and OnButton is read at click time, so the owner may set
        // OnButton after construction.
        connect(b, &QToolButton::clicked, this, [this, tag] {
            if (OnButton)
                OnButton(tag);
        });
        *fields[i] = b;
        Buttons.push_back(b);
    }
    Label1 = new QLabel("Timebase", P_Speedbar);
    Label1->setObjectName("Label1");
    colorLabel(Label1, Qt::cyan, Qt::black);
    Label1->setGeometry(8 * 22 + 4, 1, 94, 20);
    TB_Combo = new QComboBox(P_Speedbar);
    TB_Combo->setObjectName("TB_Combo");
    TB_Combo->setMaxVisibleItems(32);
    TB_Combo->setStyleSheet("QComboBox { background: black; color: aqua; }");
    TB_Combo->setGeometry(8 * 22 + 4, 22, 94, 22);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    StatusLabel = new QLabel(Panel1);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    xPosLabel = new QLabel(Panel1);
    xPosLabel->setObjectName("xPosLabel");
    yPosLabel = new QLabel(Panel1);
    yPosLabel->setObjectName("yPosLabel");
    // Runs last because SetHints indexes Buttons and sets TB_Combo's tooltip, so both must already
    // exist.
    SetHints(UiLanguage());
}

// Linear search that returns the first button whose "tag" property matches; no two tags in
// kButtons are the same.
QToolButton* TYT_Control::ButtonOfTag(int tag) const
{
    for (QToolButton* b : Buttons)
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

void TYT_Control::SetHints(int language)
{
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonDef& d = kButtons[i];
        std::string hint = d.de;
        // Any language other than English or French keeps the German text.
        if (language == LangEnglish || language == LangFrench) {
            const char* t = language == LangEnglish ? d.en : d.fr;
            hint = t ? std::string(t) : Translate(d.de);
        }
        Buttons[i]->setToolTip(QString::fromStdString(hint));
    }
    TB_Combo->setToolTip(QString::fromStdString(Translate("Abtastrate")));
}

void TYT_Control::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int left = P_Speedbar->width();
    // Panel1 fills the width right of the speedbar, clamped at 0: a 320-wide bar with a 278-wide
    // speedbar leaves 42.
    const int w = std::max(width() - left, 0);
    Panel1->setGeometry(left, 0, w, 45);
    StatusLabel->setGeometry(0, 2, w - 4, 14);
    xPosLabel->setGeometry(4, 16, w - 8, 13);
    yPosLabel->setGeometry(4, 30, w - 8, 13);
}

} // namespace vk
