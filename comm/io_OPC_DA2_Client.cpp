/*
 * Links a circuit interface to a local OPC server through the OPC backend and moves values between
 * pins and server items. SimStart connects, adds a group and one item per configured ID, recording
 * each item's handle and canonical type. MachEsJetzt starts an exchange once per update rate:
 * PostReads or PostWrites posts one call per item and keeps its ticket, and TakeReplies collects
 * replies over later steps until all came, one was lost, or the call time-out passed. ShowRead
 * puts read values on pins. ApplyConfig and readFromStream replace the item list, and a changed
 * ProgID drops the connection so the next start connects afresh.
 */
#include "comm/io_OPC_DA2_Client.h"

#include "comm/DLG_OPC_DA2_Client.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QLoggingCategory>

#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcOpc, "velmarok.driver.opc")

namespace {

uint32_t Ticks() { return GetClock().TickCountMs(); }

// Put on a read pin in place of a number: the first when the item's quality is bad, the second
// when its text is no finite number.
constexpr Extended kBadQualityValue = -1E12L;
constexpr Extended kNoNumberValue = -1E13L;
// Qualities below this are bad; uncertain ones (0x40..0x7F) are usable.
constexpr uint16_t kUsableQuality = 64;

// The smallest record an item ID takes in a stream: its length.
constexpr size_t kMinItemRecord = 4;

} // namespace

TItemData& TItemList::Add(std::string itemId)
{
    // Items are held by pointer, so a reference returned here stays valid while more are added,
    // until Clear.
    auto item = std::make_unique<TItemData>();
    item->ItemID = std::move(itemId);
    items_.push_back(std::move(item));
    return *items_.back();
}

void TOPC_DA2_Client_Port::BuildPins(int count, bool read)
{
    // Old pins go first, so the port holds exactly count item pins plus, for writing, EN.
    FreePins();
    for (int n = 0; n < count; ++n) {
        const std::string k = std::to_string(n);
        // Read pins are "$R<n>"; a write pin "W<n>" gets its "$" only once ApplyConfig learns that
        // its item is text.
        if (read)
            AddPin("Read Item " + k, "$R" + k, 0, 5, false);
        else
            AddPin("Write Item " + k, "W" + k, 0, 5, false);
    }
    // EN is added last: PostWrites takes the final pin as EN and the pins before it as the items.
    if (!read)
        AddPin("Write Enable", "EN", 0, 5, false);
    SetInputPort(read);
}

TOPC_DA2_Client::TOPC_DA2_Client(bool read) : read_(read)
{
    // With no items yet, a read port starts with no pins and a write port with only EN.
    auto port = std::make_unique<TOPC_DA2_Client_Port>();
    Name = read ? "OPC Data Access V2 Client (Read)" : "OPC Data Access V2 Client (Write)";
    port->Name = read ? "Read items" : "Write items";
    port->BuildPins(0, read);
    // ItemPort casts Ports[0], so this port must stay the first and only one.
    FreePorts();
    Ports.push_back(std::move(port));
    BuildPinList();
    CopyAddressToPorts();
    HelpContext = kHelpContext;
}

TOPC_DA2_Client::~TOPC_DA2_Client()
{
    // The group goes before the server it belongs to.
    Group.Clear();
    Server.reset();
    Items.Clear();
}

void TOPC_DA2_Client::ReleaseServer()
{
    // Group before server, as in the destructor; GroupHandle is zeroed with the group.
    Group.Clear();
    GroupHandle = 0;
    Server.reset();
}

QDialog* TOPC_DA2_Client::CreateConfigDialog()
{
    return new TOPCclientDlg(nullptr);
}

void TOPC_DA2_Client::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* form = dynamic_cast<TOPCclientDlg*>(ConfigDialog);
    if (!form)
        return;
    form->lbUsedItems->clear();
    for (int i = 0; i < Items.Count(); ++i)
        form->lbUsedItems->addItem(QString::fromStdString(Items[i].ItemID));
    form->HostEdit->setText(QString::fromStdString(Host));
    form->cbServers->setEditText(QString::fromStdString(ProgID));
    form->seUpdateRate->setValue(UpdateRate);
}

void TOPC_DA2_Client::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    auto* form = dynamic_cast<TOPCclientDlg*>(ConfigDialog);
    // Without the dialog there is nothing to take; only the pin list is rebuilt.
    if (!form) {
        BuildPinList();
        return;
    }
    // Settings taken while running apply to a stopped interface, which is
    // started again with them.
    const bool wasRunning = Running;
    if (wasRunning)
        SimStop();
    const std::string progId = form->cbServers->currentText().trimmed().toStdString();
    // A different ProgID drops the connection so SimStart reaches the new server; with the same
    // ProgID the server object is kept.
    if (progId != ProgID)
        ReleaseServer();
    Host = form->HostEdit->text().trimmed().toStdString();
    ProgID = progId;
    UpdateRate = form->seUpdateRate->value();
    Name = ProgID;
    Items.Clear();
    for (int i = 0; i < form->lbUsedItems->count(); ++i)
        Items.Add(form->lbUsedItems->item(i)->text().toStdString());
    // Pins are rebuilt before the item types are known, so a text write item first gets a plain
    // "W<n>" pin.
    ItemPort().BuildPins(Items.Count(), read_);

    // One connection learns each item's type: text items get "$" pins.
    SimStart();
    // If SimStart fails to connect, the types stay VT_EMPTY and no "$" is added.
    auto& pins = ItemPort().Pins;
    for (int i = 0; i < Items.Count() && i < int(pins.size()); ++i) {
        TPin& p = *pins[size_t(i)];
        p.Name = Items[i].ItemID;
        // The rfind test keeps a pin that already starts with "$" from getting a second one.
        if (!read_ && Items[i].CanonicalType == VT_BSTR && p.ShortName.rfind('$', 0) != 0)
            p.ShortName = "$" + p.ShortName;
    }
    // The connection served only to learn the types; it is opened again only when the interface
    // was running before.
    SimStop();
    BuildPinList();
    if (wasRunning)
        SimStart();
}

void TOPC_DA2_Client::SimStart()
{
    if (Running)
        return;
    // Local sockets reach only the user's own programs: no security set-up.
    lastError_.clear();
    if (ProgID.empty())
        return;
    // A group left from an earlier start is removed on the server before it is cleared here.
    if (Group && Server)
        Server->RemoveGroup(Group.Handle, false);
    Group.Clear();
    if (!Server) {
        std::string error;
        Server = OpcDaBackend().Connect(Host, ProgID, error);
        if (!Server) {
            // The run goes on without this interface; its pins keep their values.
            lastError_ = error;
            qCWarning(lcOpc) << error.c_str();
            MessageBox(error, ByLanguage("Fehler", "Error", "Erreur"), MB_OK, MB_ICONERROR);
            return;
        }
    }
    // A negative update rate is sent as 0.
    AddOpcGroup(Server.get(), kGroupName, true, uint32_t(std::max(UpdateRate, 0)), 0, Group, GroupHandle);
    for (int i = 0; i < Items.Count(); ++i) {
        TItemData& item = Items[i];
        // A refused item keeps handle 0 and type 0.
        item.ServerHandle = 0;
        item.CanonicalType = VT_EMPTY;
        HRESULT itemError = S_OK;
        // Requesting VT_EMPTY lets the server report its canonical type, which PostWrites and the
        // "$" pins rely on.
        AddOpcItem(Group, item.ItemID, 0, VT_EMPTY, itemError, item.ServerHandle, item.CanonicalType);
    }
    // Each early return above skips the base start.
    TIOInterface::SimStart();
    // The first exchange comes one update rate after the start.
    LastExchange = Ticks();
    exchanging_ = false;
}

void TOPC_DA2_Client::SimStop()
{
    if (!Running)
        return;
    TIOInterface::SimStop();
    exchanging_ = false;
    // Tickets are cleared with the exchange, so replies still owed are no longer waited for.
    for (int i = 0; i < Items.Count(); ++i)
        Items[i].Ticket = 0;
    if (Group && Server)
        Server->RemoveGroup(Group.Handle, false);
    ReleaseServer();
}

void TOPC_DA2_Client::MachEsJetzt()
{
    if (!Running)
        return;
    const uint32_t now = Ticks();
    // While replies are owed no new exchange starts; this step only takes replies.
    if (exchanging_) {
        TakeReplies(now);
        return;
    }
    if (now < LastExchange)
        LastExchange = now;   // the counter wrapped
    // The sum is 64-bit so it cannot wrap: with LastExchange 4294967000 and rate 500 no exchange
    // comes until the counter wraps, which resets LastExchange and starts the wait again.
    if (uint64_t(now) < uint64_t(LastExchange) + uint64_t(std::max(UpdateRate, 0)))
        return;
    LastExchange = now;
    // Without a group nothing is posted, yet the timer has restarted, so the next try is one rate
    // later.
    if (!Group)
        return;
    posted_ = now;
    exchanging_ = read_ ? PostReads() : PostWrites();
    // Replies already in are taken in the same step.
    if (exchanging_)
        TakeReplies(now);
}

bool TOPC_DA2_Client::PostReads()
{
    // Only items that have a pin are read.
    const int n = std::min(Items.Count(), int(ItemPort().Pins.size()));
    bool any = false;
    for (int i = 0; i < n; ++i) {
        TItemData& item = Items[i];
        // A ticket of 0 means the call did not go out; TakeReplies skips such items.
        item.Ticket = Group.Server->PostRead(Group.Handle, item.ServerHandle);
        any |= item.Ticket != 0;
    }
    return any;
}

bool TOPC_DA2_Client::PostWrites()
{
    auto& pins = ItemPort().Pins;
    if (pins.empty())
        return false;
    TPin& en = *pins.back();
    const bool high = en.IsHigh();
    // A change of EN either way is an edge; on a rise every item is sent once, changed or not.
    const bool edge = high != en.LastState;
    if (edge)
        en.LastState = high;
    // With EN low nothing is sent, but its state was kept, so the next rise is seen.
    if (!high)
        return false;
    const int n = std::min(Items.Count(), int(pins.size()) - 1);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        TItemData& item = Items[i];
        TPin& p = *pins[size_t(i)];
        item.Ticket = 0;
        if (item.CanonicalType == VT_BSTR) {
            // Only changed text is sent: a pin still holding "ON" posts nothing until its text
            // changes or EN rises again.
            if (p.Text != p.LastText || edge) {
                item.ValueText = p.Text;
                item.Ticket = Group.Server->PostWrite(Group.Handle, item.ServerHandle, item.ValueText);
                p.LastText = p.Text;
            }
        } else {
            const Extended v = p.GetValue();
            if (v != p.LastValue || edge) {
                // A number goes as text with 15 significant digits and the local decimal point.
                item.ValueText = LocalizeDecimalPoint(ToGeneral(v, 15));
                item.Ticket = Group.Server->PostWrite(Group.Handle, item.ServerHandle, item.ValueText);
                p.LastValue = v;
            }
        }
        any |= item.Ticket != 0;
    }
    return any;
}

void TOPC_DA2_Client::TakeReplies(uint32_t now)
{
    bool waiting = false, lost = false;
    TOpcReply reply;
    for (int i = 0; i < Items.Count(); ++i) {
        TItemData& item = Items[i];
        if (item.Ticket == 0)
            continue;
        // TakeReply gives 0 while pending, a negative value when the call is lost, a positive one
        // with a reply; after one loss the remaining tickets are not asked and count as lost.
        const int got = lost ? -1 : Group.Server->TakeReply(item.Ticket, reply);
        if (got == 0) {
            waiting = true;
            continue;
        }
        item.Ticket = 0;
        if (got < 0) {
            lost = true;
            continue;
        }
        // A failed read keeps the item's last value and quality, which ShowRead shows again.
        if (read_ && Succeeded(reply.Hr)) {
            item.Quality = reply.Quality;
            // Floating types get the local decimal point; other types pass as the server sent
            // them.
            item.ValueText = reply.Type == VT_R4 || reply.Type == VT_R8 ? LocalizeDecimalPoint(std::move(reply.Value))
                                                                        : std::move(reply.Value);
        }
        if (read_)
            ShowRead(i);
    }
    if (waiting && !lost) {
        if (now < posted_)
            posted_ = now; // the counter wrapped
        // Unsigned tick difference; under the time-out, later steps keep taking replies.
        if (now - posted_ < uint32_t(kOpcCallTimeoutMs))
            return;
        // The server stopped answering: the connection ends, as a call's
        // time-out ends it, and the pins keep their values.
        qCWarning(lcOpc) << ProgID.c_str() << "did not answer within" << kOpcCallTimeoutMs << "ms";
        Group.Server->GiveUp();
    }
    // Reached when every reply came, a call was lost or the server was given up: the exchange ends
    // with no ticket left.
    for (int i = 0; i < Items.Count(); ++i)
        Items[i].Ticket = 0;
    exchanging_ = false;
}

void TOPC_DA2_Client::ShowRead(int i)
{
    auto& pins = ItemPort().Pins;
    if (i >= int(pins.size()))
        return;
    TItemData& item = Items[i];
    TPin& p = *pins[size_t(i)];
    const Extended v = TextToNumber(item.ValueText);
    // The text is shown whether or not it reads as a number.
    p.SetValue(std::isfinite(double(v)) ? v : kNoNumberValue);
    p.Text = item.ValueText;
    // Bad quality overrides value and text: quality 0 shows -1E12 and "bad item quality (0)",
    // while an uncertain 64 keeps the read value.
    if (item.Quality < kUsableQuality) {
        p.SetValue(kBadQualityValue);
        p.Text = "bad item quality (" + std::to_string(item.Quality) + ")";
    }
}

void TOPC_DA2_Client::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    // Record order Host, ProgID, rate, item count, IDs; readFromStream reads it back in that
    // order.
    w.WriteString(Host);
    w.WriteString(ProgID);
    w.WriteInteger(UpdateRate);
    w.WriteInteger(Items.Count());
    for (int i = 0; i < Items.Count(); ++i)
        w.WriteString(Items[i].ItemID);
}

void TOPC_DA2_Client::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    std::string host = r.ReadString();
    std::string progId = r.ReadString();
    const int32_t rate = r.ReadInteger();
    // The count's position goes into the error report.
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    // Each ID takes at least its four-byte length, so 40 bytes left allow at most 10 items; a
    // negative count fails too.
    if (n < 0 || size_t(n) > r.stream().remaining() / kMinItemRecord)
        r.fail("item count " + std::to_string(n) + " exceeds what the stream holds", at);
    // IDs are read into locals first, so a record that fails partway leaves the interface as it
    // was.
    std::vector<std::string> ids;
    ids.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        ids.push_back(r.ReadString());
    // Only a whole record changes the interface.
    if (progId != ProgID)
        ReleaseServer();
    Host = std::move(host);
    ProgID = std::move(progId);
    UpdateRate = rate;
    Items.Clear();
    for (std::string& id : ids)
        Items.Add(std::move(id));
    // An empty ProgID keeps the current Name.
    if (!ProgID.empty())
        Name = ProgID;
}

} // namespace vk
