#pragma once
// A local OPC data-access server of this system: serves named items, each
// with a data type, a value and a quality, to the OPC clients of programs of
// the same user on this machine, and takes their writes. It listens on its
// socket (comm/OpcWire.h) in a thread of its own, so a client in the same
// program, which waits for each answer, is served all the same.
//
// Its items may be read and changed from any thread.
#include "comm/OpcWire.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace vk {

class TOpcLocalServer {
public:
    struct TItem {
        std::string Id;
        VARTYPE Type = VT_R8;
        std::string Value = "0";
        uint16_t Quality = OPC_QUALITY_GOOD;
    };

    // An empty class id is made from the ProgID, the same for every start.
    explicit TOpcLocalServer(std::string progId, std::string classId = {}, std::string vendor = "Velmarok",
                             std::string description = "Velmarok OPC item server");
    ~TOpcLocalServer();
    TOpcLocalServer(const TOpcLocalServer&) = delete;
    TOpcLocalServer& operator=(const TOpcLocalServer&) = delete;

    const std::string& ProgId() const { return progId_; }
    const std::string& ClassId() const { return classId_; }

    // Adds an item, or replaces the one of that ID. The value is converted to
    // the type; false (with the reason) for an empty ID, an unknown type or a
    // value that is no number of a numeric type.
    bool SetItem(const TItem& item, std::string* error = nullptr);
    // A new value and quality for an item; false when there is no such item
    // or the value does not convert.
    bool SetValue(const std::string& id, const std::string& value, uint16_t quality = OPC_QUALITY_GOOD);
    bool Item(const std::string& id, TItem& out) const;
    std::vector<TItem> Items() const;

    // Listens on the ProgID's socket; false with the reason when the ProgID
    // is invalid, there is no socket folder, or another live server has it.
    bool Start(std::string* error = nullptr);
    // Closes the socket and every client's connection.
    void Stop();
    bool Serving() const { return thread_ != nullptr; }

    // The writes of clients since the last call, as (item ID, text as
    // written), in the order they came.
    std::vector<std::pair<std::string, std::string>> TakeWrites();
    // Called on the server's thread after each accepted write.
    std::function<void(const std::string& id, const std::string& text)> OnWrite;
    // Requests answered so far.
    uint64_t RequestCount() const;

    // The text a value has as an item of the type ("True"/"False" for
    // Booleans, numbers with "."); false when it does not convert. Numbers
    // may come with "." or ",".
    static bool ConvertValue(VARTYPE type, const std::string& text, std::string& out);

private:
    struct TState;
    void run(std::shared_ptr<TState> state);

    std::string progId_, classId_, vendor_, description_;
    std::shared_ptr<TState> state_;
    QThread* thread_ = nullptr;
};

} // namespace vk
