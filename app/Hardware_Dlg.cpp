#include "app/Hardware_Dlg.h"

#include "core/Translation.h"
#include "platform/IniFile.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk {

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("Hardware_Dlg");
    auto* lay = new QVBoxLayout(this);
    Grid = new QTableWidget(0, 3, this);
    Grid->setObjectName("Grid");
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setMinimumSize(520, 360);
    lay->addWidget(Grid);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
    TranslateCaptions();
}

void THardware_Dlg::TranslateCaptions()
{
    setWindowTitle(QString::fromStdString(ByLanguage("Hardware-Verbindungen", "Hardware connections",
                                                     "Connexions matérielles")));
    Grid->setHorizontalHeaderLabels({QString::fromStdString(ByLanguage("Bauteil", "Component", "Composant")),
                                     QString::fromStdString(ByLanguage("Einstellung", "Setting", "Réglage")),
                                     QString::fromStdString(ByLanguage("Wert", "Value", "Valeur"))});
}

void THardware_Dlg::LoadConnections(const std::string& file)
{
    Grid->setRowCount(0);
    TIniFile ini(file);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            const int row = Grid->rowCount();
            Grid->insertRow(row);
            auto fixed = [](const std::string& text) {
                auto* item = new QTableWidgetItem(QString::fromStdString(text));
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                return item;
            };
            Grid->setItem(row, 0, fixed(section));
            Grid->setItem(row, 1, fixed(key));
            Grid->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(ini.ReadString(section, key, ""))));
        }
    }
    Grid->resizeColumnsToContents();
}

bool THardware_Dlg::SaveConnections(const std::string& file)
{
    TIniFile ini(file);
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const std::string section = Grid->item(row, 0)->text().toStdString();
        const std::string key = Grid->item(row, 1)->text().toStdString();
        // A value cannot break its line in the file.
        std::string value = Grid->item(row, 2) ? Grid->item(row, 2)->text().toStdString() : std::string();
        value = value.substr(0, value.find_first_of("\r\n"));
        if (ini.ValueExists(section, key))
            ini.WriteString(section, key, value);
    }
    try {
        ini.UpdateFile();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace vk
