// The process's resident memory, for tests that bound what a fetch may hold.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace plexaro::testing {

// Bytes resident now (from /proc/self/statm); 0 when unknown.
size_t ResidentBytes();

// Samples the resident memory every few milliseconds from construction until Peak()
// is first called, and keeps the highest value seen.
class PeakResidentSampler {
 public:
  PeakResidentSampler();
  ~PeakResidentSampler();
  PeakResidentSampler(const PeakResidentSampler&) = delete;
  PeakResidentSampler& operator=(const PeakResidentSampler&) = delete;

  // Stops sampling; the highest resident size seen, in bytes.
  size_t Peak();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> peak_{0};
  std::thread thread_;
};

// Memory bounds hold for plain builds only: the sanitizers' shadow memory and
// quarantine of freed blocks are resident too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryBoundsApply = false;
#else
inline constexpr bool kMemoryBoundsApply = true;
#endif

inline constexpr size_t kMiB = size_t{1} << 20;

}  // namespace plexaro::testing
