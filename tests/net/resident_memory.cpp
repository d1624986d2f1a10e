/*
 * Reads resident memory from /proc/self/statm; PeakResidentSampler polls it every 5 ms on a thread
 * of its own, and Peak(), which the destructor also runs, stops and joins that thread before
 * reading the highest value.
 */
#include "resident_memory.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace plexaro::testing {

size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0, resident = 0;
  int read = std::fscanf(statm, "%lu %lu", &pages, &resident);
  std::fclose(statm);
  // The second statm field counts resident pages, so it is scaled by the page size; reading fewer
  // than two fields gives 0.
  return read == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

PeakResidentSampler::PeakResidentSampler() {
  peak_.store(ResidentBytes());
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      size_t now = ResidentBytes();
      if (now > peak_.load()) peak_.store(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

PeakResidentSampler::~PeakResidentSampler() {
  Peak();
}

size_t PeakResidentSampler::Peak() {
  if (thread_.joinable()) {
    stop_.store(true);
    thread_.join();
  }
  return peak_.load();
}

}  // namespace plexaro::testing
