/*
 * Provides the Qt dialog of the user library component: it picks a shared library file, lists the
 * entry points the library exports and runs the library's own configure function. Picking a file
 * records the user's agreement and then calls ListExports. ListExports frees any loaded library,
 * loads the file only if it is agreed, and fills the label, the function list and the state of the
 * configure button. After configuring, the list is rebuilt, which reloads the library. OK closes
 * the dialog with 1, Cancel with 2, and FormClose frees the library.
 */
#include "components/DLG_DLL.h"
#include "core/ui/DialogHooks.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace vk {

namespace {

using CountFn = uint8_t (*)();
using ConfigureFn = void (*)(TExt80*);
using CConfigureFn = void (*)(double*);

// The help topic opened by F1.
constexpr int kHelpContext = 18515;

// The entry points the list names without a value, in list order.
constexpr TUserLibExport kListed[] = {
    ulNumInputsEx, ulNumOutputsEx, ulCNumInputsEx, ulCNumOutputsEx, ulInputName, ulGetInputName,
    ulOutputName, ulGetOutputName, ulSimStart, ulSimStop, ulCSimStart, ulCSimStop, ulCalculate,
    ulCCalculate, ulCalculateEx, ulCCalculateEx, ulConfigure, ulCConfigure};

// German, English, and French where it differs; French may be empty.
std::string text3(const char* german, const char* english, const char* french)
{
    switch (DlgLanguage()) {
    case 0: return german;
    case 2: return french;
    default: return english;
    }
}

} // namespace

// The configure button starts disabled and the list read-only and disabled. ListExports enables
// the button once it finds a configure entry.
TDLLDlg::TDLLDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("DLLDlg");
    setFixedSize(369, 246);
    setWindowTitle(QString::fromUtf8(DlgText("DLL-Import", "DLL import", "Import DLL")));
    GroupBox2 = new QGroupBox(QString::fromUtf8(DlgText("DLL-Datei", "DLL file", "Fichier DLL")), this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(16, 8, 329, 41);
    Label1 = new QLabel(GroupBox2);
    Label1->setObjectName("Label1");
    Label1->setGeometry(13, 19, 310, 16);
    Button1 = new QPushButton(QString::fromUtf8(DlgText("&DLL importieren...", "&Import DLL...", "&Importer DLL...")), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(16, 64, 121, 25);
    DlgBtn = new QPushButton(QString::fromUtf8(DlgText("&Einstellungen...", "&Configure...", "&Configurer...")), this);
    DlgBtn->setObjectName("DlgBtn");
    DlgBtn->setGeometry(16, 96, 121, 25);
    DlgBtn->setEnabled(false);
    GroupBox1 = new QGroupBox(
        QString::fromUtf8(DlgText("Importierte Funktionen", "Imported functions", "Fonctions importées")), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(152, 56, 193, 145);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 16, 176, 121);
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    OKBtn = new QPushButton("&OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(153, 208, 92, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromUtf8(DlgText("&Abbrechen", "&Cancel", "&Annuler")), this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(249, 208, 92, 25);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(DlgBtn, &QPushButton::clicked, this, [this] { DlgBtnClick(); });
}

TDLLDlg::~TDLLDlg() = default;

void TDLLDlg::FormClose()
{
    library_.Free();
}

// F1 opens the help topic. Every other key keeps the dialog's normal handling.
void TDLLDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        DlgShowHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(e);
}

// The file dialog starts in the folder of the current library. A cancelled dialog returns an empty
// name and leaves everything unchanged.
void TDLLDlg::Button1Click()
{
    const QString start = QString::fromStdString(ExtractFilePath(UserLibraryFile(Path)));
    const QString file = QFileDialog::getOpenFileName(
        this, windowTitle(), start,
        QString::fromUtf8(DlgText("Bibliotheken (*.so)", "Shared libraries (*.so)", "Bibliothèques (*.so)")));
    if (!file.isEmpty())
        PickFile(file.toStdString());
}

void TDLLDlg::PickFile(const std::string& file)
{
    Path = file;
    // Choosing the file is the user's agreement to load it.
    AgreeToUserLibrary(UserLibraryFile(file));
    ListExports();
}

// Each configure entry runs only when the library exports it and its user value array is set.
// ConfiguredC marks that the double array was configured.
void TDLLDlg::DlgBtnClick()
{
    if (auto f = library_.As<ConfigureFn>(ulConfigure); f && ExtUser)
        f(ExtUser);
    if (auto f = library_.As<CConfigureFn>(ulCConfigure); f && DblUser) {
        f(DblUser);
        ConfiguredC = true;
    }
    ListExports();
}

void TDLLDlg::ListExports()
{
    Memo1->clear();
    // Any previous library is freed first, so nothing stays loaded from an earlier pick or a file
    // that is no longer agreed.
    library_.Free();
    Allowed = UserLibraryAgreed(UserLibraryFile(Path));
    if (Allowed)
        library_.Load(Path);
    Label1->setText(Path.empty()
                        ? QString::fromStdString(text3("Keine DLL-Datei geladen.", "No DLL file loaded.", ""))
                        : QString::fromStdString(Path));
    QStringList lines;
    // Calls into the library to show the count it returns.
    if (auto f = library_.As<CountFn>(ulNumInputs))
        lines << QString("NumInputs = %1").arg(int(f()));
    if (auto f = library_.As<CountFn>(ulNumOutputs))
        lines << QString("NumOutputs = %1").arg(int(f()));
    for (TUserLibExport e : kListed)
        if (library_.Entry(e))
            lines << QString::fromLatin1(UserLibExportName(e));
    DlgBtn->setEnabled(library_.Entry(ulConfigure) || library_.Entry(ulCConfigure));
    // With nothing found, a note is shown instead, except where the text for the current language
    // is empty.
    if (lines.isEmpty()) {
        const std::string none = text3("Keine Funktionen importiert.", "No functions imported.", "");
        if (!none.empty())
            lines << QString::fromStdString(none);
    }
    Memo1->setPlainText(lines.join('\n'));
    // Moves the cursor so the list is scrolled to its first line.
    Memo1->moveCursor(QTextCursor::Start);
}

} // namespace vk
