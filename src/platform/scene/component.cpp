// src/platform/scene/component.cpp - where components live: pools by size.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

namespace {

// Sizes round up to a multiple of 8, the most any component needs aligned (makeComponent checks
// it), where the heap would round to 16 and add its header; a pool per size hands out slots
// from chunks it never gives back, so a scene that loads again reuses them. Larger components go
// to the heap. Under the address sanitizer every component is its own heap block, so that a use
// after removal is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = kComponentAlignment;
constexpr std::size_t kLargestPooled = 1024;
constexpr std::size_t kChunkBytes = 32 * 1024;

struct FreeSlot {
    FreeSlot* next;
};

struct SizePool {
    FreeSlot* free = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* unused = nullptr;   // the rest of the newest chunk
    std::size_t unusedBytes = 0;

    void* take(std::size_t slotBytes) {
        if (free) {
            FreeSlot* slot = free;
            free = slot->next;
            return slot;
        }
        if (unusedBytes < slotBytes) {
            const std::size_t bytes = std::max(kChunkBytes, slotBytes);
            chunks.push_back(std::unique_ptr<std::byte[]>(new (std::align_val_t(kGranule)) std::byte[bytes]));
            unused = chunks.back().get();
            unusedBytes = bytes;
        }
        void* slot = unused;
        unused += slotBytes;
        unusedBytes -= slotBytes;
        return slot;
    }
    void give(void* p) { free = new (p) FreeSlot{free}; }
};

// Main thread only, like the scene itself.
SizePool& poolFor(std::size_t slotBytes) {
    static SizePool pools[kLargestPooled / kGranule];
    return pools[slotBytes / kGranule - 1];
}

std::size_t slotBytesOf(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + kGranule - 1) / kGranule * kGranule;
}

}   // namespace

void* Component::operator new(std::size_t size) {
    const std::size_t slot = slotBytesOf(size);
    if (!kPooled || slot > kLargestPooled) return ::operator new(size);
    return poolFor(slot).take(slot);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t slot = slotBytesOf(size);
    if (!kPooled || slot > kLargestPooled) {
        ::operator delete(p);
        return;
    }
    poolFor(slot).give(p);
}

}   // namespace platform
