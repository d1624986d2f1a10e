// StoreSection: the typed reads and writes of a settings store in one named section.
//
// The store's own typed operations act on its current section, which any caller may
// change with SelectSection, also a handler that runs inside a store operation. A
// StoreSection names its section in every call, so what a caller writes lands where it
// meant whatever another caller selected meanwhile. It is a view: the store must outlive
// it. Same results as the store's typed operations; same thread rules.
#pragma once

#include <string_view>

#include "settings/settings_store.h"

namespace plexaro {

class StoreSection {
 public:
  StoreSection(SettingsStore& store, std::string_view section) : store_(store), name_(section) {}

  const Text& Name() const { return name_; }

  // Writes: true when the file holds the value now; false when queued behind a running
  // modification (carried out afterwards), when the file refused it, or when the store
  // has no file to write.
  bool WriteText(std::string_view key, std::string_view value);
  bool WriteNumber(std::string_view key, double value);
  bool WriteBool(std::string_view key, bool value);
  bool WriteTime(std::string_view key, const DateTime& value);
  // Reads: the default when the key is missing; a key present with an empty value reads
  // as the empty text (0, false, ...).
  Text ReadText(std::string_view key, std::string_view defaultValue = {});
  double ReadNumber(std::string_view key, double defaultValue = 0);
  bool ReadBool(std::string_view key, bool defaultValue = false);          // only "真" is true
  bool ReadBoolNotFalse(std::string_view key, bool defaultValue = false);  // only "假" is false
  DateTime ReadTime(std::string_view key, const DateTime& defaultValue = {});

  // Side files <store directory>/inibin/<section>-<key>.ibn, as the store's.
  ByteSet ReadBytes(std::string_view key, std::string_view defaultValue = {}) const;
  bool WriteBytes(std::string_view key, std::string_view value);

 private:
  bool WriteStored(std::string_view key, const Text& stored);
  Text ReadStored(std::string_view key, const Text& defaultText);

  SettingsStore& store_;
  Text name_;
};

}  // namespace plexaro
