/*
 * Builds the settings rows shared by the network forms, plus the pacing check they use. The Select
 * row adds a link. A click on the link or its panel runs SelectModuleInto, which reads the current
 * address and port, preferring the page's unaccepted edits over the stored settings. It then lets
 * SelectModule change them and writes the result back into the edits. DorvanRequestDue only
 * supplies the current tick to ModuleRequestDue.
 */
#include "comm/DorvanNetRows.h"

#include "comm/Dlg_SelectDorvan.h"
#include "comm/NetConfig.h"
#include "comm/io_SORVEK_Multi.h"
#include "core/Translation.h"
#include "core/ui/Props.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QLineEdit>

namespace vk {

namespace {

// The port text as a UDP port; false when it is no number of 0..65535.
bool PortOfText(const std::string& text, int& port)
{
    // Only spaces are trimmed, so an empty or all-space text is no port.
    const size_t a = text.find_first_not_of(' ');
    const size_t b = text.find_last_not_of(' ');
    if (a == std::string::npos)
        return false;
    long v = 0;
    // Only digits count, and the value is checked after each digit so it cannot grow past 65535.
    // For example, " 8080 " gives 8080, while "65536" fails at its last digit.
    for (size_t i = a; i <= b; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > 65535)
            return false;
    }
    port = int(v);
    return true;
}

void SelectModuleInto(TIOInterface& itf, const TSettingAccess& address, const TSettingAccess& port,
                      int typeFilter)
{
    auto* host = qobject_cast<QLineEdit*>(itf.SettingsEditor("Address"));
    auto* portEdit = qobject_cast<QLineEdit*>(itf.SettingsEditor("Port"));
    // Without an address edit on the page, the stored setting is used.
    std::string a = host ? host->text().toStdString() : address.GetText(itf);
    int p = int(port.GetNumber(itf));
    // PortOfText assigns only on success, so a port text that is not a number leaves p at the
    // stored port.
    if (portEdit)
        PortOfText(portEdit->text().toStdString(), p);
    SelectModule(typeFilter, a, p);
    if (host)
        host->setText(QString::fromStdString(a));
    // The port is written back even when SelectModule changed nothing, which replaces a bad port
    // text with the stored port.
    if (portEdit)
        portEdit->setText(QString::number(p));
}

} // namespace

std::vector<TSettingRow> DorvanUdpRows(TSettingAccess address, TSettingAccess port, int typeFilter)
{
    return {
        {.Kind = TSettingKind::Caption, .Id = "UDP", .Label = "UDP"},
        {.Kind = TSettingKind::Text, .Id = "Address", .Label = "IP / Host", .Access = address, .Width = 220},
        // A port text that is no port gives the family's port.
        {.Kind = TSettingKind::Integer,
         .Id = "Port",
         .Label = "Port",
         .Access = port,
         .Min = 0,
         .Max = 65535,
         .Default = kDorvanPort,
         .Bad = TBadValue::Default,
         .Width = 220},
        {.Kind = TSettingKind::Custom,
         .Id = "Select",
         .Build =
             [address, port, typeFilter](TIOInterface& itf, THwPropDialog& d) {
                 // The row shows a link; the form itself runs inside the selection.
                 static int result = 0;
                 // Every Select row on every page shares this one static result and the one
                 // program-wide selection form.
                 TDialogProp* row = d.PropScrollbox->AddDialog(d.windowTitle().toStdString(), result,
                                                               SelectDorvanDlg());
                 // Without the expected editor type, the row stays as AddDialog built it, with no
                 // link text and no click action.
                 auto* ed = dynamic_cast<TDialogPropEditor*>(row->Editor);
                 if (!ed)
                     return;
                 ed->Link->setText(QString::fromUtf8(ByLanguage("Auswählen", "Select", "Select")));
                 ed->Link->adjustSize();
                 // The actions keep a raw pointer to the interface, so the interface has to
                 // outlive the row's editor.
                 TIOInterface* i = &itf;
                 auto select = [i, address, port, typeFilter] { SelectModuleInto(*i, address, port, typeFilter); };
                 // The link and a click on the row's panel run the same selection.
                 ed->OnChangeClick = select;
                 ed->PropPanel->OnClick = select;
             }},
    };
}

TSettingRow DorvanProhibitWriteRow(TSettingAccess prohibit)
{
    // The labels are German first, then English twice, one per language index.
    return {.Kind = TSettingKind::Flag,
            .Id = "ProhibitWrite",
            .Label = {"Schreibzugriff verbieten", "Prohibit Write Access", "Prohibit Write Access"},
            .Access = std::move(prohibit),
            .Default = 1};
}

bool DorvanRequestDue(uint32_t& last, int64_t delayMs)
{
    return ModuleRequestDue(last, GetClock().TickCountMs(), delayMs);
}

} // namespace vk
