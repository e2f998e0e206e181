/*
 * Stores frame times in a ring and picks quantiles from a copy.
 */
#include "platform/core/frame_times.hpp"

#include <algorithm>
#include <cmath>

namespace sw {

double percentile(std::vector<float> values, double p) {
    if (values.empty()) return 0;
    // Ranks count from 1: p 0.5 of 5 values gives 2.5, rank 3, index 2. The clamp lifts p 0 to
    // rank 1.
    auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    k = std::min(std::max<std::size_t>(k, 1), values.size()) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

void FrameTimes::add(float ms) {
    ++count_;
    if (kept_.size() < kKept) {
        kept_.push_back(ms);
        return;
    }
    kept_[next_] = ms;
    next_ = (next_ + 1) % kKept;
}

}  // namespace sw
