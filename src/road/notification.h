// src/road/notification.h - a class-wide notification without arguments: subscribe, unsubscribe, fire.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace road {

// Multicast and synchronous: callbacks run in subscription order inside fire(). A callback may
// subscribe or unsubscribe others (or itself) while it runs: fire() works on a snapshot, and a
// callback unsubscribed during the pass is not called afterwards.
class Notification {
public:
    using Callback = std::function<void()>;
    using Id = std::uint64_t;

    Id subscribe(Callback callback) {
        Id id = ++lastId_;
        subscribers_.push_back({id, std::move(callback)});
        return id;
    }
    void unsubscribe(Id id) {
        std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
    }

    void fire() {
        std::vector<Entry> snapshot = subscribers_;
        for (const Entry& e : snapshot)
            if (isSubscribed(e.id)) e.callback();
    }

    int subscriberCount() const { return static_cast<int>(subscribers_.size()); }
    // Test-only: drops every subscriber so test cases stay independent. Game code never calls it.
    void resetForTests() { subscribers_.clear(); }

private:
    struct Entry {
        Id id;
        Callback callback;
    };
    bool isSubscribed(Id id) const {
        for (const Entry& e : subscribers_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> subscribers_;
    Id lastId_ = 0;
};

}   // namespace road
