// src/platform/scene/object_list.h - the children of an object (and the world's roots), in order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/scene/component.h"

namespace platform {

class SceneObject;

// A scene may hold tens of thousands of objects and most have no child: the list is 16 bytes in the
// object, its entries in a pooled block once there is one.
class ObjectList {
public:
    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() { detail::givePooled(items_, capacity_ * sizeof(SceneObject*)); }

    SceneObject* const* begin() const { return items_; }
    SceneObject* const* end() const { return items_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    SceneObject* operator[](std::size_t i) const { return items_[i]; }

    void push_back(SceneObject* o) {
        if (size_ == capacity_) grow();
        items_[size_++] = o;
    }
    // Takes `o` out, keeping the order of the others.
    void remove(const SceneObject* o) {
        SceneObject** kept = std::remove(items_, items_ + size_, o);
        size_ = std::uint32_t(kept - items_);
    }

private:
    void grow() {
        const std::uint32_t capacity = capacity_ ? capacity_ * 2 : 2;
        auto* items = static_cast<SceneObject**>(detail::takePooled(capacity * sizeof(SceneObject*)));
        if (size_) std::memcpy(items, items_, size_ * sizeof(SceneObject*));
        detail::givePooled(items_, capacity_ * sizeof(SceneObject*));
        items_ = items;
        capacity_ = capacity;
    }

    SceneObject** items_ = nullptr;
    std::uint32_t size_ = 0, capacity_ = 0;
};

}   // namespace platform
