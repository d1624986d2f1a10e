// The element finder on any page, with any filter: single finds, collecting, attributes.
#include "core/tag_object.h"
#include "fuzz_input.h"

using namespace plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  // The empty tag, the bar-joined pair and the upper-case name stay among the choices, so odd tag
  // filters reach the finder.
  static const std::string_view kTags[] = {"div", "a", "h3", "img", "", "div|table", "DIV", "base"};
  static const std::string_view kNames[] = {"class", "href", "id", "src", ""};
  std::string_view tag = in.Pick(kTags);
  std::vector<Text> names, values;
  for (size_t n = in.Below(3); n > 0; --n) {
    names.emplace_back(in.Pick(kNames));
    values.emplace_back(in.Piece(12));
  }
  // Without the flag the content filter is empty.
  Text contentFilter(in.Flag() ? in.Piece(8) : std::string_view());
  int matchMode = in.Below(3);
  bool allAttributes = in.Flag(), ignoreCase = in.Flag(), innerOnly = in.Flag();
  bool letterOnly = in.Flag(), keepRaw = in.Flag();
  long index = long(in.Below(4));
  std::string_view page = in.Rest();

  TagObject tags;
  Text found = tags.FindElement(page, tag, names, values, contentFilter, matchMode, allAttributes,
                                index, ignoreCase, innerOnly, letterOnly, keepRaw);
  // The same search with kCollect in place of an index gathers every match into the collected
  // text, which the loop below checks element by element.
  tags.FindElement(page, tag, names, values, contentFilter, matchMode, allAttributes,
                   TagObject::kCollect, ignoreCase, innerOnly, letterOnly, keepRaw);
  std::string_view source = tags.CollectedText();
  // Elements are numbered from 1 up to ElementCount.
  for (long n = 1; n <= tags.ElementCount(); ++n) {
    std::string_view view = tags.ElementView(n);
    // A collected element is a piece of the collected text, never a copy or beyond it.
    if (!view.empty() && (view.data() < source.data() ||
                          view.data() + view.size() > source.data() + source.size())) {
      __builtin_trap();
    }
    tags.ElementText(n, keepRaw);
  }
  tags.CollectAll(page, tag, names, values, contentFilter, matchMode, allAttributes, ignoreCase,
                  innerOnly, letterOnly);
  // Attributes are read from the single find's result, empty or not, by each chosen attribute
  // name, with and without the content filter as the third argument.
  for (const Text& name : names) {
    TagObject::Attribute(found, name);
    TagObject::Attribute(found, name, contentFilter);
  }
  // NormalizeEquals is given the whole page, independent of the finds above.
  TagObject::NormalizeEquals(page);
  return 0;
}
