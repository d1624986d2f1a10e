// Pages of shapes that strangers' servers may send: deep nesting, long flat runs, and
// hostile constructs (tags sharing one far ">", unterminated comments, quotes and
// attributes, runs of "<", long attribute values, lazy images nested in each other...).
// The benchmarks time every parser on them and the regression tests make sure none
// of them takes quadratic time again.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_parser.h"
#include "core/tag_object.h"
#include "quickread/bare_text.h"
#include "quickread/body_extractor.h"
#include "quickread/link_fixing.h"
#include "web/charset.h"
#include "web/markers.h"
#include "web/text.h"
#include "web/text_helpers.h"

namespace plexaro::hostile {

// `unit` repeated until the page holds at least `bytes` bytes, between `head` and `tail`.
inline Text Repeated(std::string_view unit, size_t bytes, std::string_view head = {},
                     std::string_view tail = {}) {
  Text page(head);
  page.reserve(bytes + unit.size() + tail.size());
  while (page.size() < bytes) page += unit;
  page += tail;
  return page;
}

// `open` n times, `middle`, then `close` n times.
inline Text Nested(std::string_view open, std::string_view middle, std::string_view close,
                   size_t n) {
  Text page;
  page.reserve(n * (open.size() + close.size()) + middle.size());
  for (size_t i = 0; i < n; ++i) page += open;
  page += middle;
  for (size_t i = 0; i < n; ++i) page += close;
  return page;
}

struct Shape {
  const char* name;
  Text (*make)(size_t bytes);
};

// Hostile shapes, each grown to about the given size.
inline const std::vector<Shape>& HostileShapes() {
  static const std::vector<Shape> shapes = {
      {"open_tags_far_gt", [](size_t n) { return Repeated("<div ", n, {}, ">"); }},
      {"class_runs", [](size_t n) { return Repeated("<div class=\"x\" ", n, {}, ">"); }},
      {"img_runs", [](size_t n) { return Repeated("<img ", n, {}, ">"); }},
      {"nested_lazy_img", [](size_t n) { return Nested("<img file=a>", {}, "</img>", n / 18); }},
      {"nested_empty_lazy_img",
       [](size_t n) { return Nested("<img file=\"\">", {}, "</img>", n / 19); }},
      {"base_runs", [](size_t n) { return Repeated("<base ", n, {}, ">"); }},
      {"unclosed_tags", [](size_t n) { return Repeated("<div class=x><p>t", n); }},
      {"stray_closers", [](size_t n) { return Repeated("</div></p>", n, "<div>"); }},
      {"unterminated_comment", [](size_t n) { return Repeated("<!--<div>x", n); }},
      {"unterminated_quote", [](size_t n) { return Repeated("<div class=\"x", n); }},
      {"unterminated_attr", [](size_t n) { return Repeated("<a href=", n); }},
      {"lt_runs", [](size_t n) { return Repeated("<", n); }},
      {"anchor_runs", [](size_t n) { return Repeated("<a ", n); }},
      {"script_runs", [](size_t n) { return Repeated("<script>", n); }},
      {"long_attr_value", [](size_t n) { return Repeated("x", n, "<div class=\"", "\">t</div>"); }},
      {"entity_runs", [](size_t n) { return Repeated("&#12345&#x&amp", n); }},
      {"high_bytes", [](size_t n) { return Repeated("\x81", n); }},
      {"utf16_unconvertible",
       [](size_t n) { return Repeated(std::string_view("\x00\xD8", 2), n, "\xFF\xFE"); }},
  };
  return shapes;
}

// Depth chains of divs around one line of text.
inline Text NestedDivs(size_t depth) {
  return Nested("<div class=\"n\">", "<p>t</p>", "</div>", depth);
}

// Sibling blocks, each a div with a link.
inline Text FlatDivs(size_t siblings) {
  return Repeated("<div class=\"n\"><a href=\"/p\">t</a></div>", siblings * 38);
}

// Every parser and extractor entry point a page from the web reaches, each returning a
// size that depends on its whole result.
using EntryPoint = std::function<size_t(const Text& page)>;

inline size_t ParseAllHits(const Text& page) {
  // The page as the whole answer, and inside a results container and one result block,
  // where the monitor's parser meets a block's content.
  const Text wrapped = "<div class=\"results\"><div class=\"rb\"><h3><a href=\"/x\">" + page +
                       "</a></h3><cite>s 2024-1-1</cite></div></div>";
  ResultParser parser;
  MonitorConfig config;
  size_t hits = size_t(parser.FindResultBlocks(page));
  const long n = parser.FindResultBlocks(wrapped);
  for (long k = 1; k <= n; ++k) hits += parser.ParseHit(k, config, "t").has_value();
  return hits;
}

inline size_t Extract(const Text& page, ExtractMode mode) {
  BodyExtractor extractor;
  extractor.Prepare();
  return extractor.Extract(page, mode, "<div class=\"x\">|<img file=a>").size();
}

// Marker extraction the way the meta-tag reader walks a page: piece after piece.
inline size_t MarkerWalk(const Text& page) {
  size_t pieces = 0;
  for (long position = 1;;) {
    const long before = position;
    TextBetween(page, "<div", ">", &position);
    if (position == before) return pieces;
    ++pieces;
  }
}

inline const std::map<std::string, EntryPoint>& EntryPoints() {
  static const std::map<std::string, EntryPoint> entries = {
      {"find_class",
       [](const Text& p) {
         TagObject tags;
         return tags.FindElement(p, "div", {"class"}, {"results"}).size();
       }},
      {"collect",
       [](const Text& p) {
         TagObject tags;
         return size_t(tags.CollectAll(p, "div|img|a", {"class", "src"}, {"", ""}));
       }},
      {"results", ParseAllHits},
      {"extract_block", [](const Text& p) { return Extract(p, ExtractMode::BlockDensity); }},
      {"extract_group", [](const Text& p) { return Extract(p, ExtractMode::GroupDensity); }},
      {"markers_all", [](const Text& p) { return Extract(p, ExtractMode::MarkerAll); }},
      {"text_between", MarkerWalk},
      {"fix_links",
       [](const Text& p) {
         Text page = p;
         return FixLinks("http://h.com/a/b.html", page).size();
       }},
      {"decode_body", [](const Text& p) { return DecodeBody(p).size(); }},
      {"entities", [](const Text& p) { return DecodeEntities(p).size(); }},
      {"bare_text", [](const Text& p) { return BareText(p).size(); }},
  };
  return entries;
}

}  // namespace plexaro::hostile
