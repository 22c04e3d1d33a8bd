// The main window's configuration commands, reached from the front-panel
// window's HW (F6) and Internal buttons: the hardware connections of every
// hardware component as an editable settings text, and the tree of all
// components and their elements.
#include "app/Main.h"

#include "app/HardwareSettings.h"
#include "app/Hardware_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "app/RunDriver.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/FP_Element.h"
#include "platform/IniFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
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

// What a node of the tree opens: a component or its panel element.
struct TTreeTarget {
    TBauteil* Object;
    bool IsElement;
};

TFP_Element* elementOf(const TTreeTarget& t)
{
    auto* c = dynamic_cast<TIOBauteil*>(t.Object);
    return t.IsElement && c ? c->FrontElement : nullptr;
}

// Nodes that can be adjusted during a run stand out (bold, green) while no
// run is on.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TObjectTreeNode>& nodes,
              std::vector<TTreeTarget>& objects, bool running)
{
    for (const TObjectTreeNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.Text));
        objects.push_back({n.Object, n.IsElement});
        item->setData(0, Qt::UserRole, qulonglong(objects.size() - 1));
        bool adjustable = false;
        if (TFP_Element* e = elementOf(objects.back()))
            adjustable = e->RuntimeAdjustable;
        else if (auto* c = dynamic_cast<TIOBauteil*>(n.Object); c && !n.IsElement)
            adjustable = c->RuntimeAdjustable;
        if (adjustable && !running) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            item->setForeground(0, QColor(0x00, 0x80, 0x00));
        }
        AddNodes(item, tree, n.Children, objects, running);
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
    TPauseRun pause(*root_, run_.get());
    THardware_Dlg dlg(this);
    dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, !Program().RunOnly);
    dlg.LoadConnections(file);
    if (DlgRunModal(dlg) != 1 || !dlg.SaveConnections(file))
        return false;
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
    const bool running = Program().Running;
    TPauseRun pause(*root_, run_.get());
    QDialog dlg(this);
    dlg.setObjectName("Objektliste");
    dlg.setWindowTitle(QString::fromStdString(ByLanguage("Konfiguration", "Configuration", "Configuration")));
    auto* lay = new QVBoxLayout(&dlg);
    auto* tree = new QTreeWidget(&dlg);
    tree->setObjectName("TreeView1");
    tree->setHeaderHidden(true);
    tree->setMinimumSize(320, 400);
    tree->setIndentation(19);
    std::vector<TTreeTarget> objects;
    AddNodes(nullptr, tree, nodes, objects, running);
    tree->expandAll();
    // A double click opens the property dialog of the component or of its
    // element; a macro's node opens nothing.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dlg, [&objects](QTreeWidgetItem* item, int) {
        const size_t i = size_t(item->data(0, Qt::UserRole).toULongLong());
        if (i >= objects.size())
            return;
        if (TFP_Element* e = elementOf(objects[i]))
            e->EditProperties();
        else if (auto* c = dynamic_cast<TIOBauteil*>(objects[i].Object);
                 c && !objects[i].IsElement && c->HasDialog && c->ClassName() != "TMakro")
            c->EditProperties();
    });
    lay->addWidget(tree);
    auto* close = new QPushButton(QString::fromStdString(ByLanguage("&Schliessen", "&Close", "&Fermer")), &dlg);
    close->setObjectName("CloseBtn");
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    lay->addWidget(close, 0, Qt::AlignHCenter);
    dlg.exec();
}

} // namespace vk
