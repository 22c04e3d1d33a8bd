/*
 * A dialog that collects the output folder and the executable's name for compiling a project, and
 * shows progress lines. The Compile and the Compile + Run buttons call OnCompile with false or
 * true. The owner does the work and reports back through AddStatus and AppendStatus, and can read
 * the lines back with Status. The folder chooser is a replaceable callback, by default the Qt
 * folder dialog. The status list is emptied each time the dialog is shown.
 */
#include "app/Dlg_Compiler.h"

#include "core/Translation.h"
#include "core/ui/DialogHooks.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace vk {

TCompiler::TCompiler(QWidget* parent) : QDialog(parent)
{
    setObjectName("Compiler");
    setWindowTitle("Compiler");
    // The context help button leads to event(), which opens the help topic.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    lay->addWidget(Label1);
    Label2 = new QLabel(this);
    Label2->setWordWrap(true);
    lay->addWidget(Label2);
    auto* pathRow = new QHBoxLayout;
    CompilePath = new QLineEdit(this);
    CompilePath->setObjectName("CompilePath");
    CompilePath->setMinimumWidth(380);
    BrowseBtn = new QPushButton("...", this);
    BrowseBtn->setObjectName("BrowseBtn");
    pathRow->addWidget(CompilePath, 1);
    pathRow->addWidget(BrowseBtn);
    lay->addLayout(pathRow);
    Label3 = new QLabel(this);
    lay->addWidget(Label3);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName("FileEdit");
    lay->addWidget(FileEdit);
    StatusLines = new QListWidget(this);
    StatusLines->setObjectName("StatusLines");
    StatusLines->setMinimumHeight(160);
    lay->addWidget(StatusLines, 1);
    auto* buttons = new QHBoxLayout;
    CompileBtn = new QPushButton(this);
    CompileBtn->setObjectName("CompileBtn");
    StartBtn = new QPushButton(this);
    StartBtn->setObjectName("StartBtn");
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(CompileBtn);
    buttons->addWidget(StartBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    // With auto-default turned off, pressing Enter in a line edit does not click one of these
    // buttons.
    for (QPushButton* b : {CompileBtn, StartBtn, CancelBtn, BrowseBtn})
        b->setAutoDefault(false);
    connect(CompileBtn, &QPushButton::clicked, this, [this] {
        // Without OnCompile set, the compile buttons do nothing.
        if (OnCompile)
            OnCompile(false);
    });
    connect(StartBtn, &QPushButton::clicked, this, [this] {
        if (OnCompile)
            OnCompile(true);
    });
    // Closes with result code 2, which is neither Accepted (1) nor Rejected (0).
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseClick(); });
    // QFileDialog returns an empty string when cancelled, and BrowseClick then leaves the path as
    // it was.
    ChooseFolder = [this](const std::string& start) {
        return QFileDialog::getExistingDirectory(this, QString(), QString::fromStdString(start)).toStdString();
    };
    TranslateCaptions();
}

void TCompiler::TranslateCaptions()
{
    auto t = [](const char* de, const char* en, const char* fr) { return QString::fromStdString(ByLanguage(de, en, fr)); };
    Label1->setText(t("Der Compiler macht aus Ihrem Projekt ein eigenständiges Programm, das auch ohne Velmarok "
                      "lauffähig ist...",
                      "The compiler creates an executable file from your project, that can be run without having "
                      "Velmarok installed.",
                      "Le compilateur créé un fichier exécutable à partir de votre projet, lequel pourra être lancé "
                      "sans avoir besoin de disposer de Velmarok."));
    Label2->setText(t("Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt.",
                      "The project is compiled to this directory. The directory will be created, if necessary.",
                      "Le projet est compilé dans ce répertoire. Le répertoire sera créé, si nécessaire."));
    Label3->setText(t("Name der ausführbaren Datei: (ohne Endung)", "Name of executable file. (without extension)",
                      "Nom du fichier exécutable. (sans extension)"));
    CancelBtn->setText(t("&Schliessen", "&Close", "&Fermer"));
    CompileBtn->setText(t("&Compilieren", "C&ompile", "C&ompiler"));
    StartBtn->setText(t("Compilieren + &Starten", "Compile + &Run", "Compiler + &Exécuter"));
}

void TCompiler::BrowseClick()
{
    const std::string chosen = ChooseFolder ? ChooseFolder(CompilePath->text().toStdString()) : std::string();
    if (chosen.empty())
        return;
    std::string path = chosen;
    // chosen is not empty here, so back() is valid; a trailing slash is added when missing.
    if (path.back() != '/')
        path += '/';
    path += FolderSuffix + "/";
    // The whole path is lowercased, the chosen part included. For example "/x/Out" with
    // FolderSuffix "Proj" gives "/x/out/proj/".
    CompilePath->setText(QString::fromStdString(path).toLower());
}

void TCompiler::AddStatus(const std::string& line)
{
    StatusLines->addItem(QString::fromStdString(line));
    // Scrolls so the newest line stays in view.
    StatusLines->scrollToBottom();
}

void TCompiler::AppendStatus(const std::string& text)
{
    // With no line yet there is nothing to extend, so a new line is started.
    if (StatusLines->count() == 0) {
        AddStatus(text);
        return;
    }
    QListWidgetItem* last = StatusLines->item(StatusLines->count() - 1);
    // Adds the text to the end of the last line, for output that continues the same line.
    last->setText(last->text() + QString::fromStdString(text));
}

std::vector<std::string> TCompiler::Status() const
{
    std::vector<std::string> out;
    for (int i = 0; i < StatusLines->count(); ++i)
        out.push_back(StatusLines->item(i)->text().toStdString());
    return out;
}

void TCompiler::showEvent(QShowEvent* e)
{
    // Each opening of the dialog starts with an empty status list.
    StatusLines->clear();
    QDialog::showEvent(e);
}

bool TCompiler::event(QEvent* e)
{
    // What's This help is replaced by the compiler's help topic.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        DlgShowHelp(45000);
        return true;
    }
    return QDialog::event(e);
}

} // namespace vk
