// src/platform/core/chunked_vector.h - a list kept in fixed-size chunks: a growing group's entries
// are never copied into a buffer twice as large, nor keep half of one unused, and an entry stays
// where it is while the list grows.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

template <class T, std::size_t kChunk = 256> class ChunkedVector {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    T& back() { return (*this)[size_ - 1]; }
    // A new entry, as T{} makes it.
    T& emplace_back() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
        return (*this)[size_++];
    }
    // Calls `f` on every entry in order, a chunk at a time; `f` must not add or remove entries.
    template <class F> void forEach(F&& f) {
        for (std::size_t start = 0; start < size_; start += kChunk) {
            T* chunk = chunks_[start / kChunk].get();
            const std::size_t n = std::min(kChunk, size_ - start);
            for (std::size_t i = 0; i < n; ++i) f(chunk[i]);
        }
    }
    // Removes the entries `drop` picks, keeping the order of the others; chunks no longer used
    // are freed.
    template <class Pred> void eraseIf(Pred drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            if (drop((*this)[i])) continue;
            if (kept != i) (*this)[kept] = std::move((*this)[i]);
            ++kept;
        }
        for (std::size_t i = kept; i < size_; ++i) (*this)[i] = T{};   // what emplace_back hands out
        size_ = kept;
        chunks_.resize((size_ + kChunk - 1) / kChunk);
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}   // namespace platform
