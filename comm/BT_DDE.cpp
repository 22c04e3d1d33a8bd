/*
 * Implements the DDE server and client components. A server turns each input into an item of the
 * shared server conversation, named after the sheet path, prefix and number. A round robin kept in
 * file-wide state lets all servers together update at most one item per millisecond. Clients that
 * name the same service and topic share one conversation, held in a static list with its users. A
 * client retries its link every 3 s while disconnected, and copies the item's text to its output
 * only when that text changes. The poke client also sends its text input to the item on each
 * falling edge of its clock input.
 */
#include "comm/BT_DDE.h"

#include "comm/DdeLink.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <algorithm>

namespace vk {

// Server row: four inputs by default, adjustable from 1 to 16, and no outputs.
const TComponentRow kDdeServerRow{
    .ClassName = "TBT_DDE_Server", .Prefix = {"DDES"},
    .DefaultName = {"DDE Server", "DDE server", "Serveur DDE"}, .HelpContext = 18859, .Inputs = 4,
    .Outputs = 0, .MinInputs = 1, .MaxInputs = 16, .HasDialog = true};
const TComponentRow kDdeClientRow{
    .ClassName = "TBT_DDE_Client", .Prefix = {"DDEC"},
    .DefaultName = {"DDE Client", "DDE client", "Client DDE"}, .HelpContext = 18862, .Inputs = 0,
    .Outputs = 1, .OutputNames = "$", .HasDialog = true};
// The poke client keeps the plain client's name and help context but adds two inputs, a text and a
// clock.
const TComponentRow kDdeClientPokeRow{
    .ClassName = "TBT_DDE_Client_Poke", .Prefix = {"DDECP"},
    .DefaultName = {"DDE Client", "DDE client", "Client DDE"}, .HelpContext = 18862, .Inputs = 2,
    .Outputs = 1, .InputNames = "$ |CLK", .OutputNames = "$", .HasDialog = true};

namespace {

// The round robin of all server components: whose turn it is and when the
// last item was updated, so that the whole program updates at most one
// item per millisecond.
TBT_DDE_Server* gTurn = nullptr;
// Performance-counter ticks of the last item update by any server, compared against the counter
// frequency in Calculate.
int64_t gLastUpdate = 0;

// The client conversations of a run, one per service and topic, and the
// clients that use each.
struct TConvEntry {
    // The entry owns its conversation; Users only points at clients and owns none.
    std::unique_ptr<TDdeClientConv> Conv;
    std::vector<TBT_DDE_Client*> Users;
};
// A function-local static, built on first use and kept across runs.
std::vector<std::unique_ptr<TConvEntry>>& conversations()
{
    static std::vector<std::unique_ptr<TConvEntry>> list;
    return list;
}

// Reuses the entry whose service and topic match the client's, creating one if none does, then
// appends the client to its users. LinkDdeClients leaves any previous conversation first, so a
// linking client is not listed twice.
TDdeClientConv* useConversation(TBT_DDE_Client& client)
{
    auto& list = conversations();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) {
        return e->Conv->Service() == client.Service && e->Conv->Topic() == client.Topic;
    });
    if (it == list.end()) {
        auto e = std::make_unique<TConvEntry>();
        e->Conv = std::make_unique<TDdeClientConv>(client.Service, client.Topic);
        // The entry lives on the heap, so this pointer stays valid when the vector grows and moves
        // its unique_ptrs.
        TConvEntry* raw = e.get();
        // The other program closed the conversation: its clients retry.
        e->Conv->OnClose = [raw] {
            for (TBT_DDE_Client* c : raw->Users)
                c->Connected = false;
        };
        list.push_back(std::move(e));
        // Re-derived after push_back, which may have invalidated the old iterator.
        it = list.end() - 1;
    }
    (*it)->Users.push_back(&client);
    return (*it)->Conv.get();
}

// Removes every occurrence of the client from the entry that owns conv. When the last user leaves,
// erasing the entry destroys the conversation.
void leaveConversation(TBT_DDE_Client& client, TDdeClientConv* conv)
{
    auto& list = conversations();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->Conv.get() != conv)
            continue;
        auto& users = (*it)->Users;
        users.erase(std::remove(users.begin(), users.end(), &client), users.end());
        // The erase invalidates it, which is harmless because the function returns straight after.
        if (users.empty())
            list.erase(it);
        return;
    }
}

void paintDde(TGrundBT& c, TCanvas& canvas)
{
    // The qualified call uses the base painting and skips virtual dispatch, which would lead back
    // into the overriding Paint.
    c.TGrundBT::Paint(canvas);
    c.DrawVerticalCaption(canvas, "DDE", c.Colour);
}

} // namespace

// ---------------------------------------------------------------- server

TBT_DDE_Server::TBT_DDE_Server() = default;

// Drops the shared turn if this server holds it, so Calculate never follows a pointer to a
// destroyed server.
TBT_DDE_Server::~TBT_DDE_Server()
{
    if (gTurn == this)
        gTurn = nullptr;
    ClearItems();
}

void TBT_DDE_Server::Paint(TCanvas& canvas)
{
    paintDde(*this, canvas);
}

void TBT_DDE_Server::NameInputs()
{
    NameRun(true, 0, "S", InputCount);
}

// For example, SheetPath MAIN, Prefix DDES, Number 3 and i = 1 give MAIN_DDES3_S1.
std::string TBT_DDE_Server::ItemName(int i) const
{
    return SheetPath + "_" + Prefix + std::to_string(Number) + "_S" + std::to_string(i);
}

void TBT_DDE_Server::SetDdeServerPath(const std::string& path)
{
    // The old items go at once, and items under the new path appear only when CreateDdeServerItems
    // runs again.
    SheetPath = path;
    ClearItems();
}

void TBT_DDE_Server::ClearItems()
{
    for (auto& i : items_)
        i->Detach();
    items_.clear();
}

void TBT_DDE_Server::CreateDdeServerItems()
{
    // Called again when components are renumbered: the old names go first.
    ClearItems();
    // An unnumbered component publishes no items, so items_ stays empty.
    if (Number <= 0)
        return;
    TDdeServerConv& conv = TDdeServerConv::Shared();
    for (int i = 0; i < InputCount; ++i)
        items_.push_back(std::make_unique<TDdeServerItem>(ItemName(i), conv, "0"));
}

int TBT_DDE_Server::EditProperties()
{
    const int result = EditInputCount(*this);
    // One item per input, whatever the dialog's result.
    CreateDdeServerItems();
    return result;
}

void TBT_DDE_Server::SimStart()
{
    // Every server's start resets the shared time, so the first update waits at least a
    // millisecond after the last server started. ItemIndex is pre-incremented in Calculate, so
    // with four inputs the updates go 1, 2, 3, 0, 1 and so on.
    gLastUpdate = GetClock().PerformanceCounter();
    ItemIndex = 0;
}

void TBT_DDE_Server::Calculate()
{
    const IClock& clock = GetClock();
    const int64_t now = clock.PerformanceCounter();
    // The check holds while less than a millisecond has passed. At a frequency of 10,000,000 ticks
    // per second, 10,000 ticks must pass.
    if ((now - gLastUpdate) * 1000 < clock.PerformanceFrequency())
        return;
    // The turn is taken when no server holds it or its holder has already given it up.
    if (!gTurn || !gTurn->Turn)
        gTurn = this;
    if (gTurn != this)
        return;
    // A holder that has just updated clears its flag and returns. The pass leaves gLastUpdate
    // alone, so the next server can update in the same millisecond. A lone server therefore
    // updates on at most every second call that passes the time check.
    if (Turn) {
        Turn = false;   // the next server that calculates takes the turn
        return;
    }
    gLastUpdate = now;
    if (++ItemIndex >= InputCount)
        ItemIndex = 0;
    // items_ can be shorter than InputCount, for instance empty when Number is 0 or when the items
    // were cleared.
    if (size_t(ItemIndex) < items_.size())
        items_[size_t(ItemIndex)]->SetText(InputText(ItemIndex));
    Turn = true;
}

// ---------------------------------------------------------------- client

TBT_DDE_Client::TBT_DDE_Client() : ClientItem(std::make_unique<TDdeClientItem>()) {}

// Leaving the conversation here keeps a destroyed client out of its users, which OnClose walks.
TBT_DDE_Client::~TBT_DDE_Client()
{
    FreeDdeConversations();
}

void TBT_DDE_Client::Paint(TCanvas& canvas)
{
    paintDde(*this, canvas);
}

void TBT_DDE_Client::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    w.WriteString(Service);
    w.WriteString(Topic);
    w.WriteString(Item);
}

// Fields are read in the order SaveToStream writes them.
void TBT_DDE_Client::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    Service = r.ReadString();
    Topic = r.ReadString();
    Item = r.ReadString();
}

int TBT_DDE_Client::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), 0);
    std::string service = Service, topic = Topic, item = Item;
    dlg.PropScrollbox->AddEdit(Translate("Server"), service, 255, 200);
    dlg.PropScrollbox->AddEdit(Translate("Thema"), topic, 255, 200);
    dlg.PropScrollbox->AddEdit(Translate("Objekt"), item, 255, 200);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    if (result == 1) {
        Service = service;
        Topic = topic;
        Item = item;
    }
    optionRows.Apply(*this);
    return result;
}

// Joins the shared conversation for this service and topic, records whether the link succeeded,
// and binds the item to it.
void TBT_DDE_Client::LinkDdeClients()
{
    FreeDdeConversations();
    conv_ = useConversation(*this);
    Connected = conv_->SetLink();
    ClientItem->SetConv(conv_);
}

void TBT_DDE_Client::FreeDdeConversations()
{
    if (!conv_)
        return;
    ClientItem->SetConv(nullptr);
    leaveConversation(*this, conv_);
    conv_ = nullptr;
    Connected = false;
}

// The item name is set here only when already connected; otherwise tryLink sets it once a link
// succeeds. Setting lastRetryPeriod_ to -1 marks the first retry of the run.
void TBT_DDE_Client::SimStart()
{
    if (Connected)
        ClientItem->SetItemName(Item);
    LastText += "x";   // the first text read is always put out
    lastRetryPeriod_ = -1;
}

// The item is unbound but conv_ and this client's place among its users are kept; only
// FreeDdeConversations or the destructor give them up.
void TBT_DDE_Client::SimStop()
{
    TGrundBT::SimStop();
    Connected = false;
    ClientItem->SetConv(nullptr);
}

void TBT_DDE_Client::tryLink()
{
    // A retry every 3 s of the tick count: in the first step of each period.
    const int64_t period = GetClock().TickCountMs() / 3000;
    if (period == lastRetryPeriod_)
        return;
    const bool first = lastRetryPeriod_ < 0;
    lastRetryPeriod_ = period;
    // At 7,500 ms the first call records period 2 and skips the try, so the first attempt comes at
    // 9,000 ms, at the start of period 3.
    if (first && GetClock().TickCountMs() % 3000 != 0)
        return;
    // Without a conversation from LinkDdeClients, no retry is made.
    if (!conv_)
        return;
    Connected = conv_->SetLink();
    if (Connected) {
        ClientItem->SetConv(conv_);
        ClientItem->SetItemName(Item);
    }
}

void TBT_DDE_Client::Calculate()
{
    if (!Connected) {
        tryLink();
        return;
    }
    const std::string& text = ClientItem->Text();
    if (text != LastText) {
        LastText = text;
        SetOutputText(0, text);
    }
}

TBT_DDE_Client_Poke::TBT_DDE_Client_Poke()
{
    Row = &kDdeClientPokeRow;
}

// While disconnected LastClock is not updated, so the first connected step compares against the
// level seen before the link dropped.
void TBT_DDE_Client_Poke::Calculate()
{
    TBT_DDE_Client::Calculate();
    if (!Connected || !Conversation())
        return;
    const bool level = InputHigh(1);
    // A text is sent only when the clock goes from high to low; a rise merely records the level.
    if (level == LastClock)
        return;
    LastClock = level;
    if (!level) {
        // Texts go through a buffer of 1000 characters; longer ones are cut.
        std::string text = InputText(0);
        if (text.size() > 1000)
            text.resize(1000);
        Conversation()->PokeData(Item, text);
    }
}

// The poke client is registered by name with a factory of its own, and its row is added
// separately.
void RegisterDdeClasses()
{
    RegisterClass<TBT_DDE_Server>();
    RegisterClass<TBT_DDE_Client>();
    // The poke client has a row of its own, not its base's.
    RegisterClass(TBT_DDE_Client_Poke::StaticClassName(),
                  [] { return std::unique_ptr<TBauteil>(new TBT_DDE_Client_Poke); });
    AddComponentRow(kDdeClientPokeRow);
}

} // namespace vk
