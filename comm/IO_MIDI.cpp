/*
 * Builds the MIDI send, receive and thru interfaces and the administrator they share. A message
 * type 0..14 picks the port class made by MakeMidiPort. Changing the type replaces the interface's
 * single port and rebuilds its pins, while the thru interface keeps no port at all. The static
 * settings tables describe the page rows, and UpdateFilterRows shows or relabels the receive
 * filter rows as the type combo changes. At a run's start OpenDevices asks the administrator for
 * handles; it counts clients per device id, so a device opens once and closes with its last
 * client. The backend's input thread calls Receive, which queues each parsed short message on the
 * port of every input client of that device.
 */
#include "comm/IO_MIDI.h"

#include "comm/Midi_Port.h"
#include "core/ui/Props.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <climits>

namespace vk {

namespace {

// The system-message kind (low nibble of 0xF0 + kind) of types 6..14.
constexpr uint8_t kOthersKind[] = {6, 8, 10, 11, 12, 14, 15, 3, 2};

// Maps a message type to a send or receive port. Types 0..5 each have their own class pair, and
// every higher type becomes an Others port set to kOthersKind[t - 6], so type 6 takes the first
// entry and type 14 the ninth. Callers pass t already clamped to 0..14 by SetMessageType, which
// keeps the index inside the table.
std::unique_ptr<TMidiPort> MakeMidiPort(int t, bool receive)
{
    std::unique_ptr<TMidiPort> p;
    switch (t) {
    case 0: p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceiveNotePort) : std::make_unique<TMidiSendNotePort>(); break;
    case 1:
        p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceivePolyAftertouchPort)
                    : std::make_unique<TMidiSendPolyAftertouchPort>();
        break;
    case 2:
        p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceiveControlChangePort)
                    : std::make_unique<TMidiSendControlChangePort>();
        break;
    case 3:
        p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceivePrgChangePort)
                    : std::make_unique<TMidiSendPrgChangePort>();
        break;
    case 4:
        p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceiveChannelAftertouchPort)
                    : std::make_unique<TMidiSendChannelAftertouchPort>();
        break;
    case 5:
        p = receive ? std::unique_ptr<TMidiPort>(new TMidiReceivePitchwheelPort)
                    : std::make_unique<TMidiSendPitchwheelPort>();
        break;
    default: {
        const uint8_t kind = kOthersKind[t - 6];
        if (receive) {
            auto o = std::make_unique<TMidiReceiveOthersPort>();
            o->SetType(kind);
            p = std::move(o);
        } else {
            auto o = std::make_unique<TMidiSendOthersPort>();
            o->SetType(kind);
            p = std::move(o);
        }
    }
    }
    return p;
}

// Rows marked with this test show only while the interface is neither running nor run-only.
// UpdateFilterRows and getKonfigData use the same test before they touch the type.
bool Editable(TIOInterface& i) { return !i.IsRunning && !i.IsRunOnly; }

TSettingAccess DeviceNumber()
{
    // The device number lives in BaseAddress, where 0 means no device and n means entry n of the
    // name list, which is backend device n - 1.
    return Field(&TIOPort::BaseAddress);
}

TSettingAccess ThruDevice() { return Field(&TMIDIInterface::ThruOutputDevice); }

TSettingRow NameRow()
{
    return {.Kind = TSettingKind::Text,
            .Id = "Name",
            .Label = TDriverText::Word(HwTranslate, "Name"),
            .Access = Field(&TIOPort::Name),
            .Width = 200};
}

TSettingRow MidiCaption() { return {.Kind = TSettingKind::Caption, .Id = "MIDI", .Label = "MIDI"}; }

// A device drop-down over the input or output list.
TSettingRow DeviceRow(const char* id, TDriverText label, TSettingAccess access, bool inputs)
{
    // The list is read through the lambda rather than copied into the static table, so it reflects
    // the latest RefreshMidiDeviceLists. Its index 0 is the "none" entry, which lines up with
    // BaseAddress 0.
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = std::move(label),
            .Access = std::move(access),
            .Width = 200,
            .ChoiceList = [inputs](TIOInterface&) { return inputs ? MidiInputDevices() : MidiOutputDevices(); }};
}

// The device number in the hardware settings file: a device not present now
// keeps its number.
TSettingRow DeviceKey(const char* key, TSettingAccess access)
{
    // Min 0 lets a stored 0 stand for no device.
    return {.Kind = TSettingKind::Integer,
            .Id = key,
            .Access = std::move(access),
            .IniKey = key,
            .Min = 0,
            .Max = INT_MAX,
            .OnPage = false};
}

TSettingRow TypeRow()
{
    std::vector<TDriverText> names;
    for (const std::string& n : TMIDIInterface::TypeNames())
        names.emplace_back(n.c_str());
    // The row reads and writes the type through MessageType and SetMessageType, so choosing a type
    // replaces the port. The choice index equals the type number because the names come from
    // TypeNames in type order.
    return {.Kind = TSettingKind::Choice,
            .Id = "MSG",
            .Label = "MSG",
            .Access = Number<TMIDIInterface>([](TMIDIInterface& m) { return int64_t(m.MessageType()); },
                                             [](TMIDIInterface& m, int64_t v) { m.SetMessageType(int(v)); }),
            .Width = 200,
            .Choices = std::move(names),
            .Shown = Editable};
}

TSettingAccess FilterFlag(bool channel)
{
    TSettingAccess a;
    // Reads 0 when the interface has no port, as on the thru interface; otherwise it reads the
    // chosen flag of the current port.
    a.GetNumber = [channel](TIOInterface& i) -> int64_t {
        TMidiPort* p = static_cast<TMIDIInterface&>(i).Port();
        return p && (channel ? p->ChannelFilter : p->DataFilter);
    };
    // Writes go to whichever port exists now, so the flag must be set after the type row has
    // replaced the port. With no port the value is dropped.
    a.SetNumber = [channel](TIOInterface& i, int64_t v) {
        if (TMidiPort* p = static_cast<TMIDIInterface&>(i).Port())
            channel ? p->SetChannelFilter(v != 0) : p->SetDataFilter(v != 0);
    };
    return a;
}

// The page row that holds a row's control.
TProp* RowOf(THwPropDialog& d, QWidget* w)
{
    // Climbs from the control to the TPropEditor that holds it, then finds the scroll-box row
    // whose editor that is. A null control, or one outside any editor, yields null.
    while (w && !dynamic_cast<TPropEditor*>(w))
        w = w->parentWidget();
    for (const auto& row : d.PropScrollbox->Rows)
        if (w && row->Editor == w)
            return row.get();
    return nullptr;
}

void ShowRow(TProp& row, bool shown, const char* label = nullptr)
{
    row.Editor->setVisible(shown);
    if (!label)
        return;
    // Both the stored Label and the visible name label are set, so the row keeps the new text.
    // With no label only visibility changes.
    row.Label = label;
    row.Editor->NameLabel->setText(label);
}

std::unique_ptr<TMidiAdministrator>& Administrator()
{
    // Function-local holder: the administrator is created and freed only through
    // MidiAdministrator, SetMidiBackend and FreeMidiAdministrator.
    static std::unique_ptr<TMidiAdministrator> admin;
    return admin;
}

} // namespace

// ---- interfaces ------------------------------------------------------------------

const std::vector<std::string>& TMIDIInterface::TypeNames()
{
    // The index of a name is the type number used by MakeMidiPort and the stream, so the entries
    // must stay in this order.
    static const std::vector<std::string> names = {
        "Note On/Off", "Poly Aftertouch", "Control Change", "Program Change", "Channel Aftertouch",
        "Pitchwheel",  "Tune Request",    "Timing Clock",   "Start",          "Continue",
        "Stop",        "Active Sensing",  "System Reset",   "Song Select",    "Song Position"};
    return names;
}

TMIDIInterface::TMIDIInterface()
{
    Name = "MIDI OUT message";
    HelpContext = 35991;
    // messageType_ is still -1 here, so this call really builds the type-0 port. Receives()
    // answers false inside this constructor, which is why the receive subclass builds its port
    // again.
    SetMessageType(0);
}

TMidiPort* TMIDIInterface::Port() const
{
    // Interfaces keep at most one port, in front. The thru interface has none and gets null.
    return Ports.empty() ? nullptr : static_cast<TMidiPort*>(Ports.front().get());
}

void TMIDIInterface::SetMessageType(int t)
{
    // Clamping keeps any value within the port table; for example, 20 becomes 14.
    t = std::clamp(t, 0, 14);
    // An unchanged type returns early, so the existing port, its filter flags and its pins
    // survive.
    if (t == messageType_)
        return;
    messageType_ = t;
    ReplacePort(t);
}

void TMIDIInterface::ReplacePort(int t)
{
    // The old port is freed before the new one is made, then the pin list is rebuilt from the new
    // port. Receives() picks the send or receive class.
    FreePorts();
    Ports.push_back(MakeMidiPort(t, Receives()));
    BuildPinList();
}

const TSettingsTable& TMIDIInterface::Settings() const
{
    // One static table serves every send interface, so rows reach an object only through the
    // interface passed to their accessors.
    static const TSettingsTable table{{NameRow(), MidiCaption(),
                                       DeviceRow("Device", TDriverText::Word(HwTranslate, "Ausgang"), DeviceNumber(), false),
                                       DeviceKey("MIDIOUT", DeviceNumber()), TypeRow()}};
    return table;
}

void TMIDIInterface::getKonfigData()
{
    // The device lists are refilled before the base builds the page, so the choice rows see the
    // current devices.
    RefreshMidiDeviceLists();
    TIOInterface::getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (d)
        d->SetPinButtonVisible(true);
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    // Only an editable receive interface has filter rows to manage. The connection uses the dialog
    // as its context object, so it goes away with the dialog.
    if (!Receives() || !d || !Editable(*this))
        return;
    if (auto* msg = qobject_cast<QComboBox*>(SettingsEditor("MSG")))
        QObject::connect(msg, &QComboBox::currentIndexChanged, d, [this] { UpdateFilterRows(); });
    UpdateFilterRows();
}

void TMIDIInterface::UpdateFilterRows()
{
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* msg = qobject_cast<QComboBox*>(SettingsEditor("MSG"));
    if (!d || !msg || !Editable(*this))
        return;
    const int t = msg->currentIndex();
    // The type is taken from the combo and applied at once, so the port and pins match the page
    // before OK. For example, index 3 makes a Program Change receive port.
    SetMessageType(t);
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    TProp* caption = RowOf(*d, SettingsEditor("FilterCaption"));
    TProp* channel = RowOf(*d, SettingsEditor("ChannelFilter"));
    TProp* data = RowOf(*d, SettingsEditor("DataFilter"));
    if (!caption || !channel || !data)
        return;
    // The channel filter for channel messages, the data filter where the
    // message has a note, controller or program to compare.
    ShowRow(*caption, t < 6);
    // Example: t = 2 shows the caption, the channel row and the data row labelled Control. t = 5
    // (Pitchwheel) shows only the caption and the channel row. t = 6 or above hides all three.
    ShowRow(*channel, t < 6, "Channel");
    ShowRow(*data, t < 4, t == 2 ? "Control" : t == 3 ? "Program" : "Note");
    // Rows were shown or hidden, so the scroll box lays them out again.
    d->PropScrollbox->ArrangeRows();
}

void TMIDIInterface::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // After the base applies the page, the device number is copied to the port and the pins are
    // rebuilt.
    CopyAddressToPorts();
    BuildPinList();
}

void TMIDIInterface::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    // After the base data come the type, the thru device, then the channel and data filter flags,
    // but only when a port exists; readFromStream mirrors this layout.
    w.WriteInteger(messageType_);
    w.WriteInteger(ThruOutputDevice);
    if (TMidiPort* p = Port()) {
        w.WriteBoolean(p->ChannelFilter);
        w.WriteBoolean(p->DataFilter);
    }
}

void TMIDIInterface::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // The position before the type is kept so a failure report points at it.
    const size_t at = r.stream().position();
    const int32_t t = r.ReadInteger();
    if (t < 0 || t > 14)
        r.fail("MIDI message type " + std::to_string(t) + " unknown", at);
    ThruOutputDevice = r.ReadInteger();
    // Fields are read in the order writeToStream wrote them. SetMessageType runs before the flags,
    // so they land on the port of the stored type, and a portless thru interface reads none.
    SetMessageType(t);
    if (TMidiPort* p = Port()) {
        const bool channel = r.ReadBoolean();
        const bool data = r.ReadBoolean();
        p->SetChannelFilter(channel);
        p->SetDataFilter(data);
    }
    BuildPinList();
}

void TMIDIInterface::SimStart()
{
    // The address is copied and the devices opened before the base starts, so the port already
    // holds the device handle when the run begins.
    CopyAddressToPorts();
    OpenDevices();
    if (TMidiPort* p = Port())
        p->DeviceHandle = handle_;
    TIOInterface::SimStart();
}

void TMIDIInterface::SimStop()
{
    // The base stops first, then the port's handle is cleared so it keeps no closed handle.
    TIOInterface::SimStop();
    CloseDevices();
    if (TMidiPort* p = Port())
        p->DeviceHandle = 0;
}

void TMIDIInterface::OpenDevices()
{
    // Receive: BaseAddress 0 opens nothing and gives handle 0. Send: BaseAddress 0 passes id -1,
    // which OpenOutput answers with 0. BaseAddress 3 opens device 2.
    if (Receives())
        handle_ = BaseAddress > 0 ? MidiAdministrator().OpenInput(this, BaseAddress - 1) : 0;
    else
        handle_ = MidiAdministrator().OpenOutput(this, BaseAddress - 1);
}

void TMIDIInterface::CloseDevices()
{
    if (Receives())
        MidiAdministrator().CloseInput(this);
    else
        MidiAdministrator().CloseOutput(this);
    // Only the side that matches Receives() is released; the handle is zeroed either way.
    handle_ = 0;
}

TMIDIReceiveInterface::TMIDIReceiveInterface()
{
    Name = "MIDI IN message";
    // The base built a send port: it could not know this class yet.
    messageType_ = -1;
    // The -1 above defeats the equal-type shortcut in SetMessageType, so this call replaces the
    // send port with a receive port.
    SetMessageType(0);
}

const TSettingsTable& TMIDIReceiveInterface::Settings() const
{
    static const TSettingsTable table{
        {NameRow(), MidiCaption(),
         DeviceRow("Device", TDriverText::Word(HwTranslate, "Eingang"), DeviceNumber(), true),
         DeviceKey("MIDIIN", DeviceNumber()), TypeRow(),
         {.Kind = TSettingKind::Custom,
          .Id = "FilterCaption",
          .Shown = Editable,
          .Build = [](TIOInterface&, THwPropDialog& d) { d.AddCaption(HwTranslate("Filter")); }},
         // Set after the type, on the port of that type; the labels follow the type.
         {.Kind = TSettingKind::Flag, .Id = "ChannelFilter", .Label = "Channel", .Access = FilterFlag(true),
          .Shown = Editable},
         {.Kind = TSettingKind::Flag, .Id = "DataFilter", .Label = "Note", .Access = FilterFlag(false),
          .Shown = Editable}}};
    return table;
}

TMIDIThruInterface::TMIDIThruInterface()
{
    // Drops the port the base constructor built; the thru interface has no ports and so no pins.
    FreePorts();
    BuildPinList();
    messageType_ = 0;
    Name = "MIDI THRU";
}

void TMIDIThruInterface::SetMessageType(int t)
{
    // Only the number is stored. No port is made for any type, so Port() stays null and no filter
    // flags are streamed.
    messageType_ = std::clamp(t, 0, 14);
    FreePorts();
    BuildPinList();
}

const TSettingsTable& TMIDIThruInterface::Settings() const
{
    static const TSettingsTable table{
        {MidiCaption(), DeviceRow("Device", TDriverText::Word(HwTranslate, "Eingang"), DeviceNumber(), true),
         DeviceRow("ThruTo", "Thru to", ThruDevice(), false), DeviceKey("MIDIIN", DeviceNumber()),
         DeviceKey("MIDIOUT", ThruDevice())}};
    return table;
}

void TMIDIThruInterface::getKonfigData()
{
    RefreshMidiDeviceLists();
    TIOInterface::getKonfigData();
    if (auto* d = qobject_cast<THwPropDialog*>(ConfigDialog))
        d->SetPinButtonVisible(false);
}

void TMIDIThruInterface::OpenDevices()
{
    // Both handles start at 0. With BaseAddress 0 nothing opens. With ThruOutputDevice 0 the
    // output id is -1, OpenOutput returns 0 and Connect is skipped.
    handle_ = thruHandle_ = 0;
    if (BaseAddress <= 0)
        return;
    TMidiAdministrator& admin = MidiAdministrator();
    handle_ = admin.OpenInput(this, BaseAddress - 1);
    thruHandle_ = admin.OpenOutput(this, ThruOutputDevice - 1);
    if (handle_ && thruHandle_)
        admin.Backend().Connect(handle_, thruHandle_);
}

void TMIDIThruInterface::CloseDevices()
{
    TMidiAdministrator& admin = MidiAdministrator();
    // The link is broken before either device is released.
    if (handle_ && thruHandle_)
        admin.Backend().Disconnect(handle_, thruHandle_);
    // Both closes run even after a skipped open; each finds no client for this interface and
    // returns.
    admin.CloseInput(this);
    admin.CloseOutput(this);
    handle_ = thruHandle_ = 0;
}

// ---- administrator ---------------------------------------------------------------

TMidiAdministrator::TMidiAdministrator(std::unique_ptr<TMidiBackend> backend) : backend_(std::move(backend))
{
    // The backend calls this from its input thread. The destructor resets the backend first, which
    // ends that thread while this administrator still exists.
    backend_->SetReceiver([this](int id, const uint8_t* bytes, size_t len) { Receive(id, bytes, len); });
}

TMidiAdministrator::~TMidiAdministrator()
{
    // The backend's input thread ends before the client lists go.
    backend_.reset();
}

TMidiHandle TMidiAdministrator::OpenInput(TMIDIInterface* itf, int id)
{
    TMidiHandle h = 0;
    {
        std::lock_guard lock(lock_);
        // An input already opened for another client on the same id is reused rather than opened
        // again.
        for (const TClient& c : inputs_)
            if (c.Id == id && c.Handle)
                h = c.Handle;
    }
    // The backend opens the device while lock_ is not held, so DispatchMessage on the input thread
    // is not kept waiting. The lock is taken again to add the client.
    if (!h)
        h = backend_->OpenInput(id);
    std::lock_guard lock(lock_);
    // Each interface adds its own entry, even with a reused handle, and carries its port so
    // DispatchMessage can reach it.
    inputs_.push_back({itf, itf->Port(), id, h});
    return h;
}

TMidiHandle TMidiAdministrator::OpenOutput(TMIDIInterface* itf, int id)
{
    // id -1 comes from device number 0 and means no device.
    if (id < 0)
        return 0;
    TMidiHandle h = 0;
    // Reuses an open handle on the same id, as OpenInput does.
    for (const TClient& c : outputs_)
        if (c.Id == id && c.Handle)
            h = c.Handle;
    if (!h)
        h = backend_->OpenOutput(id);
    outputs_.push_back({itf, nullptr, id, h});
    return h;
}

void TMidiAdministrator::CloseInput(TMIDIInterface* itf)
{
    TClient gone{};
    bool shared = false;
    {
        std::lock_guard lock(lock_);
        auto it = std::find_if(inputs_.begin(), inputs_.end(), [itf](const TClient& c) { return c.Interface == itf; });
        if (it == inputs_.end())
            return;
        gone = *it;
        inputs_.erase(it);
        // The backend device closes only when no remaining client uses the same id. Example: two
        // receive interfaces on id 2 share one handle; closing the first keeps it open, closing
        // the second closes it.
        shared = std::any_of(inputs_.begin(), inputs_.end(), [&](const TClient& c) { return c.Id == gone.Id; });
    }
    // The backend close runs after the lock is released. A client whose open gave 0 has nothing to
    // close.
    if (!shared && gone.Handle)
        backend_->CloseInput(gone.Handle);
}

void TMidiAdministrator::CloseOutput(TMIDIInterface* itf)
{
    auto it = std::find_if(outputs_.begin(), outputs_.end(), [itf](const TClient& c) { return c.Interface == itf; });
    if (it == outputs_.end())
        return;
    const TClient gone = *it;
    outputs_.erase(it);
    const bool shared =
        std::any_of(outputs_.begin(), outputs_.end(), [&](const TClient& c) { return c.Id == gone.Id; });
    if (!shared && gone.Handle)
        backend_->CloseOutput(gone.Handle);
}

void TMidiAdministrator::DispatchMessage(int id, uint32_t m)
{
    std::lock_guard lock(lock_);
    // Runs under lock_ so the client list cannot change during the walk. Thru clients have no port
    // and are skipped. Every matching client gets its own copy of m.
    for (const TClient& c : inputs_)
        if (c.Id == id && c.Port)
            c.Port->QueueMessage(m);
}

void TMidiAdministrator::Receive(int id, const uint8_t* bytes, size_t len)
{
    uint32_t m = 0;
    // Only input that ParseShortMessage accepts is dispatched; other input is ignored.
    if (ParseShortMessage(bytes, len, m))
        DispatchMessage(id, m);
}

void TMidiAdministrator::RefreshDeviceLists()
{
    // Entry 0 is the translated "none", so list index n is backend device n - 1 and matches
    // BaseAddress. Example: outputs A and B give {none, A, B}; choosing B stores 2 and opens id 1.
    outputNames_.assign(1, HwTranslate("Kein"));
    for (std::string& n : backend_->OutputNames())
        outputNames_.push_back(std::move(n));
    inputNames_.assign(1, HwTranslate("Kein"));
    for (std::string& n : backend_->InputNames())
        inputNames_.push_back(std::move(n));
}

TMidiAdministrator& MidiAdministrator()
{
    auto& admin = Administrator();
    // Made on first use on the ALSA backend. This also happens after SetMidiBackend(null) or
    // FreeMidiAdministrator left the holder empty.
    if (!admin)
        admin = std::make_unique<TMidiAdministrator>(CreateAlsaMidiBackend());
    return *admin;
}

void SetMidiBackend(std::unique_ptr<TMidiBackend> backend)
{
    auto& admin = Administrator();
    // The old administrator goes before the new one is made, and with it goes its backend. A null
    // backend leaves the holder empty for MidiAdministrator to refill.
    admin.reset();
    if (backend)
        admin = std::make_unique<TMidiAdministrator>(std::move(backend));
}

void FreeMidiAdministrator() { Administrator().reset(); }

void RefreshMidiDeviceLists() { MidiAdministrator().RefreshDeviceLists(); }
const std::vector<std::string>& MidiOutputDevices() { return MidiAdministrator().OutputNames(); }
const std::vector<std::string>& MidiInputDevices() { return MidiAdministrator().InputNames(); }

TMidiSent MidiSendShort(TMidiHandle h, uint32_t message)
{
    TMidiBackend& b = MidiAdministrator().Backend();
    // The drop counter is read before and after the send. A failed send that raised it counts as
    // dropped; one that did not counts as refused.
    const uint64_t drops = b.Drops();
    if (b.SendShort(h, message))
        return TMidiSent::Sent;
    return b.Drops() != drops ? TMidiSent::Dropped : TMidiSent::Refused;
}

} // namespace vk
