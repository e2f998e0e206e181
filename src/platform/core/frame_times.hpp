#pragma once
// Busy times of the most recent frames, for the frame statistics. A ring of
// fixed size: a run of any length keeps the same memory.

#include <cstddef>
#include <vector>

namespace sw {

// The p-quantile (0..1, nearest rank) of `values`; 0 when there are none.
double percentile(std::vector<float> values, double p);

class FrameTimes {
  public:
    // About 18 minutes at 60 frames a second; 256 KB.
    static constexpr std::size_t kKept = 1 << 16;

    void add(float ms);
    // Every frame added, kept or not.
    long count() const { return count_; }
    // Over the kept frames.
    double percentile(double p) const { return sw::percentile(kept_, p); }

  private:
    std::vector<float> kept_;
    std::size_t next_ = 0;  // the slot the next frame overwrites once full
    long count_ = 0;
};

}  // namespace sw
