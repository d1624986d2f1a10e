/*
 * Each typed read and write turns the value into its stored text, or back, and hands it to the
 * store with this section's name, so the store's current section is never consulted. Reads format
 * the default the same way, so a missing key returns the default after the same parse as a stored
 * value.
 */
#include "settings/store_section.h"

namespace plexaro {

bool StoreSection::WriteStored(std::string_view key, const Text& stored) {
  return store_.WriteStored(name_, key, stored);
}

Text StoreSection::ReadStored(std::string_view key, const Text& defaultText) {
  return store_.ReadStored(name_, key, defaultText);
}

bool StoreSection::WriteText(std::string_view key, std::string_view value) {
  return WriteStored(key, EscapeLineBreaks(value));
}

Text StoreSection::ReadText(std::string_view key, std::string_view defaultValue) {
  // The default is escaped so that the final unescape gives it back unchanged, CR LF included.
  return UnescapeLineBreaks(ReadStored(key, EscapeLineBreaks(defaultValue)));
}

bool StoreSection::WriteNumber(std::string_view key, double value) {
  return WriteStored(key, FormatNumber(value));
}

double StoreSection::ReadNumber(std::string_view key, double defaultValue) {
  // The default also passes through FormatNumber, so a missing key returns it rounded to 13
  // significant digits.
  return ParseNumber(ReadStored(key, FormatNumber(defaultValue)));
}

bool StoreSection::WriteBool(std::string_view key, bool value) {
  return WriteStored(key, FormatBool(value));
}

bool StoreSection::ReadBool(std::string_view key, bool defaultValue) {
  return IsTrueText(ReadStored(key, FormatBool(defaultValue)));
}

bool StoreSection::ReadBoolNotFalse(std::string_view key, bool defaultValue) {
  // Any stored text but 假, the empty text included, reads true.
  return !IsFalseText(ReadStored(key, FormatBool(defaultValue)));
}

bool StoreSection::WriteTime(std::string_view key, const DateTime& value) {
  return WriteStored(key, FormatDateTime(value));
}

DateTime StoreSection::ReadTime(std::string_view key, const DateTime& defaultValue) {
  DateTime value = defaultValue;
  // ParseDateTime writes `value` only on success, so stored text that is not a valid date-time
  // leaves the default.
  ParseDateTime(ReadStored(key, FormatDateTime(defaultValue)), value);
  return value;
}

ByteSet StoreSection::ReadBytes(std::string_view key, std::string_view defaultValue) const {
  return store_.ReadSideFile(name_, key, defaultValue);
}

bool StoreSection::WriteBytes(std::string_view key, std::string_view value) {
  return store_.WriteSideFile(name_, key, value);
}

}  // namespace plexaro
