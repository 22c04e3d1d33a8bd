// Simulated EasyBus library. Every call is journalled (ControlSim.h). A
// transaction takes value "delay" milliseconds (0 after a reset) and answers
// value = the value sent + "add" (slot 0), integer = address * 100 +
// function, priority = the priority sent + 1. Value "running" tells how many
// transactions run now, "overlaps" how often two ran at once.
#include "B32E.h"
#include "../ControlSim.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
TControlSim S;
std::mutex M;
std::atomic<int> Running{0};
std::atomic<int> Overlaps{0};
} // namespace

extern "C" {

int32_t EBOpenCom(int32_t com, int32_t baud, int32_t converter)
{
    std::lock_guard<std::mutex> g(M);
    S.Log("EBOpenCom", nullptr, {N(com), N(baud), N(converter)});
    return 0;
}

int32_t EBCloseCom()
{
    std::lock_guard<std::mutex> g(M);
    S.Log("EBCloseCom", nullptr, {});
    return 0;
}

int32_t EBTransmit(int32_t address, int32_t function, int32_t* priority, double* value, int32_t* integer)
{
    double delay, add;
    {
        std::lock_guard<std::mutex> g(M);
        S.Log("EBTransmit", nullptr, {N(address), N(function), N(*priority), R(*value), N(*integer)});
        delay = S.Get("delay", 0);
        add = S.Get("add", 0);
    }
    if (++Running > 1)
        ++Overlaps;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay));
    *value += add;
    *integer = address * 100 + function;
    *priority += 1;
    --Running;
    return 0;
}

// Control entries of this simulation.
int32_t EBSim_Running(void) { return Running.load(); }
int32_t EBSim_Overlaps(void) { return Overlaps.load(); }

void GetType() {}
void GetUnit() {}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)
