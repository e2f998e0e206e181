/*
 * Looks up prizes, calls claim handlers and formats countdowns for the reward services. Handlers
 * are kept in the order they were added, and notify() works from a list of their ids so that they
 * may change the list while it runs.
 */
#include "platform/services/prizes.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/core/log.hpp"
#include "platform/core/ref.hpp"

namespace sw {

Prize prize_at(const std::vector<std::string>& units, const std::vector<int>& amounts, int index) {
    return {at(units, index, "prizeUnits"), at(amounts, index, "prizeAmounts")};
}

int ClaimHandlers::add(Handler handler) {
    handlers_.emplace_back(next_id_, std::move(handler));
    // Ids only count up, so a removed handler's id is not handed to a later one.
    return next_id_++;
}

void ClaimHandlers::remove(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

bool ClaimHandlers::notify(int value, std::string_view who) const {
    bool all_ran = true;
    std::vector<int> ids;
    // Ids, not iterators, are remembered: a handler that adds another may make the vector
    // reallocate.
    for (const auto& h : handlers_) ids.push_back(h.first);
    for (int id : ids) {
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [id](const auto& h) { return h.first == id; });
        if (it == handlers_.end()) continue;
        Handler handler = it->second;  // it may remove itself
        try {
            handler(value);
        } catch (const std::exception& e) {
            log::error(std::string(who) + ": claim handler: " + e.what());
            all_ran = false;
        }
    }
    return all_ran;
}

std::string countdown_text(long long seconds) {
    seconds = std::max(0LL, seconds);
    // 3725 seconds give 1, 2 and 5, shown as "1:02:05".
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char buf[32];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", m, s);
    return buf;
}

}  // namespace sw
