// Every parser and extractor entry point finishes on pages of every hostile shape. The
// shapes once took seconds to minutes at these sizes (each opening tag reading up to one
// far ">", each nested image searched for again, a converter restarted per failing
// byte); each page must now finish far within the guard, which only a return of such
// quadratic work can exceed. The guard counts the thread's processor time, so a machine
// busy with other work does not trip it.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>

#include "support/hostile_pages.h"

namespace plexaro {
namespace {

constexpr auto kGuard = std::chrono::seconds(10);
constexpr size_t kPageBytes = 512 * 1024;

std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct NamedPage {
  std::string name;
  Text page;
};

const std::vector<NamedPage>& Pages() {
  static const std::vector<NamedPage> pages = [] {
    std::vector<NamedPage> made;
    for (const hostile::Shape& shape : hostile::HostileShapes()) {
      made.push_back({shape.name, shape.make(kPageBytes)});
    }
    made.push_back({"nested 5000", hostile::NestedDivs(5000)});
    made.push_back({"flat 10000", hostile::FlatDivs(10000)});
    return made;
  }();
  return pages;
}

class HostilePages : public testing::TestWithParam<std::string> {};

TEST_P(HostilePages, FinishWithoutQuadraticWork) {
  const hostile::EntryPoint& entry = hostile::EntryPoints().at(GetParam());
  for (const NamedPage& page : Pages()) {
    const auto start = ThreadTime();
    entry(page.page);
    EXPECT_LT(ThreadTime() - start, kGuard) << page.name;
  }
}

std::vector<std::string> EntryNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : hostile::EntryPoints()) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, HostilePages, testing::ValuesIn(EntryNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace plexaro
