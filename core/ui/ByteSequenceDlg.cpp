/*
 * Builds the two byte-sequence dialogs and the edit calls around them. Each constructor picks
 * captions and help text by the UI language, lays the widgets out top to bottom and wires every
 * text edit's textChanged to UpdatePreview. UpdatePreview runs the typed text through
 * ParseByteSequence and HexPreview into the read-only monitor memo. The preview therefore shows
 * bytes, while Sequence, Prefix and Suffix return the raw text. EditSync and EditFrame create a
 * dialog per call, preload it, run it modally and copy the text back only on OK.
 */
#include "core/ui/ByteSequenceDlg.h"

#include "core/ByteSequence.h"
#include "core/ui/ModalRun.h"
#include "core/Translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk {

namespace {

// Sets the Qt object name and hands the widget back, so a widget can be created and named in one
// expression; the names allow lookup with findChild.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Memos only display help or the preview, so they are made read-only.
QPlainTextEdit* Memo(const char* name)
{
    auto* m = Named(new QPlainTextEdit, name);
    m->setReadOnly(true);
    return m;
}

// The limit binds typing only; SetSequenceText may raise it for a longer stored text.
QLineEdit* SequenceEdit(const char* name)
{
    auto* e = Named(new QLineEdit, name);
    e->setMaxLength(kMaxByteSequenceText);
    return e;
}

// The edit limit applies to typing; a longer stored text is shown whole so
// that OK cannot cut it.
void SetSequenceText(QLineEdit* edit, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    // The limit must be raised before setText, because QLineEdit cuts a text that exceeds its
    // maximum length. The larger value wins: a short text leaves the limit at
    // kMaxByteSequenceText, and a text ten characters over it raises the limit by ten.
    edit->setMaxLength(std::max<int>(kMaxByteSequenceText, t.size()));
    edit->setText(t);
}

QString Bytes(const QString& text)
{
    // Parses the definition into bytes and formats them as hexadecimal text; the text goes through
    // std::string because ParseByteSequence and HexPreview take that type.
    return QString::fromStdString(HexPreview(ParseByteSequence(text.toStdString())));
}

// Any language other than English or French gets the German line, indented like the German help
// lines around it.
QString QuotedTextLine(uint8_t lang)
{
    if (lang == LangEnglish)
        return QStringLiteral("- Text constants in quotation marks: \"Hello\"");
    if (lang == LangFrench)
        return QStringLiteral("- Texte entre parenthèses: \"Hello\"");
    return QStringLiteral("  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"");
}

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel)
{
    // OK is the default button, so Enter in an edit accepts the dialog; the stretch pushes both
    // buttons to the right edge.
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------

TSync_Dlg::TSync_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Sync_Dlg"));
    // The language is read once here; only English and French have their own captions, and every
    // other value gets the German ones.
    const uint8_t lang = UiLanguage();
    const bool en = lang == LangEnglish, fr = lang == LangFrench;

    auto* definition = Named(new QLabel, "DefinitionLabel");
    SynchronEdit = SequenceEdit("SynchronEdit");
    HelpMemo = Memo("HelpMemo");
    Monitor = Named(new QLabel, "Monitor");
    MonitorMemo = Memo("MonitorMemo");
    OKBtn = Named(new QPushButton(QStringLiteral("&OK")), "OKBtn");
    CancelBtn = Named(new QPushButton, "CancelBtn");

    QStringList help;
    if (en) {
        setWindowTitle(QStringLiteral("Define sync. bytes"));
        CancelBtn->setText(QStringLiteral("&Cancel"));
        Monitor->setText(QStringLiteral("Preview sync. bytes [HEX]"));
        definition->setText(QStringLiteral("Sync. bytes definition:"));
        help = {QStringLiteral("When the sync. bytes are recognised"),
                QStringLiteral("previously received data is being"),
                QStringLiteral("interpreted immediately."),
                QString(),
                QStringLiteral("Enter the sync. bytes in the folling format:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("- Byte value in decimal format: 127"),
                QStringLiteral("- Byte value in hexadecimal format: $0D $10"),
                QString(),
                QStringLiteral("Separate values with SPACE.")};
    } else if (fr) {
        setWindowTitle(QStringLiteral("Definir octets sync."));
        CancelBtn->setText(QStringLiteral("&Annuler"));
        Monitor->setText(QStringLiteral("Vue-préliminaire octets sync. [HEX]"));
        definition->setText(QStringLiteral("Définition octets sync.:"));
        help = {QStringLiteral("Lorsque les octets de sync. sont reconnus"),
                QStringLiteral("les données préalablement reçues"),
                QStringLiteral("seront immédiatement interprétées."),
                QString(),
                QStringLiteral("Entrez les octets de sync. aux formats suivants:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("- Valeur au format décimal: 127"),
                QStringLiteral("- Valeur au format héxadécimal: $0D $10"),
                QString(),
                QStringLiteral("Séparez les valeur avec un ESPACE.")};
    } else {
        setWindowTitle(QStringLiteral("Synchronzeichen definieren"));
        CancelBtn->setText(QStringLiteral("&Abbrechen"));
        Monitor->setText(QStringLiteral("Synchronzeichen (HEX):"));
        definition->setText(QStringLiteral("Definition der Synchronzeichenkette::"));
        help = {QStringLiteral("Sobald die Synchronzeichenkette empfangen wird,"),
                QStringLiteral("werden die zuvor empfangenen Zeichen interpretiert."),
                QString(),
                QStringLiteral("Für die Definition der Synchronzeichenkette "),
                QStringLiteral("können Sie verwenden:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("  - Bytewerte als Zahl z.B. 127"),
                QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"),
                QString(),
                QStringLiteral("Trennen Sie Werte mit Leerzeichen.")};
    }
    // The help lines are joined with newlines, so each empty QString becomes a blank line between
    // paragraphs.
    HelpMemo->setPlainText(help.join(QLatin1Char('\n')));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(definition);
    layout->addWidget(SynchronEdit);
    layout->addWidget(HelpMemo);
    layout->addWidget(Monitor);
    layout->addWidget(MonitorMemo);
    layout->addLayout(ButtonRow(OKBtn, CancelBtn));

    connect(SynchronEdit, &QLineEdit::textChanged, this, &TSync_Dlg::UpdatePreview);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the preview once for the still empty edit, since no textChanged has fired yet.
    UpdatePreview();
}

void TSync_Dlg::SetSequence(const std::string& text)
{
    // SetSequenceText emits textChanged only when the text differs; the explicit refresh also
    // covers an unchanged text, such as an empty stored sequence.
    SetSequenceText(SynchronEdit, text);
    UpdatePreview();
}

std::string TSync_Dlg::Sequence() const
{
    // Returns the typed text as it stands, not the parsed bytes.
    return SynchronEdit->text().toStdString();
}

QString TSync_Dlg::Preview() const
{
    return MonitorMemo->toPlainText();
}

void TSync_Dlg::UpdatePreview()
{
    // The preview is cut to 255 characters of hexadecimal text; a longer sequence is still kept
    // whole in the edit.
    MonitorMemo->setPlainText(Bytes(SynchronEdit->text()).left(255));
}

// ---------------------------------------------------------------------------

TFrame_Dlg::TFrame_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frame_Dlg"));
    const uint8_t lang = UiLanguage();
    const bool en = lang == LangEnglish, fr = lang == LangFrench;

    // Both labels start with German captions, and only the English branch replaces them.
    auto* prefixLabel = Named(new QLabel(QStringLiteral("Präfix (wird vor dem Wert gesendet)")),
                              "PrefixLabel");
    auto* suffixLabel = Named(new QLabel(QStringLiteral("Suffix (wird nach dem Wert gesendet)")),
                              "SuffixLabel");
    PrefixEdit = SequenceEdit("PrefixEdit");
    SuffixEdit = SequenceEdit("SuffixEdit");
    HelpMemo = Memo("HelpMemo");
    Monitor = Named(new QLabel, "Monitor");
    MonitorMemo = Memo("MonitorMemo");
    OKBtn = Named(new QPushButton(QStringLiteral("&OK")), "OKBtn");
    CancelBtn = Named(new QPushButton, "CancelBtn");

    QStringList help;
    if (en) {
        setWindowTitle(QStringLiteral("Frame parameters"));
        CancelBtn->setText(QStringLiteral("&Cancel"));
        Monitor->setText(QStringLiteral("Preview [HEX]"));
        prefixLabel->setText(QStringLiteral("Prefix (send before data)"));
        suffixLabel->setText(QStringLiteral("Suffix (send after data)"));
        help = {QStringLiteral("Enter Prefix and Suffix in the following format:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("- Byte value in decimal format: 127"),
                QStringLiteral("- Byte value in hexadecimal format: $0D $10"),
                QString(),
                QStringLiteral("Separate values with SPACE.")};
    } else if (fr) {
        // The two edit labels keep their German captions.
        setWindowTitle(QStringLiteral("Paramètres trame"));
        CancelBtn->setText(QStringLiteral("&Annuler"));
        Monitor->setText(QStringLiteral("Vue-péliminaire [HEX]"));
        help = {QStringLiteral("Saisissez le Préfixe et le Suffixe aux formats suivants:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("- Valeur décimale: 127"),
                QStringLiteral("- Valeur héxadécimale: $0D $10"),
                QString(),
                QStringLiteral("Séparez les valeurs avec un ESPACE.")};
    } else {
        // The German branch sets no label texts, because the captions given at construction are
        // already German.
        setWindowTitle(QStringLiteral("Übertragung einrahmen"));
        CancelBtn->setText(QStringLiteral("&Abbrechen"));
        Monitor->setText(QStringLiteral("Übertragungsvorschau (HEX):"));
        help = {QStringLiteral("Für Pre-/Suffix können Sie verwenden:"),
                QString(),
                QuotedTextLine(lang),
                QStringLiteral("  - Bytewerte als Zahl z.B. 127"),
                QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"),
                QString(),
                QStringLiteral("Trennen Sie Werte mit Leerzeichen.")};
    }
    HelpMemo->setPlainText(help.join(QLatin1Char('\n')));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prefixLabel);
    layout->addWidget(PrefixEdit);
    layout->addWidget(suffixLabel);
    layout->addWidget(SuffixEdit);
    layout->addWidget(HelpMemo);
    layout->addWidget(Monitor);
    layout->addWidget(MonitorMemo);
    layout->addLayout(ButtonRow(OKBtn, CancelBtn));

    // A change in either edit rebuilds the whole preview, prefix and suffix together.
    connect(PrefixEdit, &QLineEdit::textChanged, this, &TFrame_Dlg::UpdatePreview);
    connect(SuffixEdit, &QLineEdit::textChanged, this, &TFrame_Dlg::UpdatePreview);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the preview for two empty edits, so only the data placeholder shows.
    UpdatePreview();
}

void TFrame_Dlg::SetFrame(const std::string& prefix, const std::string& suffix)
{
    // Each text is loaded with its own length limit, so a long prefix does not raise the limit of
    // the suffix edit.
    SetSequenceText(PrefixEdit, prefix);
    SetSequenceText(SuffixEdit, suffix);
    UpdatePreview();
}

std::string TFrame_Dlg::Prefix() const
{
    return PrefixEdit->text().toStdString();
}

std::string TFrame_Dlg::Suffix() const
{
    return SuffixEdit->text().toStdString();
}

QString TFrame_Dlg::Preview() const
{
    return MonitorMemo->toPlainText();
}

void TFrame_Dlg::UpdatePreview()
{
    // The language is read at each refresh rather than taken from the constructor.
    const uint8_t lang = UiLanguage();
    const QString value = lang == LangEnglish  ? QStringLiteral(" <Data>")
                          : lang == LangFrench ? QStringLiteral(" <Donnée>")
                                               : QStringLiteral(" <Wert>");
    // The preview is the prefix bytes, then a placeholder for the sent value, then the suffix
    // bytes, in sending order; unlike the sync preview it is not cut to a length.
    MonitorMemo->setPlainText(Bytes(PrefixEdit->text()) + value + Bytes(SuffixEdit->text()));
}

// ---------------------------------------------------------------------------

bool EditSync(QWidget* parent, std::string& sequence, const QString& caption)
{
    // A fresh dialog is made for each call and destroyed when the function returns, whatever the
    // result.
    TSync_Dlg dlg(parent);
    // An empty caption keeps the language-dependent title set by the constructor.
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.SetSequence(sequence);
    // RunModal from core/ModalRun.h is called directly, so the RunModal dialog hook does not apply
    // here; on Cancel the sequence is left untouched.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    sequence = dlg.Sequence();
    return true;
}

bool EditFrame(QWidget* parent, std::string& prefix, std::string& suffix, const QString& caption)
{
    TFrame_Dlg dlg(parent);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.SetFrame(prefix, suffix);
    // Prefix and suffix are written back only together, and only on OK.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    prefix = dlg.Prefix();
    suffix = dlg.Suffix();
    return true;
}

} // namespace vk
