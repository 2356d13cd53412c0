// src/platform/scene/component.cpp - where components live: pools by size.
#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

#include "platform/core/slot_pool.h"
#include "platform/scene/component.h"

namespace platform {

namespace {

// Sizes round up to a multiple of 8, the most any component needs aligned (makeComponent checks
// it), where the heap would round to 16 and add its header. Larger components go to the heap.
// Under the address sanitizer every component is its own heap block, so that a use after
// removal is still caught.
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

std::size_t slotBytesOf(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + kGranule - 1) / kGranule * kGranule;
}

// One pool per size, made on first use and kept for the process: a component removed during the
// process's own teardown still has its pool to go back to.
SlotPool& poolFor(std::size_t slotBytes) {
    static auto* pools = new std::array<SlotPool*, kLargestPooled / kGranule>{};
    SlotPool*& pool = (*pools)[slotBytes / kGranule - 1];
    if (!pool) pool = new SlotPool(slotBytes, kChunkBytes / slotBytes);
    return *pool;
}

}   // namespace

std::uint16_t detail::nextComponentTypeNumber() {
    static std::uint16_t last = 0;   // 0 is no class's
    return ++last;
}

void* detail::takePooled(std::size_t bytes) {
    const std::size_t slot = slotBytesOf(bytes);
    if (!kPooled || slot > kLargestPooled) return ::operator new(bytes);
    return poolFor(slot).take();
}

void detail::givePooled(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    const std::size_t slot = slotBytesOf(bytes);
    if (!kPooled || slot > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    poolFor(slot).give(block);
}

void* Component::operator new(std::size_t size) { return detail::takePooled(size); }

void Component::operator delete(void* p, std::size_t size) noexcept { detail::givePooled(p, size); }

}   // namespace platform
