// The element finder's attribute and content tests as they were first written: each
// tag tested on a copy of its own bytes. Kept only as the reference that the linear
// filter must agree with.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "core/tag_object.h"
#include "core/tag_object_filter.h"
#include "web/markers.h"

namespace plexaro::reference {

inline bool Contains(std::string_view text, std::string_view what) {
  return FindText(text, what, 1, Case::kIgnore) > 0;
}

inline Text WithSpaceSeparators(std::string_view tag) {
  Text out(tag);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return IsBlank(c); }, ' ');
  return out;
}

inline std::array<Text, 4> ValueCandidates(std::string_view tag, std::string_view name) {
  const Text marker = " " + Text(name) + "=";
  return {TextBetween(tag, marker + "\"", "\""), TextBetween(tag, marker + "'", "'"),
          TextBetween(tag, marker, " "), TextBetween(tag, marker, ">")};
}

inline bool PassesAttributes(const TagTests& t, std::string_view tag) {
  if (t.names.empty()) return true;
  const Text spaced = WithSpaceSeparators(tag);
  for (size_t i = 0; i < t.names.size(); ++i) {
    const Text value = i < t.values.size() ? t.values[i] : Text();
    bool pass = Contains(spaced, " " + t.names[i] + "=") &&
                (value.empty() || TagObject::AttributeMatches(
                                      value, ValueCandidates(spaced, t.names[i]), t.matchMode));
    if (pass != t.allAttributes) return pass;
  }
  return t.allAttributes;
}

inline bool PassesContent(const TagTests& t, std::string_view tag) {
  if (t.words.empty()) return true;
  auto found = [&](const Text& word) { return Contains(tag, word); };
  return t.allAttributes ? std::all_of(t.words.begin(), t.words.end(), found)
                         : std::any_of(t.words.begin(), t.words.end(), found);
}

inline bool Passes(const TagTests& t, std::string_view tag) {
  return PassesAttributes(t, tag) && PassesContent(t, tag);
}

}  // namespace plexaro::reference
