// Splitting one fuzz input into the arguments of a call.
//
// Choices and lengths come from the input's last bytes and short texts from its first
// bytes, so a page taken from a seed file stays a page: only its ends turn into options.
// Every read is defined on any input; an exhausted input reads as zeros and empty texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plexaro::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // One option byte from the end.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t byte = uint8_t(rest_.back());
    rest_.remove_suffix(1);
    return byte;
  }
  bool Flag() { return Byte() & 1; }
  // A number in [0, count).
  size_t Below(size_t count) { return count == 0 ? 0 : Byte() % count; }
  template <typename T, size_t N>
  const T& Pick(const T (&choices)[N]) {
    return choices[Below(N)];
  }
  // Up to `maxLength` bytes from the front, the length chosen by an option byte.
  std::string_view Piece(size_t maxLength) {
    size_t length = Below(maxLength + 1);
    if (length > rest_.size()) length = rest_.size();
    std::string_view piece = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return piece;
  }
  // Whatever is left: the page, the file, the subject.
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace plexaro::fuzz
