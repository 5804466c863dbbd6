#include "core/web/sessions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

namespace domira::web {

bool ConstantTimeEqual(std::string_view secret, std::string_view attempt) {
    // Every byte of the attempt is compared, against the secret's bytes taken round, so neither
    // an early mismatch nor the secret's length changes the work done.
    unsigned difference = secret.size() != attempt.size();
    if (secret.empty())
        return false;
    for (size_t i = 0; i < attempt.size(); ++i)
        difference |= static_cast<unsigned char>(attempt[i]) ^
                      static_cast<unsigned char>(secret[i % secret.size()]);
    return difference == 0;
}

std::string SessionStore::create(int64_t nowMs) {
    expire(nowMs);
    if (sessions_.size() >= MaxSessions) {
        auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](auto& a, auto& b) {
            return a.second.lastUsedMs < b.second.lastUsedMs;
        });
        sessions_.erase(oldest);
    }
    std::string key = randomKey_();
    sessions_[key] = Session{randomKey_(), nowMs};
    return key;
}

SessionStore::Session* SessionStore::use(const std::string& key, int64_t nowMs) {
    if (key.empty())
        return nullptr;
    auto it = sessions_.find(key);
    if (it == sessions_.end())
        return nullptr;
    if (nowMs - it->second.lastUsedMs >= IdleMs) {
        sessions_.erase(it);
        return nullptr;
    }
    it->second.lastUsedMs = nowMs;
    return &it->second;
}

std::vector<std::string> SessionStore::expire(int64_t nowMs) {
    std::vector<std::string> ended;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (nowMs - it->second.lastUsedMs >= IdleMs) {
            ended.push_back(it->first);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

int64_t LoginThrottle::slot(int64_t nowMs) {
    if (failures_ > 0 && nowMs - lastFailureMs_ >= ForgetMs)
        succeeded();
    int64_t at = std::max(nowMs, nextMs_);
    // The next attempt queues behind this one, so parallel guesses gain nothing.
    nextMs_ = at;
    return at;
}

void LoginThrottle::failed(int64_t atMs) {
    ++failures_;
    lastFailureMs_ = atMs;
    int64_t delay = FirstDelayMs;
    for (int i = 1; i < failures_ && delay < MaxDelayMs; ++i)
        delay *= 2;
    nextMs_ = std::max(nextMs_, atMs) + std::min(delay, MaxDelayMs);
}

std::string HostKey(const std::string& peer) {
    unsigned char v6[16];
    if (inet_pton(AF_INET6, peer.c_str(), v6) != 1)
        return peer;
    static const unsigned char Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN];
    if (std::equal(Mapped, Mapped + 12, v6)) {
        inet_ntop(AF_INET, v6 + 12, text, sizeof text);
        return text;
    }
    std::fill(v6 + 8, v6 + 16, 0);
    inet_ntop(AF_INET6, v6, text, sizeof text);
    return std::string(text) + "/64";
}

LoginThrottle& HostThrottles::of(const std::string& peer, int64_t nowMs) {
    std::string key = HostKey(peer);
    auto it = throttles_.find(key);
    if (it == throttles_.end()) {
        if (throttles_.size() >= MaxHosts)
            for (auto old = throttles_.begin(); old != throttles_.end();)
                old = old->second.idle(nowMs) ? throttles_.erase(old) : std::next(old);
        if (throttles_.size() >= MaxHosts)
            return overflow_;
        it = throttles_.emplace(key, LoginThrottle{}).first;
    }
    return it->second;
}

std::string CookieValue(const std::string& header, std::string_view name) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos)
            end = header.size();
        std::string_view part(header.data() + pos, end - pos);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        if (part.size() > name.size() && part.substr(0, name.size()) == name &&
            part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

} // namespace domira::web
