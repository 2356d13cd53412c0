// src/platform/scene/sequence.h - delayed sequences: coroutines a behaviour starts and the world
// resumes after a wait of game seconds or of one frame. A sequence belongs to its behaviour and ends
// with it (removed, or its object deactivated); it never outlives it.
#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

class Sequence {
public:
    struct promise_type {
        double wakeTime = 0;   // resume once game time reaches this ...
        long wakeFrame = 0;   // ... and the frame count exceeds this
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }   // started by startSequence
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

namespace detail {
double gameTime();
long frameNumber();
}   // namespace detail

// co_await waitSeconds(2): resumes in the first frame whose game time is at least 2 s later.
struct waitSeconds {
    constexpr waitSeconds(double s) noexcept : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wakeTime = detail::gameTime() + seconds;
        h.promise().wakeFrame = detail::frameNumber();
    }
    void await_resume() const noexcept {}
};

// co_await nextFrame(): resumes in the next frame's sequence step.
struct nextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wakeTime = 0;
        h.promise().wakeFrame = detail::frameNumber();
    }
    void await_resume() const noexcept {}
};

}   // namespace platform
