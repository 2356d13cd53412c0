// src/platform/core/result.h - a value or an error message, for operations that can fail on bad data.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// The error side of a Result: `return fail("scene.json: object \"Floor\": ...");`.
struct Failure {
    std::string message;
};
inline Failure fail(std::string message) { return Failure{std::move(message)}; }

namespace detail {
[[noreturn]] inline void resultMisuse(const char* what, const std::string& error) {
    // A programmer mistake, not bad data: the caller did not test ok() first.
    std::fprintf(stderr, "Result misuse: %s (error: %s)\n", what, error.c_str());
    std::abort();
}
}   // namespace detail

// Either a T or an error string. Bad input comes back as a Result, never as an exception.
template <class T> class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.message)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        check();
        return std::get<0>(state_);
    }
    const T& value() const& {
        check();
        return std::get<0>(state_);
    }
    T&& value() && {
        check();
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The message of a failed result; empty for a successful one.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_);
    }

private:
    void check() const {
        if (!ok()) detail::resultMisuse("value() of a failed Result", std::get<1>(state_));
    }
    std::variant<T, std::string> state_;
};

// Success without a value, or an error string.
template <> class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}   // namespace platform
