// src/platform/core/slot_pool.h - memory for many things of one size: slots cut from chunks, a
// freed slot handed out again first. No heap header per slot and nothing kept per free slot; the
// chunks go with the pool. Main thread only, like the scene.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class SlotPool {
public:
    // Slots are aligned as the heap aligns (alignof(std::max_align_t)) when slotBytes is a multiple
    // of that, and to slotBytes' own largest power-of-two factor otherwise.
    SlotPool(std::size_t slotBytes, std::size_t slotsPerChunk)
        : slotBytes_(slotBytes < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotBytes),
          chunkBytes_(slotBytes_ * slotsPerChunk) {}
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    void* take() {
        if (free_) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (unusedBytes_ < slotBytes_) {
            chunks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[chunkBytes_]));   // left unset
            unused_ = chunks_.back().get();
            unusedBytes_ = chunkBytes_;
        }
        void* slot = unused_;   // the lowest address of a chunk first
        unused_ += slotBytes_;
        unusedBytes_ -= slotBytes_;
        return slot;
    }
    void give(void* slot) noexcept { free_ = new (slot) FreeSlot{free_}; }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    std::size_t slotBytes_, chunkBytes_;
    FreeSlot* free_ = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::byte* unused_ = nullptr;   // the rest of the newest chunk
    std::size_t unusedBytes_ = 0;
};

}   // namespace platform
