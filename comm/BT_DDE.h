#pragma once
// Circuit components that exchange texts with other programs of this system
// over the DDE layer (comm/DdeLink.h): a server that publishes each input as
// an item of the program's own service, a client that follows one item of
// another program's service, and a client that also pokes a text into it.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

class TDdeClientConv;
class TDdeClientItem;
class TDdeServerItem;

extern const TComponentRow kDdeServerRow, kDdeClientRow, kDdeClientPokeRow;

class TBT_DDE_Server : public TStamped<TGrundBT, kDdeServerRow> {
    VK_CLASS(TBT_DDE_Server)
public:
    TBT_DDE_Server();
    ~TBT_DDE_Server() override;

    void Paint(TCanvas& canvas) override;
    int EditProperties() override;
    void NameInputs() override;
    void Calculate() override;
    void SimStart() override;
    void SetDdeServerPath(const std::string& path) override;
    void CreateDdeServerItems() override;

    // The item name of input i: sheet path + "_" + prefix + number + "_S" + i.
    std::string ItemName(int i) const;
    void ClearItems();
    const std::vector<std::unique_ptr<TDdeServerItem>>& Items() const { return items_; }

    std::string SheetPath = "MAIN";
    bool Turn = false;
    int32_t ItemIndex = 0;

private:
    std::vector<std::unique_ptr<TDdeServerItem>> items_;
};

class TBT_DDE_Client : public TStamped<TGrundBT, kDdeClientRow> {
    VK_CLASS(TBT_DDE_Client)
public:
    TBT_DDE_Client();
    ~TBT_DDE_Client() override;

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void SimStop() override;
    void LinkDdeClients() override;
    void FreeDdeConversations() override;

    // The conversation this client uses in a run (shared by the clients
    // with the same service and topic), or none.
    TDdeClientConv* Conversation() const { return conv_; }

    std::string Service, Topic, Item;
    bool Connected = false;
    std::string LastText;

protected:
    std::unique_ptr<TDdeClientItem> ClientItem;

private:
    void tryLink();
    TDdeClientConv* conv_ = nullptr;
    int64_t lastRetryPeriod_ = -1;
};

class TBT_DDE_Client_Poke : public TBT_DDE_Client {
    VK_CLASS(TBT_DDE_Client_Poke)
public:
    TBT_DDE_Client_Poke();
    void Calculate() override;

    bool LastClock = false;
};

void RegisterDdeClasses();

} // namespace vk
