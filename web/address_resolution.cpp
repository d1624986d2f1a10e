/*
 * Splits an address into five components held as views into the caller's string, rebuilds an
 * address from such components, and resolves a reference against a base address. ResolveAddress
 * splits both addresses and builds the target's parts from one of the two. Its path comes from the
 * reference alone, or is merged with the base's directory and then cleaned by RemoveDotSegments,
 * and JoinAddress writes the result. Because AddressParts only views its input, every part must
 * outlive the join; this is why the target path is held in its own Text.
 */
#include "web/address_resolution.h"

namespace plexaro {
namespace {

// The first byte must be a letter. Later bytes may also be digits, '+', '-' or '.'.
bool IsSchemeByte(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme before ":" at the start of `address`; 0 when there is none.
size_t SchemeLength(std::string_view address) {
  size_t i = 0;
  while (i < address.size() && IsSchemeByte(address[i], i == 0)) ++i;
  // A scheme needs at least one byte followed by ':'. "mailto:x" gives 6, "a/b:c" stops at '/' and
  // gives 0, ":x" and "abc" give 0.
  return i > 0 && i < address.size() && address[i] == ':' ? i : 0;
}

// The merged path of a relative-path reference (RFC 3986, section 5.2.3).
Text MergePaths(const AddressParts& base, std::string_view referencePath) {
  if (base.hasAuthority && base.path.empty()) return "/" + Text(referencePath);
  size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return Text(referencePath);
  // The base's last segment is replaced: "/a/b/c" with "d" gives "/a/b/d". A base path without '/'
  // gives "d" alone.
  return Text(base.path.substr(0, slash + 1)) + Text(referencePath);
}

// Moves the first segment of `input` to `output` (step E of section 5.2.4).
void MoveFirstSegment(std::string_view& input, Text& output) {
  // The search skips a leading '/', so "/a/b" moves "/a" and "a/b" moves "a".
  size_t end = input.find('/', input.starts_with('/') ? 1 : 0);
  if (end == std::string_view::npos) end = input.size();
  output.append(input.substr(0, end));
  input.remove_prefix(end);
}

// Drops the last segment and its preceding "/" from `output` (steps C and D).
void DropLastSegment(Text& output) {
  size_t slash = output.rfind('/');
  // "/a/b" becomes "/a", while "/a" and "a" both become empty.
  output.resize(slash == Text::npos ? 0 : slash);
}

}  // namespace

AddressParts SplitAddress(std::string_view address) {
  AddressParts parts;
  // The scheme is taken off first, so the checks below see only what follows "scheme:".
  if (size_t length = SchemeLength(address)) {
    parts.hasScheme = true;
    parts.scheme = address.substr(0, length);
    address.remove_prefix(length + 1);
  }
  // The fragment is cut before the query, so a '?' after '#' stays in the fragment: "a#b?c" has
  // fragment "b?c" and no query.
  if (size_t hash = address.find('#'); hash != std::string_view::npos) {
    parts.hasFragment = true;
    parts.fragment = address.substr(hash + 1);
    address = address.substr(0, hash);
  }
  if (size_t question = address.find('?'); question != std::string_view::npos) {
    parts.hasQuery = true;
    parts.query = address.substr(question + 1);
    address = address.substr(0, question);
  }
  // Query and fragment are already removed, so "//h?q" yields the authority "h" and an empty path.
  if (address.starts_with("//")) {
    address.remove_prefix(2);
    size_t slash = address.find('/');
    if (slash == std::string_view::npos) slash = address.size();
    parts.hasAuthority = true;
    parts.authority = address.substr(0, slash);
    address.remove_prefix(slash);
  }
  parts.path = address;
  return parts;
}

Text JoinAddress(const AddressParts& parts) {
  Text out;
  if (parts.hasScheme) out.append(parts.scheme).append(":");
  if (parts.hasAuthority) out.append("//").append(parts.authority);
  out.append(parts.path);
  if (parts.hasQuery) out.append("?").append(parts.query);
  if (parts.hasFragment) out.append("#").append(parts.fragment);
  return out;
}

Text RemoveDotSegments(std::string_view input) {
  Text output;
  output.reserve(input.size());
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      // Only two bytes are removed, which keeps the slash: "/./x" continues as "/x".
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      // The kept "/" starts the next segment. For "/a/b/../c", the output is "/a/b" when "/../c"
      // is reached, becomes "/a", and then grows to "/a/c".
      DropLastSegment(output);
    } else if (input == "/..") {
      input = "/";
      DropLastSegment(output);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      MoveFirstSegment(input, output);
    }
  }
  return output;
}

Text ResolveAddress(std::string_view base, std::string_view reference) {
  AddressParts b = SplitAddress(base);
  AddressParts r = SplitAddress(reference);
  AddressParts t;
  // The parts of t are only views, so this string must hold the target path until JoinAddress has
  // copied it.
  Text path;  // owns the target's path while it is joined
  if (r.hasScheme) {
    t = r;
    path = RemoveDotSegments(r.path);
  } else {
    t.hasScheme = b.hasScheme;
    t.scheme = b.scheme;
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      path = RemoveDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
      if (r.path.empty()) {
        path = Text(b.path);
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        // A path that starts with '/' is used as it is; any other path is merged with the base's
        // directory first.
        path = RemoveDotSegments(r.path.starts_with('/') ? Text(r.path) : MergePaths(b, r.path));
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
    }
  }
  t.path = path;
  // The fragment always comes from the reference, so the base's fragment never carries over.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return JoinAddress(t);
}

}  // namespace plexaro
