// src/platform/scene/component_list.h - the components an object owns, in the order attached.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/scene/component.h"

namespace platform {

// Most objects carry one component (a look, a collider, an effect), and a large scene holds tens of
// thousands of them: one is kept in place, and only a second one moves the list to a pooled block.
class ComponentList {
public:
    ComponentList() = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() {
        for (Component* c : *this) delete c;
        if (capacity_ > 1) detail::givePooled(many_, capacity_ * sizeof(Component*));
    }

    Component* const* begin() const { return capacity_ > 1 ? many_ : &one_; }
    Component* const* end() const { return begin() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void push_back(std::unique_ptr<Component> c) {
        if (capacity_ == 1 && size_ == 0) {
            one_ = c.release();
        } else {
            if (size_ == capacity_) grow();
            many_[size_] = c.release();
        }
        ++size_;
    }

    // Room for `n` in all, where the number is known (a clone's): no list made twice as long as
    // it needs on the way there.
    void reserve(std::size_t n) {
        if (n > capacity_) grow(std::uint32_t(n));
    }

private:
    void grow() { grow(capacity_ * 2); }
    void grow(std::uint32_t capacity) {
        auto* list = static_cast<Component**>(detail::takePooled(capacity * sizeof(Component*)));
        std::memcpy(list, begin(), size_ * sizeof(Component*));
        if (capacity_ > 1) detail::givePooled(many_, capacity_ * sizeof(Component*));
        many_ = list;
        capacity_ = capacity;
    }

    union {
        Component* one_ = nullptr;   // capacity 1
        Component** many_;   // capacity above 1
    };
    std::uint32_t size_ = 0, capacity_ = 1;
};

}   // namespace platform
