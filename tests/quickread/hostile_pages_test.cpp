// Every parser and extractor entry point finishes on pages of every hostile shape. The
// shapes once took seconds to minutes at these sizes (each opening tag reading up to one
// far ">", each nested image searched for again, a converter restarted per failing
// byte); each page must now finish far within the guard, which only a return of such
// quadratic work can exceed.
#include <gtest/gtest.h>

#include <chrono>

#include "support/hostile_pages.h"

namespace plexaro {
namespace {

constexpr auto kGuard = std::chrono::seconds(10);
constexpr size_t kPageBytes = 512 * 1024;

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
    made.push_back({"nested 20000", hostile::NestedDivs(20000)});
    made.push_back({"flat 50000", hostile::FlatDivs(50000)});
    return made;
  }();
  return pages;
}

class HostilePages : public testing::TestWithParam<std::string> {};

TEST_P(HostilePages, FinishWithoutQuadraticWork) {
  const hostile::EntryPoint& entry = hostile::EntryPoints().at(GetParam());
  for (const NamedPage& page : Pages()) {
    const auto start = std::chrono::steady_clock::now();
    entry(page.page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard) << page.name;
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
