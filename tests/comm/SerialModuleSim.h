#pragma once
// A scripted module of the family on the master side of a pseudo-terminal
// that a COM number leads to: every request of the module's size is recorded
// and handed to the answer function, whose reply goes back (an empty one:
// silence). Holds its own serial-port table, so the test's interfaces find
// the mapped port.
#include "hardware/serial/IO_srial.h"
#include "support/PtyDevice.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vk::test {

class SerialModuleSim {
public:
    using AnswerFn = std::function<std::string(const std::string& request)>;

    SerialModuleSim(int com, size_t requestSize, AnswerFn answer)
        : answer_(std::move(answer)),
          dev([this, requestSize](std::string& pending) {
              std::string out;
              std::lock_guard<std::mutex> g(m_);
              while (pending.size() >= requestSize) {
                  requests_.push_back(pending.substr(0, requestSize));
                  out += answer_(requests_.back());
                  pending.erase(0, requestSize);
              }
              return out;
          })
    {
        map.Map(com, dev.SlavePath());
    }

    // The requests received so far, as sent.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(m_);
        return requests_;
    }

    // Runs f under the lock the answers are made under: how the test's
    // thread changes what the module answers, once its device runs.
    template <class F> void Locked(F f)
    {
        std::lock_guard<std::mutex> g(m_);
        f();
    }

private:
    std::mutex m_;
    std::vector<std::string> requests_;
    AnswerFn answer_;

public:
    ScopedComMap map;
    PtyDevice dev;
    TSerialPortTable table;
};

} // namespace vk::test
