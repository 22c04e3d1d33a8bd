/*
 * Drives the Modbus request list from the simulation step. A control port carries clock, busy,
 * error and last-error pins, and the read and write ports get one pin per request, rebuilt from
 * the sequence. MachEsJetzt acts as a small state machine. While idle it waits for StartCondition,
 * then sets Busy and resets the indices. While Busy it collects a finished job through TakeResult,
 * starts the next request, and clears Busy after the last. Reads and writes are counted
 * separately, so the indices track pin positions in the order BuildRequestPins added them.
 */
#include "comm/IO_MODBUS_LIST.h"

#include "comm/CommTexts.h"
#include "comm/DLG_ModbusRequestList.h"
#include "core/Publics.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Filer.h"

#include <QLabel>
#include <QLoggingCategory>

#include <algorithm>
#include <cctype>

namespace vk {

Q_LOGGING_CATEGORY(lcModbusList, "velmarok.driver.modbuslist")

TMB_ControlPort::TMB_ControlPort()
{
    Name = "CONTROL";
    BuildPins();
}

void TMB_ControlPort::BuildPins()
{
    // The pin order is fixed: 0 clock, 1 busy, 2 error, 3 last-error text. SimStart,
    // StartCondition, TakeResult and MachEsJetzt reach the pins by these indices.
    FreePins();
    AddPin("Clock", "|CLK", 0, 0, false)->IsOutput = 1;
    AddPin("Busy", "BSY", 0, 0, false)->IsOutput = 0;
    AddPin("Error", "ERR", 0, 0, false)->IsOutput = 0;
    AddPin("Last Error", "$ERR", 0, 0, false)->IsOutput = 0;
}

TMB_ReadPort::TMB_ReadPort()
{
    Name = "READ request results";
    SetInputPort(true);
}

TMB_WritePort::TMB_WritePort()
{
    Name = "WRITE request values";
    SetInputPort(false);
}

TModbusList::TModbusList()
{
    Name = "Modbus Client";
    FreePorts();
    // The port order matters: ControlPort, ReadPort and WritePort read Ports[0], Ports[1] and
    // Ports[2] by index.
    Ports.push_back(std::make_unique<TMB_ControlPort>());
    Ports.push_back(std::make_unique<TMB_ReadPort>());
    Ports.push_back(std::make_unique<TMB_WritePort>());
    CopyAddressToPorts();
    BuildPinList();
}

TModbusList::~TModbusList()
{
    Abandon();
}

std::string TModbusList::BiboName()
{
    // With exactly one device, its name labels the interface; otherwise a fixed text does.
    return Lists.Devices.Count() == 1 ? Lists.Devices[0]->Name : std::string("Modbus Request List");
}

std::string TModbusList::Beschriftung()
{
    return Lists.Devices.Count() == 1 ? Lists.Devices[0]->Name : std::string("Modbus");
}

void TModbusList::BuildRequestPins()
{
    ReadPort()->FreePins();
    WritePort()->FreePins();
    NumberModbusPins(Lists.Sequence);
    // Pins follow the sequence order, so the n-th read request owns read pin n and the n-th write
    // request owns write pin n, which readIndex_ and writeIndex_ rely on. Example: read, write,
    // read gives read pins 0 and 1 and write pin 0.
    for (auto& q : Lists.Sequence.Items) {
        TIOPort* port = q->IsRead() ? ReadPort() : WritePort();
        TPin* p = port->AddPin(q->Name, q->PinId, 0, 0, false);
        p->IsOutput = q->IsRead() ? 0 : 1;
    }
    ControlPort()->BuildPins();
    BuildPinList();
}

void TModbusList::ApplyConfig()
{
    BuildRequestPins();
    BuildPinList();
    TIOInterface::ApplyConfig();
}

void TModbusList::EditRequests()
{
    if (EditModbusLists(Lists, ConfigDialog, ConfigDialog ? ConfigDialog->windowTitle().toStdString() : Name))
        BuildRequestPins();
}

const TSettingsTable& TModbusList::Settings() const
{
    static const TSettingsTable table{
        {
            {.Kind = TSettingKind::Custom,
             .Id = "Requests",
             .Build =
                 [](TIOInterface& itf, THwPropDialog& d) {
                     static int result = 0;
                     TDialogProp* row =
                         d.PropScrollbox->AddDialog(CommTranslate("Konfiguration"), result, nullptr);
                     if (auto* ed = dynamic_cast<TDialogPropEditor*>(row->Editor)) {
                         ed->Link->setText(QString::fromStdString(CommTranslate("Bearbeiten")));
                         ed->Link->adjustSize();
                     }
                     auto* list = static_cast<TModbusList*>(&itf);
                     // Showing the dialog row opens the request editor for this interface.
                     row->AfterShow = [list](TDialogProp&) { list->EditRequests(); };
                 }},
            {.Kind = TSettingKind::Flag, .Id = "AutoWrite", .Label = "AutoWrite", .Access = Field(&TModbusList::AutoWrite)},
            {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
        },
        {}};
    return table;
}

void TModbusList::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    WriteModbusLists(w, Lists);
    w.WriteBoolean(AutoWrite);
}

void TModbusList::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    ReadModbusLists(r, Lists);
    AutoWrite = r.ReadBoolean();
    BuildRequestPins();
    // The name follows the loaded lists, for example the single device's name.
    Name = BiboName();
}

void TModbusList::Abandon()
{
    // Only tells the worker to stop and drops this side's reference; it does not wait for the
    // worker.
    if (job_) {
        job_->Stop = true;
        job_.reset();
    }
    runningRead_ = -1;
}

void TModbusList::SimStart()
{
    Abandon();
    auto& control = ControlPort()->Pins;
    // Clears busy, error and the last-error text. Each read pin then shows its own name until its
    // first result.
    control[1]->SetValue(0);
    control[2]->SetValue(0);
    control[3]->Text.clear();
    TIOInterface::SimStart();
    for (auto& p : ReadPort()->Pins)
        p->Text = p->Name;
}

void TModbusList::SimStop()
{
    TIOInterface::SimStop();
    Abandon();
}

bool TModbusList::StartCondition()
{
    TPin& clock = *ControlPort()->Pins[0];
    const bool state = clock.IsHigh();
    // A falling edge starts a run: with LastState true and the clock now low, the call returns
    // true. The edge is recorded on every call, even while AutoWrite is off.
    if (state != clock.LastState) {
        clock.LastState = state;
        if (!state)
            return true;
    }
    if (!AutoWrite)
        return false;
    bool changed = false;
    // Every changed write pin updates its LastText, so one round of changes starts only one run.
    for (auto& p : WritePort()->Pins)
        if (p->Text != p->LastText) {
            p->LastText = p->Text;
            changed = true;
        }
    return changed;
}

void TModbusList::TakeResult()
{
    const std::string text = job_->ResultText;
    auto& control = ControlPort()->Pins;
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // A result containing ERROR in any letter case sets the error pin and records the request name
    // with the text. Any other result fills the read pin of the running request.
    if (upper.find("ERROR") != std::string::npos) {
        control[2]->SetBool(true);
        control[3]->Text = runningName_ + ": " + text;
        qCInfo(lcModbusList) << Name.c_str() << control[3]->Text.c_str();
    } else if (runningRead_ >= 0) {
        if (TPin* p = ReadPort()->Pin(runningRead_)) {
            p->Text = text;
            // The number comes from the text before the first ';', so "12;ok" gives 12. Without a
            // ';' the whole text is used.
            p->SetValue(TextToNumber(text.substr(0, text.find(';'))));
        }
        // A successful write sets no pins and leaves the last-error text as it was.
        control[3]->Text = "OK";
    }
    job_.reset();
    runningRead_ = -1;
}

void TModbusList::MachEsJetzt()
{
    if (!Running)
        return;
    // A finished job is taken first, so the next request can start in the same step.
    if (job_ && job_->Done.load())
        TakeResult();
    TPin& busy = *ControlPort()->Pins[1];
    if (busy.GetValue() != 0) {
        // One request runs at a time; while its worker runs, the step waits.
        if (job_)
            return;
        if (next_ < Lists.Sequence.Count()) {
            TModbusRequest& q = *Lists.Sequence[next_++];
            runningName_ = q.Name;
            if (q.IsRead()) {
                runningRead_ = readIndex_++;
            } else {
                runningRead_ = -1;
                if (TPin* p = WritePort()->Pin(writeIndex_++)) {
                    q.CurrentWriteValue = p->Text;
                    p->LastText = p->Text;
                }
            }
            job_ = StartModbusThread(q, {});
            // The write value is held only for the start call, then cleared from the list's
            // request.
            q.CurrentWriteValue.clear();
        } else {
            // Once the last request has finished and its result is taken, Busy drops and the start
            // condition is watched again.
            busy.SetValue(0);
        }
    } else if (StartCondition()) {
        // A start resets the indices and the error pin; the first request starts on the next step.
        busy.SetValue(1);
        next_ = 0;
        readIndex_ = 0;
        writeIndex_ = 0;
        ControlPort()->Pins[2]->SetValue(0);
    }
}

} // namespace vk
