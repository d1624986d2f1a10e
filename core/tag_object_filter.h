// The attribute and content tests an opening tag must pass to be found, answered in
// time linear in the page however the tags overlap.
//
// A test reads the opening tag as written: from its "<" through the first ">" after it.
// When many opening tags share one far ">" (a run of "<div " with one ">" at the end),
// each tag's bytes reach that ">", and testing every tag on its own bytes would read the
// page once per tag. Instead every search a test makes is answered from one search of
// the whole page that remembers its answer: the tags come in increasing order, so the
// first match at or after a tag's start only moves forward, and a match inside the tag
// is one that ends before its ">".
//
// The answers are those of the tests on the tag's own bytes: the attribute test reads
// the tag with tabs, CR and LF as spaces, finds " name=" ignoring ASCII case, and cuts
// the four readings of the value (double-quoted, single-quoted, up to a space, up to
// ">") as TextBetween does; the content filter finds its words in the tag as written.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "web/text.h"

namespace plexaro {

// What an opening tag is tested for; the element finder's options.
struct TagTests {
  std::vector<Text> names;
  std::vector<Text> values;  // one wanted value per name; missing ones are empty
  std::vector<Text> words;   // the content filter's non-empty words
  int matchMode = 0;         // 0: a reading equals the value; else contains it
  bool allAttributes = false;

  bool empty() const { return names.empty() && words.empty(); }
};

// The copies of a page that the tests search. Made once per page: the filters of one
// collect (one per tag name, all with the same tests) share them.
class PageViews;
std::shared_ptr<PageViews> MakePageViews(const TagTests& tests, std::string_view page);

class TagFilter {
 public:
  // Prepares the tests for `page`, which must stay alive and unchanged while in use;
  // `views` from MakePageViews(tests, page), made here when null.
  TagFilter(const TagTests& tests, std::string_view page, std::shared_ptr<PageViews> views = {});
  ~TagFilter();
  TagFilter(const TagFilter&) = delete;
  TagFilter& operator=(const TagFilter&) = delete;

  // Whether the opening tag at 0-based bytes [begin, end) passes (its "<" at `begin`,
  // its ">" at end - 1). Calls must come with `begin` never decreasing.
  bool Passes(size_t begin, size_t end);

  // Bytes the searches and value readings have examined so far: a linear filter keeps
  // this within a small multiple of the page size.
  size_t ExaminedBytes() const;

 private:
  friend class AttributeReader;
  class Search;
  struct Reading;
  struct Attribute;
  bool AttributePasses(Attribute& attribute, size_t begin, size_t end);
  bool ReadingMatches(Attribute& attribute, Reading& reading, size_t begin, size_t end);
  bool ContentPasses(size_t begin, size_t end);

  const TagTests& tests_;
  std::vector<Attribute> attributes_;
  std::vector<Search> words_;
  std::shared_ptr<PageViews> views_;
};

// TagObject::Attribute's reading form on pieces of one page, for pieces whose starts
// never decrease (the elements of a collect, nested ones included): each search the
// reading makes is a remembered search of the whole page, so reading the attributes of
// deeply nested elements does not read their bytes once per element.
class AttributeReader {
 public:
  // Reads the attributes `names` of pieces of `page`, which must stay alive and unchanged.
  AttributeReader(std::string_view page, const std::vector<Text>& names);
  ~AttributeReader();
  AttributeReader(const AttributeReader&) = delete;
  AttributeReader& operator=(const AttributeReader&) = delete;

  // TagObject::Attribute(bytes [begin, end) of the page, names[n]).
  Text Value(size_t n, size_t begin, size_t end);

 private:
  struct Name;
  std::string_view page_;
  std::unique_ptr<PageViews> views_;
  std::vector<Name> names_;
};

}  // namespace plexaro
