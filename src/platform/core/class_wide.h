// src/platform/core/class_wide.h - class-wide values (instance slots, notifications, counters) that
// go back to the state they were declared with at every fresh run, registered where they are
// declared: nothing to add to a list by hand when a behaviour gains one.
#pragma once
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
// Adds a reset to the process's one list; resetAllClassWide runs them in the order they were added.
void registerClassWideReset(std::function<void()> reset);
}   // namespace detail

// Every ClassWide value of the process back to its declared start, whichever library declared it.
void resetAllClassWide();

// `static inline ClassWide<int> goal{35};` reads and writes as the value itself and returns to 35
// at a fresh run; `static inline ClassWide<Event<>> OnFinish;` is the notification, cleared then. Only
// for statics: a ClassWide lives as long as the process, so its reset never outlives it.
template <class T, bool = std::is_class_v<T>> class ClassWide;

// A class type (a handle, a notification): the value is the object itself, so its members and
// operators are used as they are; the reset assigns a copy of the start value.
template <class T> class ClassWide<T, true> : public T {
public:
    ClassWide() : start_(static_cast<const T&>(*this)) { registerReset(); }
    template <class First, class... Rest> explicit ClassWide(First&& first, Rest&&... rest)
        : T(std::forward<First>(first), std::forward<Rest>(rest)...), start_(static_cast<const T&>(*this)) {
        registerReset();
    }
    ClassWide(const ClassWide&) = delete;
    ClassWide& operator=(const ClassWide&) = delete;
    using T::operator=;

private:
    void registerReset() {
        detail::registerClassWideReset([this] { static_cast<T&>(*this) = start_; });
    }
    T start_;
};

// A number or a flag: converts to a reference of the value, so arithmetic and ++ work as on it.
template <class T> class ClassWide<T, false> {
public:
    explicit ClassWide(T start = T{}) : value_(start), start_(start) {
        detail::registerClassWideReset([this] { value_ = start_; });
    }
    ClassWide(const ClassWide&) = delete;
    ClassWide& operator=(const ClassWide&) = delete;
    ClassWide& operator=(T value) {
        value_ = value;
        return *this;
    }
    ClassWide& operator+=(T by) {
        value_ += by;
        return *this;
    }
    ClassWide& operator-=(T by) {
        value_ -= by;
        return *this;
    }
    operator T&() { return value_; }
    operator const T&() const { return value_; }

private:
    T value_;
    T start_;
};

}   // namespace platform
