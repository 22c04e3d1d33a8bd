// The main window's configuration commands, reached from the front-panel
// window's HW (F6) and Internal buttons: the hardware connections of every
// hardware component as an editable settings text, and the tree of all
// components and their elements.
#include "app/Main.h"

#include "app/HardwareSettings.h"
#include "app/RunDriver.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk {

namespace {

// During a run the components stop around a dialog and no step runs while
// it is open (its event loop still delivers the run's ticks); afterwards they
// start again and the run goes on.
class TPauseRun {
public:
    TPauseRun(TPlatine& root, TRunDriver* run) : root_(root), run_(run), running_(Program().Running)
    {
        if (running_) {
            root_.SimStopAll();
            Program().Running = false;
        }
    }
    ~TPauseRun()
    {
        if (!running_)
            return;
        Program().Running = true;
        root_.SimStartAll();
        // The 1 ms tick stays off once it found no run; the fast loop, if
        // one is under the dialog, simply goes on.
        if (run_ && !Program().FastMode)
            run_->SlowTimer().SetEnabled(true);
    }

private:
    TPlatine& root_;
    TRunDriver* run_;
    bool running_;
};

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TObjectTreeNode>& nodes,
              std::vector<TBauteil*>& objects)
{
    for (const TObjectTreeNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.Text));
        objects.push_back(n.IsElement ? nullptr : n.Object);
        item->setData(0, Qt::UserRole, qulonglong(objects.size() - 1));
        AddNodes(item, tree, n.Children, objects);
    }
}

} // namespace

bool TForm1::HardwareConnections()
{
    if (!root_)
        return false;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return false;
    const std::string file = tmp.filePath("TEMP.INI").toStdString();
    try {
        TIniFile ini(file);
        WriteHardwareSettings(*root_, ini);
        ini.UpdateFile();
    } catch (const std::exception&) {
        return false; // the private temporary folder cannot be written: nothing to edit
    }
    QFile f(QString::fromStdString(file));
    QString text;
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    f.close();

    TPauseRun pause(*root_, run_.get());
    QDialog dlg(this);
    dlg.setObjectName("Hardware_Dlg");
    dlg.setWindowTitle(QString::fromStdString(Translate("Konfiguration") + ": " + Translate("Hardware")));
    auto* lay = new QVBoxLayout(&dlg);
    auto* edit = new QPlainTextEdit(text, &dlg);
    edit->setObjectName("IniText");
    edit->setMinimumSize(480, 360);
    lay->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(box);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(edit->toPlainText().toUtf8());
    f.close();
    TIniFile ini(file);
    ReadHardwareSettings(*root_, ini);
    return true;
}

void TForm1::ConfigurationTree()
{
    if (!root_)
        return;
    std::vector<TObjectTreeNode> nodes;
    root_->FillObjectTree(nodes);
    TPauseRun pause(*root_, run_.get());
    QDialog dlg(this);
    dlg.setObjectName("Objektliste");
    dlg.setWindowTitle(QString::fromStdString(Translate("Konfiguration") + ": " + Translate("Anwendung")));
    auto* lay = new QVBoxLayout(&dlg);
    auto* tree = new QTreeWidget(&dlg);
    tree->setObjectName("TreeView1");
    tree->setHeaderHidden(true);
    tree->setMinimumSize(320, 400);
    std::vector<TBauteil*> objects;
    AddNodes(nullptr, tree, nodes, objects);
    tree->expandAll();
    // A double click opens the component's property dialog (not a macro's).
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dlg, [&objects](QTreeWidgetItem* item, int) {
        const size_t i = size_t(item->data(0, Qt::UserRole).toULongLong());
        if (i < objects.size())
            if (auto* c = dynamic_cast<TIOBauteil*>(objects[i]); c && c->HasDialog && c->ClassName() != "TMakro")
                c->EditProperties();
    });
    lay->addWidget(tree);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(box);
    dlg.exec();
}

} // namespace vk
