// Lazy-image resolution as it was first written: every collected image element copied,
// its attributes read from the copy, and its text searched for in the rest of the page.
// Kept only as the reference that the linear resolution must agree with.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/tag_object.h"

namespace plexaro::reference {

inline Text ResolveLazyImages(const Text& text) {
  constexpr std::array<std::string_view, 4> kNames = {"zoomfile", "file", "data-src", "real_src"};
  QuickReadTagObject tags;
  const std::vector<Text> names(kNames.begin(), kNames.end());
  const long count = tags.CollectAll(text, "img", names);
  Text out;
  size_t copied = 0;
  bool changed = false;
  for (long i = 1; i <= count; ++i) {
    const Text tag = tags.ElementText(i, true);
    Text value;
    for (std::string_view name : kNames) {
      value = TagObject::Attribute(tag, name);
      if (!value.empty()) break;
    }
    if (tag.empty() || value.empty()) continue;
    const long at = FindText(text, tag, long(copied) + 1, Case::kIgnore);
    if (at < 0) continue;
    out.append(text, copied, size_t(at) - 1 - copied);
    out += TagObject::Attribute(tag, "src", value);
    copied = size_t(at) - 1 + tag.size();
    changed = true;
  }
  if (!changed) return text;
  out.append(text, copied);
  return out;
}

}  // namespace plexaro::reference
