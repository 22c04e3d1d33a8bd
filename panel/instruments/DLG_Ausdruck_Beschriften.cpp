/*
 * Builds a fixed-size dialog for a printout's headline and comment lines. The constructor lays out
 * the widgets with German captions. TranslateCaptions then replaces them for languages 1 and 2.
 * The accessors convert between std::string values and the line and text editors. Only the finish
 * button closes the dialog with result 1, which callers treat as confirmation.
 */
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"

#include "core/ui/DialogHooks.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vk {

TprTextDlg::TprTextDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Beschriftung für Ausdruck"));
    setFixedSize(369, 312);
    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 353, 256);
    Label1 = new QLabel(QString::fromUtf8("Überschrift"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 16, 300, 16);
    HeadlineEdit = new QLineEdit(this);
    HeadlineEdit->setObjectName("HeadlineEdit");
    // Longer headlines, including text passed to SetHeadline, are cut to 40 characters by the
    // editor.
    HeadlineEdit->setMaxLength(40);
    HeadlineEdit->setGeometry(16, 34, 337, 22);
    Label2 = new QLabel("Kommentar", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 64, 300, 16);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(16, 82, 337, 161);
    OKBtn = new QPushButton("Beschriftung fertigstellen", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    OKBtn->setGeometry(100, 274, 180, 28);
    // Result 1 is what TextBtnClick and RunPrintPreview test for. Any other way of closing does
    // not count as confirmation.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    TranslateCaptions();
    HeadlineEdit->setFocus();
}

void TprTextDlg::TranslateCaptions()
{
    // Language 1 gets English captions and 2 French. Any other value keeps the German ones set in
    // the constructor.
    switch (DlgLanguage()) {
    case 1:
        setWindowTitle("Inscription for printout");
        Label1->setText("Headline");
        Label2->setText("Comment");
        OKBtn->setText("&Finished");
        break;
    case 2:
        setWindowTitle("Inscription pour sortie imprimante");
        Label1->setText(QString::fromUtf8("En-tête"));
        Label2->setText("Commentaire");
        OKBtn->setText("&Terminer");
        break;
    default:
        break;
    }
}

void TprTextDlg::SetHeadline(const std::string& s)
{
    HeadlineEdit->setText(QString::fromStdString(s));
}

std::string TprTextDlg::Headline() const
{
    return HeadlineEdit->text().toStdString();
}

void TprTextDlg::SetComments(const std::vector<std::string>& lines)
{
    QStringList l;
    for (const auto& s : lines)
        l << QString::fromStdString(s);
    // Each entry becomes one line of the memo, joined with newlines.
    Memo1->setPlainText(l.join('\n'));
}

std::vector<std::string> TprTextDlg::Comments() const
{
    std::vector<std::string> out;
    const QString t = Memo1->toPlainText();
    // An empty memo yields no lines rather than one empty line. Otherwise empty lines are kept;
    // for example, "a\n\nb" gives three entries.
    if (t.isEmpty())
        return out;
    for (const QString& l : t.split('\n'))
        out.push_back(l.toStdString());
    return out;
}

} // namespace vk
