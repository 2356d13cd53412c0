// src/platform/scene/ref.h - generation-checked handles to scene objects and components.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/class_wide.h"

namespace platform {

// {index, generation} into the one slot table of the process (detail::Slots, shared by every world
// and by objects and components alike); generation 0 is none. A slot's generation is bumped when its
// object or component is removed, so every older id stops resolving.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(ObjectId, ObjectId) = default;
    friend auto operator<=>(ObjectId, ObjectId) = default;
};

namespace detail {
// One table for objects and components alike: a live id has the generation its slot holds now.
struct Slots {
    static inline std::vector<std::uint32_t> generations{0};   // slot 0 is never used
    static inline std::vector<std::uint32_t> freeList;
    static bool alive(ObjectId id) {
        return id.generation != 0 && id.index < generations.size() && generations[id.index] == id.generation;
    }
    static ObjectId allocate();
    static void release(ObjectId id);
};
[[noreturn]] void noneDereferenced(const char* what);
}   // namespace detail

// A handle that never owns. It tests false, and compares equal to nullptr, once its target has
// been removed (the end of the frame after destroy, or the end of the stated delay); until then the
// target is live. Dereferencing none is a checked fault.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), id_(target ? target->id() : ObjectId{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& other)
        : ptr_(other.get()), id_(other.get() ? other.id() : ObjectId{}) {}

    T* get() const { return detail::Slots::alive(id_) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    T& checked() const {
        T* p = get();
        if (!p) detail::noneDereferenced(typeid(T).name());
        return *p;
    }
    ObjectId id() const { return id_; }
    // Where the target is or was, never to be followed: the key of a table of targets, which must
    // still find the entry of one that is gone.
    const T* address() const { return ptr_; }

    friend bool operator==(const Ref& r, std::nullptr_t) { return !r; }
    // Identity, not liveness: two handles to the same (possibly removed) target are equal.
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

// A class instance slot (`static inline ClassSlot<Spinner> instance;`): a handle to the one
// instance of a class, none again at every fresh run.
template <class T> using ClassSlot = ClassWide<Ref<T>>;

}   // namespace platform

template <class T> struct std::hash<platform::Ref<T>> {
    std::size_t operator()(const platform::Ref<T>& r) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(r.id().index) << 32) | r.id().generation);
    }
};
