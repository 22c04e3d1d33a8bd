/*
 * Runs a DURIX18 module over a serial port or UDP, chosen at SimStart through TDurix18Link, which
 * sends queued frames and calls Answered when one completes. A run first queues the read of the
 * modes. After that, each due step queues a request built from the write ports and steps the link,
 * and later steps only step the link until it is idle. Answered fills the read ports from a
 * complete answer, or starts the failure pause, which lengthens the request delay.
 */
#include "comm/IO_SORVEK_DURIX18.h"

#include "comm/CommTexts.h"
#include "comm/Dlg_DURIX18_Config.h"
#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_Multi.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcDurix18, "velmarok.driver.durix18")

void TDURIX18Port::InitPort(char code)
{
    FreePins();
    const bool write = code >= 'B' && code <= 'D';
    // Codes 'E'..'G' map to B..D; any code outside 'B'..'G' gives the read port of B.
    const char letter = write ? code : (code >= 'E' && code <= 'G' ? char(code - 3) : 'B');
    Name = std::string(write ? "WRITE " : "READ ") + letter;
    // Port D numbers its pins 2..7, and only port D's pins have no selectable direction.
    const int first = letter == 'D' ? 2 : 0;
    for (int j = 0; j < 6; ++j) {
        const std::string n = std::to_string(first + j);
        TPin* p = AddPin(Name + n, std::string(1, letter) + n, 0, 5, false);
        p->DirectionSelectable = letter == 'D' ? 0 : 1;
    }
    SetInputPort(!write);
}

TSORVEK_DURIX18::TSORVEK_DURIX18() : client_(std::make_unique<TUdpClient>())
{
    Name = "DURIX18";
    client_->ReceiveTimeout = 3000;
    // Ports[0..2] are the read ports and Ports[3..5] the write ports of B, C and D; BuildRequest
    // and Answered index them in this order.
    for (char c : std::string("EFGBCD")) {
        auto p = std::make_unique<TDURIX18Port>();
        p->InitPort(c);
        Ports.push_back(std::move(p));
    }
    CopyAddressToPorts();
    BuildPinList();
    link_.Table = &table_;
    link_.OnDone = [this](const TDurix18Frame& q, const TDurix18Frame& a, bool complete) { Answered(q, a, complete); };
}

TSORVEK_DURIX18::~TSORVEK_DURIX18() = default;

void TSORVEK_DURIX18::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*GetComm());
}

void TSORVEK_DURIX18::SimStart()
{
    link_.Clear();
    if (Serial) {
        TSerialInterface::SimStart();
        link_.Port = GetComm();
        link_.Client = nullptr;
    } else {
        TIOInterface::SimStart();
        client_->Host = Address;
        client_->Port = uint16_t(UdpPort);
        uint32_t addr = 0;
        client_->Resolve(addr); // a host name is looked up from now on, off this thread
        link_.Port = nullptr;
        link_.Client = client_.get();
    }
    awaiting_ = false;
    // lastRequest_ and the pause are reset, so a new run does not carry over the last run's
    // failure pause.
    lastRequest_ = 0;
    extraPause_ = 0;
    // The trigger rule needs the modes: they are asked for first.
    QueueRead(link_, 'E');
}

void TSORVEK_DURIX18::SimStop()
{
    link_.Clear();
    if (Serial)
        TSerialInterface::SimStop();
    else
        TIOInterface::SimStop();
}

TDurix18Frame TSORVEK_DURIX18::BuildRequest()
{
    TDurix18Frame f = TDURIX18::Request(ProhibitWrite ? 'T' : 'S', 0);
    int n = 1;
    for (int k = 3; k < 6; ++k) {
        TIOPort& p = *Ports[size_t(k)];
        for (int j = 0; j < 6 && j < p.PinCount(); ++j, ++n) {
            TPin& pin = *p.Pins[size_t(j)];
            // Channel n (1..18) goes in byte n + 1, with B in n 1..6, C in 7..12 and D in 13..18.
            // For example, C's second pin is n = 8, in byte 9. Values outside 0..255 are clamped.
            f[size_t(n + 1)] = uint8_t(std::clamp<int64_t>(pin.GetRounded(), 0, 255));
            // Only the first timed channel with a changed pin is named. Later pins' changed flags
            // are not taken, so they stay for a following request.
            if (f[1] == 0 && TDURIX18::TimedMode(table_.Modes[n - 1]) && pin.TakeChanged())
                f[1] = uint8_t(n);
        }
    }
    return f;
}

void TSORVEK_DURIX18::Answered(const TDurix18Frame& q, const TDurix18Frame& a, bool complete)
{
    const char letter = char(q[0]);
    if (letter != 'T' && letter != 'S')
        return; // the modes at the start
    awaiting_ = false;
    if (!complete) {
        // The warning is logged only when the pause starts, not on each later failure, and the
        // pause is counted from now.
        if (extraPause_ == 0)
            qCWarning(lcDurix18) << Name.c_str() << "no answer, pausing" << kFailurePauseMs << "ms";
        extraPause_ = kFailurePauseMs;
        lastRequest_ = GetClock().TickCountMs();
        return;
    }
    extraPause_ = 0;
    for (int k = 0; k < 3; ++k) {
        TIOPort& p = *Ports[size_t(k)];
        for (int j = 0; j < 6 && j < p.PinCount(); ++j)
            p.Pins[size_t(j)]->SetValue(Extended(a[size_t(2 + 6 * k + j)]));
    }
}

void TSORVEK_DURIX18::MachEsJetzt()
{
    if (!Running || PortWaiting())
        return;
    // While a frame is queued or out, the step only advances the link, so no new request is built.
    if (link_.Busy()) {
        link_.Step();
        return;
    }
    if (!ModuleRequestDue(lastRequest_, GetClock().TickCountMs(), int64_t(RequestDelay) + extraPause_))
        return;
    link_.Queue(BuildRequest());
    awaiting_ = true;
    link_.Step();
}

const TSettingsTable& TSORVEK_DURIX18::Settings() const
{
    static const TSettingsTable table = TSettingsTable{
        {BaseAddressIniRow(),
         {.Kind = TSettingKind::Text, .Id = "Address", .Access = Field(&TSORVEK_DURIX18::Address), .OnPage = false},
         {.Kind = TSettingKind::Integer, .Id = "Port", .Access = Field(&TSORVEK_DURIX18::UdpPort), .Min = 0,
          .Max = 65535, .Default = kDorvanPort, .OnPage = false},
         SerialComRow(),
         {.Kind = TSettingKind::Flag, .Id = "Serial", .Access = Field(&TSORVEK_DURIX18::Serial), .OnPage = false},
         {.Kind = TSettingKind::Custom,
          .Id = "Config",
          .Build =
              [](TIOInterface& itf, THwPropDialog& d) {
                  auto& x = static_cast<TSORVEK_DURIX18&>(itf);
                  auto* form = new TDurix18ConfigDlg(&d);
                  TDialogProp* row = d.PropScrollbox->AddDialog(CommTranslate("Konfiguration"), x.DialogResult, form);
                  // The dialog starts from the page's COM selection when that editor exists, so an
                  // unsaved choice is kept.
                  row->BeforeShow = [form, &x](TDialogProp&) {
                      auto* com = qobject_cast<QComboBox*>(x.SettingsEditor("COM"));
                      form->Model.Address = x.Address;
                      form->Model.PortText = std::to_string(x.UdpPort);
                      form->Model.ComNumber = com ? com->currentIndex() : x.ComNumber();
                      form->Model.Serial = x.Serial;
                      form->Connect();
                  };
                  row->AfterShow = [form, &x](TDialogProp&) {
                      form->Disconnect();
                      // Only a result of 1 applies the dialog; a port text that PortNumber rejects
                      // leaves UdpPort as it was.
                      if (x.DialogResult != 1)
                          return;
                      x.Address = form->Model.Address;
                      int port = x.UdpPort;
                      if (form->Model.PortNumber(port))
                          x.UdpPort = port;
                      x.Serial = form->Model.Serial;
                      if (auto* com = qobject_cast<QComboBox*>(x.SettingsEditor("COM")))
                          com->setCurrentIndex(form->Model.ComNumber);
                  };
              }},
         {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
         ModuleRequestDelayRow(Field(&TSORVEK_DURIX18::RequestDelay), 250),
         DorvanProhibitWriteRow(Field(&TSORVEK_DURIX18::ProhibitWrite))},
        {{"Address"}, {"Port"}, {"COM"}, {"Serial"}, {"RequestDelay"}, {"ProhibitWrite"}}};
    return table;
}

} // namespace vk
