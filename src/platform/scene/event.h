// src/platform/scene/event.h - class-wide notifications: multicast, synchronous, in subscription
// order. A subscriber that has been removed is skipped and dropped, so no call reaches it.
#pragma once
#include <functional>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    // `owner` ties the subscription to a behaviour's life; pass nullptr for plain code (tests, tools).
    int subscribe(Component* owner, Handler handler) {
        int token = ++lastToken_;
        entries_.push_back(
            {token, owner ? Ref<Component>(owner) : Ref<Component>(), owner != nullptr, std::move(handler)});
        return token;
    }
    void unsubscribe(int token) {
        std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
    }
    // Every call is made on a snapshot, so handlers may (un)subscribe freely.
    void invoke(Args... args) {
        std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (e.owned && !e.owner) continue;
            bool stillSubscribed = false;
            for (const Entry& live : entries_) stillSubscribed = stillSubscribed || live.token == e.token;
            if (stillSubscribed) e.handler(args...);
        }
        std::erase_if(entries_, [](const Entry& e) { return e.owned && !e.owner; });
    }
    std::size_t subscriberCount() const { return entries_.size(); }
    void clear() { entries_.clear(); }   // test-only reset

private:
    struct Entry {
        int token;
        Ref<Component> owner;
        bool owned;
        Handler handler;
    };
    std::vector<Entry> entries_;
    int lastToken_ = 0;
};

}   // namespace platform
