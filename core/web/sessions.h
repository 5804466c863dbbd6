#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace domira::web {

// Whether two texts are equal, in a time that depends on the attempt's length only, so that the
// time an answer takes tells nothing of how much of a password was right.
bool ConstantTimeEqual(std::string_view secret, std::string_view attempt);

// The logged-in browsers. A session is a random key in a cookie and a second random token the
// page sends with every change; it ends when unused for IdleMs.
class SessionStore {
public:
    static constexpr int64_t IdleMs = 30 * 60 * 1000;
    static constexpr size_t MaxSessions = 16;

    struct Session {
        std::string token;
        int64_t lastUsedMs = 0;
    };

    explicit SessionStore(std::function<std::string()> randomKey)
        : randomKey_(std::move(randomKey)) {}

    // A new session's key; the oldest goes when there are MaxSessions already.
    std::string create(int64_t nowMs);
    // The live session of key, marked used now; nothing when unknown or idle too long.
    Session* use(const std::string& key, int64_t nowMs);
    // Whether key is a live session, without marking it used.
    bool alive(const std::string& key, int64_t nowMs) const {
        auto it = sessions_.find(key);
        return it != sessions_.end() && nowMs - it->second.lastUsedMs < IdleMs;
    }
    void remove(const std::string& key) { sessions_.erase(key); }
    // Ends every session idle too long and returns their keys.
    std::vector<std::string> expire(int64_t nowMs);
    bool empty() const { return sessions_.empty(); }

private:
    std::function<std::string()> randomKey_;
    std::map<std::string, Session> sessions_;
};

// Failed logins slow down the next ones: every attempt is answered in turn, and each failure
// pushes the next answer further out (a quarter second, doubling up to MaxDelayMs). A success,
// or a quiet quarter of an hour, starts afresh. Nothing waits: the caller defers the answer.
class LoginThrottle {
public:
    static constexpr int64_t FirstDelayMs = 250;
    static constexpr int64_t MaxDelayMs = 8000;
    static constexpr int64_t ForgetMs = 15 * 60 * 1000;

    // When an attempt arriving now may be checked.
    int64_t slot(int64_t nowMs);
    void failed(int64_t atMs);
    void succeeded() {
        failures_ = 0;
        nextMs_ = 0;
    }
    int failures() const { return failures_; }
    // Whether it remembers nothing worth keeping at nowMs.
    bool idle(int64_t nowMs) const {
        return nowMs >= nextMs_ && (failures_ == 0 || nowMs - lastFailureMs_ >= ForgetMs);
    }

private:
    int failures_ = 0;
    int64_t nextMs_ = 0;
    int64_t lastFailureMs_ = 0;
};

// A throttle for each host, so that one host's guesses slow down that host and not the owner
// on another. An IPv6 host counts by its /64 network, which is what one home hands out. Past
// MaxHosts, the further hosts share one throttle: memory stays bounded however many addresses
// an attacker uses.
class HostThrottles {
public:
    static constexpr size_t MaxHosts = 1024;

    LoginThrottle& of(const std::string& peer, int64_t nowMs);
    size_t hosts() const { return throttles_.size(); }

private:
    std::map<std::string, LoginThrottle> throttles_;
    LoginThrottle overflow_;
};

// What identifies the host behind a peer address: the IPv4 address, or an IPv6 address's first
// 64 bits ("2001:db8:1:2::/64"); any other text as it stands.
std::string HostKey(const std::string& peer);

// The value of one cookie in a Cookie header, or empty.
std::string CookieValue(const std::string& header, std::string_view name);

} // namespace domira::web
