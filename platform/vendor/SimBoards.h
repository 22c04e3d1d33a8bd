#pragma once
// What the simulated card libraries share: a journal of every library call
// (one line a call: the entry's name and its arguments in decimal, in the
// order the driver passed them), and per board a presence flag and a file of
// named registers that the library's entries and the tests both reach.
//
// Everything has internal linkage: each simulated library keeps its own copy.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

template <int Boards, int Regs, int Slots> struct TSimBoards {
    // Register names, one per register, given by the library.
    const char* const* names;
    bool present[Boards];
    uint32_t reg[Boards][Regs][Slots];
    std::string log;
    // What a call the board took returns (see Sim_SetSuccessResult).
    int32_t ok = 0;

    explicit TSimBoards(const char* const* registerNames) : names(registerNames)
    {
        // Room for many steps of calls without growing.
        log.reserve(1 << 20);
        Reset(true);
    }
    void Reset(bool allPresent)
    {
        for (bool& p : present)
            p = allPresent;
        std::memset(reg, 0, sizeof reg);
        log.clear();
        ok = 0;
    }
    bool Present(int32_t board) const { return board >= 0 && board < Boards && present[board]; }
    int Find(const char* name) const
    {
        for (int i = 0; i < Regs; ++i)
            if (name && names[i] && std::strcmp(names[i], name) == 0)
                return i;
        return -1;
    }
    // The register slot, or null for a bad board, name or index.
    uint32_t* At(int32_t board, int r, int32_t slot)
    {
        if (board < 0 || board >= Boards || r < 0 || r >= Regs || slot < 0 || slot >= Slots)
            return nullptr;
        return &reg[board][r][slot];
    }
    uint32_t Get(int32_t board, int r, int32_t slot)
    {
        uint32_t* p = At(board, r, slot);
        return p ? *p : 0;
    }
    void Put(int32_t board, int r, int32_t slot, uint32_t v)
    {
        if (uint32_t* p = At(board, r, slot))
            *p = v;
    }
    void Log(const char* entry, std::initializer_list<long long> args)
    {
        log += entry;
        for (long long a : args) {
            log += ' ';
            log += std::to_string(a);
        }
        log += '\n';
    }
    int32_t CopyLog(char* buffer, int32_t size) const
    {
        if (buffer && size > 0) {
            const size_t n = log.size() < size_t(size - 1) ? log.size() : size_t(size - 1);
            std::memcpy(buffer, log.data(), n);
            buffer[n] = 0;
        }
        return int32_t(log.size());
    }
};

} // namespace

// The control entries every simulated card library exports (SimControl.h),
// over its TSimBoards object S and its power-on routine (PowerOn).
#define VK_SIM_CONTROL_ENTRIES(S, PowerOn)                                                                  \
    extern "C" {                                                                                           \
    void Sim_Reset(void) { PowerOn(); }                                                                    \
    void Sim_SetPresent(int32_t board, int32_t present)                                                    \
    {                                                                                                      \
        if (board >= 0 && board < int32_t(sizeof(S.present) / sizeof(S.present[0])))                      \
            S.present[board] = present != 0;                                                               \
    }                                                                                                      \
    void Sim_Set(int32_t board, const char* name, int32_t slot, uint32_t value)                            \
    {                                                                                                      \
        S.Put(board, S.Find(name), slot, value);                                                           \
    }                                                                                                      \
    uint32_t Sim_Get(int32_t board, const char* name, int32_t slot) { return S.Get(board, S.Find(name), slot); } \
    int32_t Sim_CallLog(char* buffer, int32_t size) { return S.CopyLog(buffer, size); }                    \
    void Sim_ClearCalls(void) { S.log.clear(); }                                                           \
    }

// The control entry of the libraries whose result codes their drivers do
// not look at (SimControl.h, Sim_SetSuccessResult).
#define VK_SIM_SUCCESS_ENTRY(S)                                                                             \
    extern "C" {                                                                                           \
    void Sim_SetSuccessResult(int32_t result) { S.ok = result; }                                           \
    }
