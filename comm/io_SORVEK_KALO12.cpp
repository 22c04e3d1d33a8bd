/*
 * Sets up the KALO12 ports, turns the output pins into a request and the module's decoded channel
 * values into pin values, and drives the module in a serial form and a UDP form. Both forms follow
 * the same steps: an optional configuration upload that takes every step until it ends, a start
 * pause when there is no upload, then a request and its answer in turn, with a failure setting
 * Config.ErrorFlag. The serial form pauses kModuleGapMs after a request or an applied answer, and
 * it skips one request after a silent one. The network form leaves request timing, answer taking
 * and failure pauses to RequestDue, TakeAnswer and FailurePause. The settings pages open the
 * KALO12 form through a custom row that copies the configuration in and back.
 */
#include "comm/io_SORVEK_KALO12.h"

#include "comm/CommTexts.h"
#include "comm/Dlg_Kalo12Config.h"
#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_Multi.h"
#include "core/Translation.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcKalo12, "velmarok.driver.kalo12")
Q_LOGGING_CATEGORY(lcKalo12Net, "velmarok.driver.kalo12net")

// ---- ports and coding -------------------------------------------------------------------

void InitKalo12Port(TIOPort& port, char code)
{
    port.FreePins();
    std::string prefix, shortStem;
    bool input = false;
    // 'B' and 'C' name output ports, while 'D' and 'E' become the input ports for B and C; 'E',
    // for example, gives "Read C" with the short names C0..C5. Any other code leaves both names
    // empty and the port not an input.
    if (code == 'B' || code == 'C') {
        prefix = std::string("Digital Out ") + code;
        shortStem = std::string("D") + code;
    } else if (code == 'D' || code == 'E') {
        const char letter = char(code - 2);
        prefix = std::string("Read ") + letter;
        shortStem = std::string(1, letter);
        input = true;
    }
    port.Name = prefix;
    for (int j = 0; j < 6; ++j) {
        TPin* p = port.AddPin(prefix + std::to_string(j), shortStem + std::to_string(j), 0, 5, false);
        p->DirectionSelectable = 1;
    }
    port.SetInputPort(input);
}

std::string Kalo12RequestOf(TIOInterface& itf, bool prohibitWrite)
{
    char states[12];
    for (int k = 0; k < 2; ++k) {
        // Ports 2 and 3 are Digital Out B and C, so states[0..5] are DB0..DB5 and states[6..11]
        // are DC0..DC5, and a pin the port lacks counts as '0'. With only DB0 high the states are
        // "100000000000".
        TIOPort& p = *itf.Ports[size_t(2 + k)];
        for (int j = 0; j < 6; ++j)
            states[6 * k + j] = prohibitWrite ? 'x' : (j < p.PinCount() && p.Pins[size_t(j)]->IsHigh() ? '1' : '0');
    }
    return Kalo12Request(states);
}

void ApplyKalo12Values(TIOInterface& itf, const TKalo12Config& config)
{
    for (int k = 0; k < 2; ++k) {
        // Ports 0 and 1 are Read B and Read C, so channel 7 lands on Read C pin 1.
        TIOPort& p = *itf.Ports[size_t(k)];
        for (int j = 0; j < 6 && j < p.PinCount(); ++j)
            p.Pins[size_t(j)]->SetValue(DecodeKalo12Value(config.Channels[size_t(6 * k + j)].ValueText));
    }
}

namespace {

// The page's dialog row of the KALO12 form: the interface's configuration
// goes in before it opens and comes back only after OK.
template <class K> TSettingRow Kalo12FormRow(bool network)
{
    // Build makes a form and a dialog row for each page. The two lambdas hold the interface by
    // reference, so the interface must outlive the page.
    return {.Kind = TSettingKind::Custom,
            .Id = "Config",
            .Build = [network](TIOInterface& itf, THwPropDialog& d) {
                auto& k = static_cast<K&>(itf);
                auto* form = new TKalo12ConfigDlg(network, &d);
                TDialogProp* row = d.PropScrollbox->AddDialog(CommTranslate("Konfiguration"), k.DialogResult, form);
                row->BeforeShow = [form, &k](TDialogProp&) {
                    form->Model.Config.Assign(k.Config);
                    if constexpr (std::is_same_v<K, TSORVEK_KALO12>) {
                        // The page's COM editor is read first, so a port picked on the page but
                        // not yet applied reaches the form; without the editor the stored number
                        // is used.
                        auto* com = qobject_cast<QComboBox*>(k.SettingsEditor("COM"));
                        form->Model.ComNumber = com ? com->currentIndex() : k.ComNumber();
                    } else {
                        form->Model.Address = k.Address;
                        form->Model.PortText = std::to_string(k.UdpPort);
                    }
                    form->Prepare();
                };
                row->AfterShow = [form, &k](TDialogProp&) {
                    if (k.DialogResult != 1)
                        return; // a cancelled form leaves the interface as it was
                    k.Config.Assign(form->Model.Config);
                    if constexpr (std::is_same_v<K, TSORVEK_KALO12>) {
                        if (auto* com = qobject_cast<QComboBox*>(k.SettingsEditor("COM")))
                            com->setCurrentIndex(form->Model.ComNumber);
                    } else {
                        k.Address = form->Model.Address;
                        // The port is taken only when the form's text gives a number; otherwise
                        // the old one stays.
                        int port = k.UdpPort;
                        if (form->Model.PortNumber(port))
                            k.UdpPort = port;
                    }
                };
            }};
}

TSettingRow AutoUploadRow(TSettingAccess a)
{
    return {.Kind = TSettingKind::Flag, .Id = "AutoUpload", .Label = "Auto-Upload", .Access = std::move(a), .Default = 1};
}

TSettingRow OptionsCaption()
{
    return {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")};
}

} // namespace

// ---- serial ------------------------------------------------------------------------------------

TSORVEK_KALO12::TSORVEK_KALO12()
{
    // KALO12 as everywhere else: the "KALO123" some old pages show is a typo.
    Name = "µKelt / KALO12";
    AddKalo12Ports<TSORVEK_KALO12DigitalPort>(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_KALO12::SetComDefaults()
{
    // The module's line settings are applied after the base defaults, so they win over them.
    TSerialInterface::SetComDefaults();
    SetModuleLine(*GetComm());
}

void TSORVEK_KALO12::SimStart()
{
    TSerialInterface::SimStart();
    TCate* c = GetComm();
    if (c->IsOpen()) {
        c->PurgeIn();
        c->PurgeOut();
    }
    awaiting_ = false;
    lastRequest_ = 0;
    Config.ErrorFlag = 0;
    // The pause is measured from now. With auto-upload it is zero and the upload runs from the
    // first step; without it the queues are purged once the pause ends.
    gapFrom_ = GetClock().TickCountMs();
    if (AutoUpload) {
        gapMs_ = 0;
        upload_.StartSerial(Config, c, false, UiLanguage());
        if (upload_.State() == TKalo12Upload::TState::Failed)
            Config.ErrorFlag = 0; // no port: the steps do nothing anyway
    } else {
        upload_.Cancel();
        // The module gets its 600 ms; the queues are emptied after them.
        gapMs_ = 2 * TKalo12Upload::kPurgeWaitMs;
        purgeAfterGap_ = true;
    }
}

void TSORVEK_KALO12::MachEsJetzt()
{
    if (!Running || PortWaiting())
        return;
    TCate* c = GetComm();
    // An upload takes every step until Step returns false. Its outcome is logged once, and the
    // data exchange begins at a later step.
    if (upload_.Running()) {
        if (!upload_.Step())
            qCInfo(lcKalo12) << Name.c_str() << (upload_.Succeeded() ? "configuration sent" : "configuration not taken");
        return;
    }
    const uint32_t now = GetClock().TickCountMs();
    if (gapMs_ != 0) {
        // The now >= gapFrom_ test ends a pause at once if the clock wrapped. With gapFrom_ at
        // 1000 and a 20 ms pause, now 1015 waits and now 1020 goes on.
        if (now >= gapFrom_ && now - gapFrom_ < gapMs_)
            return;
        gapMs_ = 0;
        if (purgeAfterGap_ && c->IsOpen()) {
            c->PurgeIn();
            c->PurgeOut();
        }
        purgeAfterGap_ = false;
    }
    if (!c->IsOpen())
        return;
    if (awaiting_) {
        // An incomplete line keeps waiting. After kLineTimeoutMs the exchange is given up, and
        // ErrorFlag makes the next due request be skipped.
        if (!reader_.Poll(*c)) {
            if (reader_.TimedOut(now, TKalo12Upload::kLineTimeoutMs)) {
                Config.ErrorFlag = 1;
                awaiting_ = false;
            }
            return;
        }
        awaiting_ = false;
        // A rejected answer is dropped without setting ErrorFlag and without the module's pause.
        if (!Kalo12AnswerAccepted(reader_.Text()))
            return;
        Config.ParseValues(reader_.Text());
        ApplyKalo12Values(*this, Config);
    } else {
        if (!ModuleRequestDue(lastRequest_, now, RequestDelay))
            return;
        if (Config.ErrorFlag) {
            // The module was silent: this request is skipped, the next goes out.
            Config.ErrorFlag = 0;
            return;
        }
        const std::string req = Kalo12RequestOf(*this, false);
        c->PurgeIn(); // the rest of an answer given up would shift the next
        c->Write(req.data(), int(req.size()));
        reader_.Start(now);
        awaiting_ = true;
    }
    // Only a sent request or an applied answer reaches this point and starts the module's pause;
    // the returns above skip it.
    gapFrom_ = now;
    gapMs_ = kModuleGapMs;
}

const TSettingsTable& TSORVEK_KALO12::Settings() const
{
    // The table is built once for all instances: the COM row, then the form, auto-upload, the
    // options caption and the request delay with a default of 0.
    static const TSettingsTable table =
        TSettingsTable{{SerialComRow()}}.With({Kalo12FormRow<TSORVEK_KALO12>(false),
                                               AutoUploadRow(Field(&TSORVEK_KALO12::AutoUpload)), OptionsCaption(),
                                               ModuleRequestDelayRow(Field(&TSORVEK_KALO12::RequestDelay), 0)},
                                              {{"COM", TStreamForm::Byte}, {"RequestDelay"}});
    return table;
}

void TSORVEK_KALO12::writeToStream(TStream& s, TWriter& w)
{
    TSerialInterface::writeToStream(s, w);
    Config.WriteConfig(w);
    w.WriteBoolean(AutoUpload);
}

void TSORVEK_KALO12::readFromStream(TStream& s, TReader& r)
{
    TSerialInterface::readFromStream(s, r);
    // This must stay in writeToStream's order, since each value is read where the writer put it.
    Config.ReadConfig(r);
    AutoUpload = r.ReadBoolean();
}

// ---- network ----------------------------------------------------------------------------------

TSORVEK_KALO12NET::TSORVEK_KALO12NET() : TDorvanNetInterface("Dorvan / KALO12", lcKalo12Net)
{
    Address = "192.168.2.221";
    // These are defaults for a new interface; the 500 ms matches the request delay row's default.
    RequestDelay = 500;
    AddKalo12Ports<TSORVEK_KALO12NETDigitalPort>(*this);
    CopyAddressToPorts();
    BuildPinList();
}

void TSORVEK_KALO12NET::SimStart()
{
    TDorvanNetInterface::SimStart();
    extraPause_ = 0;
    lastRequest_ = 0;
    Config.ErrorFlag = 0;
    startGap_ = false;
    if (AutoUpload) {
        // The upload goes through the same UDP client as the data requests.
        upload_.StartUdp(Config, *client_, false, UiLanguage());
    } else {
        upload_.Cancel();
        startGap_ = true; // the module's 200 ms after the start
        startGapFrom_ = GetClock().TickCountMs();
    }
}

void TSORVEK_KALO12NET::MachEsJetzt()
{
    if (!StepReady())
        return;
    if (upload_.Running()) {
        if (!upload_.Step()) {
            qCInfo(lcKalo12Net) << Name.c_str() << (upload_.Succeeded() ? "configuration sent" : "configuration not taken");
            if (!upload_.Succeeded()) {
                // A failed upload counts as a failed exchange: lastRequest_ marks now and a
                // failure pause follows, and then ErrorFlag is cleared.
                lastRequest_ = GetClock().TickCountMs();
                FailurePause("configuration not answered by");
                Config.ErrorFlag = 0;
            }
        }
        return;
    }
    const uint32_t now = GetClock().TickCountMs();
    if (startGap_) {
        // This is the 200 ms after a start without upload; the now >= startGapFrom_ test ends it
        // at once if the clock wrapped.
        if (now >= startGapFrom_ && now - startGapFrom_ < 200)
            return;
        startGap_ = false;
    }
    if (awaiting_) {
        uint8_t a[kKalo12AnswerSize];
        const TAnswer got = TakeAnswer(a, kKalo12AnswerSize);
        if (got == TAnswer::Waiting)
            return;
        awaiting_ = false;
        // The text holds the whole buffer only when an answer arrived; otherwise it is empty, and
        // the condition below fails on its first test.
        const std::string text(reinterpret_cast<const char*>(a), got == TAnswer::Received ? sizeof a : 0);
        if (got == TAnswer::Received && Kalo12AnswerAccepted(text)) {
            Config.ParseValues(text);
            ApplyKalo12Values(*this, Config);
            // Recovery is logged only when extraPause_ was nonzero, and the extra pause is then
            // cleared.
            if (extraPause_ != 0)
                qCInfo(lcKalo12Net) << Name.c_str() << "module answers again";
            extraPause_ = 0;
            return;
        }
        // Silence, a wrong answer or only others' datagrams: the pins keep
        // their values and the module gets its pause from now.
        Config.ErrorFlag = 1;
        lastRequest_ = now;
        FailurePause("no answer from");
        return;
    }
    if (!RequestDue())
        return;
    // With ProhibitWrite set, every output character is 'x'. The expected answer size goes out
    // with the send.
    const std::string req = Kalo12RequestOf(*this, ProhibitWrite);
    if (SendTXDATA(*client_, reinterpret_cast<const uint8_t*>(req.data()), int(req.size()), kKalo12AnswerSize)) {
        // A send that went out clears the error, while one that could not be sent gets a failure
        // pause instead.
        Config.ErrorFlag = 0;
        RequestSent();
    } else {
        FailurePause("cannot send to");
    }
}

const TSettingsTable& TSORVEK_KALO12NET::Settings() const
{
    // Address and port are stored but not shown on the page, since the KALO12 form edits them. The
    // port is limited to 0..65535, and the request delay defaults to 500 ms.
    static const TSettingsTable table =
        TSettingsTable{{BaseAddressIniRow(),
                        {.Kind = TSettingKind::Text, .Id = "Address", .Access = Field(&TSORVEK_KALO12NET::Address),
                         .OnPage = false},
                        {.Kind = TSettingKind::Integer, .Id = "Port", .Access = Field(&TSORVEK_KALO12NET::UdpPort),
                         .Min = 0, .Max = 65535, .Default = kDorvanPort, .OnPage = false}}}
            .With({Kalo12FormRow<TSORVEK_KALO12NET>(true), AutoUploadRow(Field(&TSORVEK_KALO12NET::AutoUpload)),
                   OptionsCaption(), ModuleRequestDelayRow(Field(&TSORVEK_KALO12NET::RequestDelay), 500),
                   DorvanProhibitWriteRow(Field(&TSORVEK_KALO12NET::ProhibitWrite))},
                  {{"Address"}, {"Port"}, {"RequestDelay"}});
    return table;
}

void TSORVEK_KALO12NET::writeToStream(TStream& s, TWriter& w)
{
    TDorvanNetInterface::writeToStream(s, w);
    Config.WriteConfig(w);
    w.WriteBoolean(AutoUpload);
    w.WriteBoolean(ProhibitWrite);
}

void TSORVEK_KALO12NET::readFromStream(TStream& s, TReader& r)
{
    TDorvanNetInterface::readFromStream(s, r);
    // These are read in writeToStream's order, with ProhibitWrite last in this form only.
    Config.ReadConfig(r);
    AutoUpload = r.ReadBoolean();
    ProhibitWrite = r.ReadBoolean();
}

} // namespace vk
