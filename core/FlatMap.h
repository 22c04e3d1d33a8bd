#pragma once
// A hash map of 64-bit keys (integers or pointers) kept in one array with
// linear probing: no allocation per entry and neighbouring slots in one cache
// line, for the large point and object look-ups of editing passes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk {

// An object's address as a key.
inline uint64_t AddressKey(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

template <class V>
class TFlatMap {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }

    void clear()
    {
        if (size_ == 0)
            return;
        // A table grown large once and holding a few entries now (a small
        // edit after a whole sheet was normalised) is let go rather than
        // swept slot by slot.
        if (slots_.size() > 1024 && size_ * 16 < slots_.size()) {
            std::vector<Slot>().swap(slots_);
            size_ = 0;
            return;
        }
        for (Slot& s : slots_)
            s.used = false;
        size_ = 0;
    }

    // Room for n entries without growing.
    void reserve(size_t n)
    {
        size_t cap = 16;
        while (cap * 7 / 10 < n)
            cap *= 2;
        if (cap > slots_.size())
            rehash(cap);
    }

    V* find(uint64_t key)
    {
        // An empty map kept large from an earlier use answers without
        // touching its slots.
        if (size_ == 0)
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (!s.used)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    const V* find(uint64_t key) const { return const_cast<TFlatMap*>(this)->find(key); }

    // The value of key, made with V() when missing; second: it was made.
    std::pair<V*, bool> emplace(uint64_t key, const V& value = V())
    {
        if ((size_ + 1) * 10 > slots_.size() * 7)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = Slot{key, value, true};
                ++size_;
                return {&s.value, true};
            }
            if (s.key == key)
                return {&s.value, false};
        }
    }
    V& operator[](uint64_t key) { return *emplace(key).first; }

    // Removes key; the entries after it in its run move back, so that every
    // search still ends at the first free slot.
    bool erase(uint64_t key)
    {
        if (size_ == 0)
            return false;
        size_t i = home(key);
        for (;; i = (i + 1) & mask()) {
            if (!slots_[i].used)
                return false;
            if (slots_[i].key == key)
                break;
        }
        for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
            if (!slots_[j].used)
                break;
            const size_t h = home(slots_[j].key);
            // Entry j may fill the hole at i when i lies cyclically in [h, j).
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].used = false;
        --size_;
        return true;
    }

private:
    struct Slot {
        uint64_t key = 0;
        V value{};
        bool used = false;
    };
    size_t mask() const { return slots_.size() - 1; }
    size_t home(uint64_t key) const
    {
        // splitmix64's finaliser: packed points and aligned pointers both spread.
        key ^= key >> 30;
        key *= 0xbf58476d1ce4e5b9ull;
        key ^= key >> 27;
        key *= 0x94d049bb133111ebull;
        key ^= key >> 31;
        return size_t(key) & mask();
    }
    void rehash(size_t cap)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(cap, Slot{});
        size_ = 0;
        for (const Slot& s : old)
            if (s.used)
                emplace(s.key, s.value);
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

} // namespace vk
