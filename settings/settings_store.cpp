/*
 * Keeps the configuration text in memory and mirrors each change into a backing file. Edit
 * replaces a byte range in the text and writes the whole text to the file unless a BeginChanges
 * group is open; if the file refuses, it puts the old bytes back. Deferred modifications wait in a
 * queue that RunPending drains one at a time, so a request made by an event handler during
 * PumpEvents runs after the current one. The typed reads and writes hand the current section to
 * StoreSection, while WriteStored and ReadStored choose between the text and the registry hive by
 * storage mode. Byte values bypass the text and live in side files whose paths derive from the
 * store path.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "settings/registry_hive.h"
#include "settings/store_section.h"
#include "web/event_pump.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Bounds the retry loops in PutValueNow, so a handler that keeps undoing its edits cannot keep it
// looping forever.
constexpr int kMaxSectionAppends = 10;
// Caps the numbered names SetAside tries: the plain suffix, then ".2" up to ".1000".
constexpr int kMaxSetAsideNames = 1000;

// The text after the last separator, cut before its last "." when it has one.
Text BaseName(std::string_view path) {
  // Example: "dir/app.cfg.ini" gives "app.cfg"; a name without a separator or dot is returned
  // whole.
  size_t slash = path.rfind(kPathSeparator);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return Text(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool IsFileNamePart(std::string_view part) {
  return part.find(kPathSeparator) == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

bool Overlaps(std::string_view a, std::string_view b) {
  // std::less gives a total order even for unrelated pointers, which plain "<" does not promise;
  // the views overlap when each starts before the other ends.
  std::less<const char*> before;
  return !a.empty() && !b.empty() && before(a.data(), b.data() + b.size()) &&
         before(b.data(), a.data() + a.size());
}

}  // namespace

// The default notifier is a shared instance, so the store never holds a null notifier.
SettingsStore::SettingsStore() : notifier_(&SilentNotifier::Instance()) {}
SettingsStore::SettingsStore(Notifier& notifier) : notifier_(&notifier) {}
SettingsStore::~SettingsStore() {
  Close();
}

// --- Opening and closing ---------------------------------------------------------------

void SettingsStore::Close() {
  // Resetting the file first lets the text be cleared without the file following it.
  openFile.reset();
  storeText.Clear();
  textUnsaved_ = false;
}

bool SettingsStore::OpenFile(std::string_view fileName, bool inMemory) {
  // Close clears the text and the unsaved flag, so each open starts from the file alone.
  Close();
  loadedFile = Text(fileName);
  openFailure_ = OpenFailure::kNone;
  if (inMemory) {
    storeText.LoadFile(loadedFile);
    // The memory file is built over the text just loaded, so a failed load gives an empty one and
    // still returns true.
    openFile = OpenMemoryFile(storeText.View());
    return true;
  }
  // OpenDiskFile records why it failed, which FileHeldByAnother later reports.
  openFile = OpenDiskFile(loadedFile, &openFailure_);
  ByteSet bytes;
  if (openFile && openFile->ReadAll(bytes)) {
    storeText.Assign(std::move(bytes));
  } else {
    // Not writable here, but perhaps readable; an unreadable file's content is unknown,
    // so nothing the text holds can be said to be saved.
    textUnsaved_ = !storeText.LoadFile(loadedFile);
  }
  return openFile != nullptr;
}

bool SettingsStore::OpenStore(std::string_view path, int mode) {
  storePath = Text(path);
  storageMode = mode;
  if (mode == kRegistry) {
    // Registry mode keeps no file and an empty text; only storePath matters, for RegistryKey and
    // the side files.
    Close();
    return true;
  }
  return OpenFile(path, mode == kFileInMemory);
}

const Text& SettingsStore::SelectSection(std::string_view section) {
  currentSection = Text(section);
  registryPrefix = RegistryKey(currentSection) + "\\";
  return registryPrefix;
}

Text SettingsStore::RegistryKey(std::string_view section) const {
  // The store path's base name keeps two stores in different files apart in the hive.
  return gbk("Zavrin软件") + "\\" + BaseName(storePath) + "\\" + Text(section);
}

Text SettingsStore::SetAside(std::string_view suffix) {
  if (storageMode != kFileOnDisk || !openFile) return Text();
  Text kept;
  for (int n = 1; n <= kMaxSetAsideNames && kept.empty(); ++n) {
    // With loadedFile "cfg.ini" and suffix ".old", the tries are "cfg.ini.old", then
    // "cfg.ini.old.2", and so on.
    Text name = loadedFile + Text(suffix) + (n == 1 ? Text() : "." + std::to_string(n));
    int error = RenameNoReplace(loadedFile, name);
    if (error == 0) kept = name;
    // Only a taken name moves on to the next number; any other rename error gives up with nothing
    // changed.
    if (error != 0 && error != EEXIST) return Text();
  }
  if (kept.empty()) return Text();
  // A copy is needed because OpenFile closes and then reassigns loadedFile from its argument,
  // which must not view that member.
  Text path = loadedFile;
  OpenFile(path, false);  // a fresh, empty file under the old name
  return kept;
}

// --- Editing text and file together ----------------------------------------------------

bool SettingsStore::Edit(long start, long length, std::string_view bytes) {
  // Clamping to a 1-based range: with a 10-byte text, start 15 becomes 11 (an append) and length
  // becomes 0; start 4 with length 100 keeps length 7.
  start = std::clamp<long>(start, 1, storeText.Length() + 1);
  length = std::clamp<long>(length, 0, storeText.Length() - start + 1);
  // Identical bytes leave text and file alone; Saved still reports failure when the text is
  // unsaved.
  if (storeText.Range(start, length) == bytes) return true;
  std::string aliasCopy;
  // Replace may move the text's storage, so bytes viewing it are copied first.
  if (Overlaps(bytes, storeText.View())) bytes = aliasCopy.assign(bytes);
  bool writeNow = openFile && groupDepth_ == 0;
  // The removed bytes are kept only when the file is written now, because only then can a refusal
  // undo the change.
  std::string removed(writeNow ? storeText.Range(start, length) : std::string_view());
  storeText.Replace(start, length, bytes);
  if (!openFile && !TextNeedsNoFile()) textUnsaved_ = true;
  if (!writeNow || openFile->ReplaceContent(storeText.View())) return true;
  // After Replace the new bytes occupy bytes.size() positions at start, so that span is swapped
  // back for the old ones.
  storeText.Replace(start, long(bytes.size()), removed);
  return false;
}

int SettingsStore::Saved(bool edited) const {
  return edited && !textUnsaved_ ? kDone : kFailed;
}

void SettingsStore::BeginChanges() {
  // Only the outermost BeginChanges takes the snapshot that EndChanges restores on refusal.
  if (groupDepth_++ == 0) groupStart_ = Text(storeText.View());
}

bool SettingsStore::EndChanges() {
  // An EndChanges without a matching begin, or an inner one, returns true without writing.
  if (groupDepth_ == 0 || --groupDepth_ > 0) return true;
  Text before = std::move(groupStart_);
  groupStart_.clear();
  if (!openFile) return !textUnsaved_;
  // An unchanged text needs no write, so a group that changed nothing succeeds even if the file
  // would refuse.
  if (storeText.View() == before || openFile->ReplaceContent(storeText.View())) {
    return true;
  }
  storeText.Assign(std::move(before));
  return false;
}

// --- The queue of modifications --------------------------------------------------------

int SettingsStore::Enqueue(PendingOp op) {
  pending.push_back(std::move(op));
  if (busy) return kQueued;
  return RunPending();
}

int SettingsStore::RunPending() {
  // An empty queue reports -1, the same value as kFailed.
  if (pending.empty()) return -1;
  // Called again from a handler inside the running modification: that run carries out
  // the queue; starting the oldest one here would carry it out twice.
  if (busy) return kQueued;
  std::optional<int> first;
  while (!pending.empty()) {
    busy = true;
    PendingOp op = std::move(pending.front());
    int result = Execute(op);
    // The op is popped only after it runs, so PendingCount includes the running op, and ops it
    // enqueues wait behind it.
    pending.pop_front();
    busy = false;
    // Later results are dropped; the caller sees only the outcome of the oldest op.
    if (!first) first = result;
  }
  return *first;
}

int SettingsStore::Execute(const PendingOp& op) {
  switch (op.kind) {
    case PendingOp::kPutValue:
      return PutValueNow(op.first, op.second, op.third);
    case PendingOp::kDeleteEntry:
      return DeleteEntryNow(op.first, op.second);
    case PendingOp::kRenameSection:
      return RenameSectionNow(op.first, op.second);
    case PendingOp::kRenameKey:
      return RenameKeyNow(op.first, op.second, op.third);
  }
  // A kind outside the enum fails without touching the text.
  return kFailed;
}

// --- Values ----------------------------------------------------------------------------

int SettingsStore::PutValue(std::string_view section, std::string_view key, std::string_view value,
                            bool now) {
  if (now) return PutValueNow(section, key, value);
  return Enqueue({PendingOp::kPutValue, Text(section), Text(key), Text(value)});
}

int SettingsStore::PutValueNow(std::string_view section, std::string_view key,
                               std::string_view value) {
  int appended = 0, inserted = 0;
  long from = 0;
  for (;;) {
    // Pumping once per pass lets handlers run, so each pass searches the text again instead of
    // trusting earlier positions.
    PumpEvents();
    HeaderPosition header = storeText.FindHeader(section, from, HeaderRule{});
    if (!header.found()) {
      long length = storeText.Length();
      // A nonempty text gets a line break first, so the header starts its own line.
      Text line = length >= 1 ? Text(kLineBreak) : Text();
      line.append("[").append(section).append("]");
      if (!Edit(length + 1, 0, line)) return kFailed;
      // Eleven appended headers that a search still cannot find end in a reported failure.
      if (++appended > kMaxSectionAppends) break;
      // The next search starts at the old end of the text, where the header was just appended.
      from = length;
      continue;
    }
    EntryPosition entry = storeText.FindEntry(header, key);
    if (entry.found()) {
      // A found entry only has its value replaced; an entry inserted by the previous pass gets its
      // value here on the next pass.
      return Saved(Edit(entry.valueStart, entry.valueLength(), value));
    }
    // Only a handler that keeps removing the new entry brings us back here again.
    if (++inserted > kMaxSectionAppends) break;
    Text line(kLineBreak);
    line.append(key).append("=");
    // The new entry must end its own line: whatever followed the "]" on the header's
    // line would otherwise become its value and be overwritten by the next step.
    bool headerEndsLine =
        header.end == storeText.Length() || storeText.Range(header.end + 1, 2) == kLineBreak;
    // For "[a]x=1", header.end is 3 and the next two bytes are "x=", so the line gets a trailing
    // break, giving "[a]\r\nk=\r\nx=1".
    if (!headerEndsLine) line.append(kLineBreak);
    if (!Edit(header.end + 1, 0, line)) return kFailed;
  }
  ReportSectionFailure();
  return kFailed;
}

void SettingsStore::ReportSectionFailure() {
  notifier_->ShowMessage(gbk("配置模块出现意外，可能导致无法正常保存！详情请咨询Zavrin。"),
                         gbk("Zavrin："), MessageIcon::kExclamation, MessageModality::kSystem);
  // The second message shows the whole text, so the failed state can be inspected.
  notifier_->ShowMessage(Text(storeText.View()), gbk("信息："), MessageIcon::kNone);
}

Text SettingsStore::GetValue(std::string_view section, std::string_view key,
                             std::string_view defaultValue, bool emptyMeansDefault) {
  HeaderRule rule;
  // Pumping at each search step keeps the GUI responsive while long texts are searched.
  rule.pumpEachStep = true;
  HeaderPosition header = storeText.FindHeader(section, 0, rule);
  if (!header.found()) return Text(defaultValue);
  EntryPosition entry = storeText.FindEntry(header, key);
  if (!entry.found() || (emptyMeansDefault && entry.valueLength() <= 0)) {
    return Text(defaultValue);
  }
  return Text(storeText.Range(entry.valueStart, entry.valueLength()));
}

// --- Typed values ----------------------------------------------------------------------

bool SettingsStore::WriteStored(std::string_view section, std::string_view key,
                                const Text& stored) {
  if (storageMode == kRegistry) {
    // In registry mode the value goes to the hive beside the store path, under the section's key,
    // and the text stays untouched.
    return RegistryHive(RegistryHivePath(storePath)).Write(RegistryKey(section), key, stored);
  }
  // The write is not forced now: a write queued behind a running modification returns false here.
  return PutValue(section, key, stored, false) == kDone;
}

Text SettingsStore::ReadStored(std::string_view section, std::string_view key,
                               const Text& defaultText) {
  if (storageMode == kRegistry) {
    Text value;
    bool found = RegistryHive(RegistryHivePath(storePath)).Read(RegistryKey(section), key, value);
    return found ? value : defaultText;
  }
  return GetValue(section, key, defaultText, false);
}

bool SettingsStore::WriteText(std::string_view key, std::string_view value) {
  // The section is passed explicitly, so StoreSection acts on the section selected at this call.
  return StoreSection(*this, currentSection).WriteText(key, value);
}

Text SettingsStore::ReadText(std::string_view key, std::string_view defaultValue) {
  return StoreSection(*this, currentSection).ReadText(key, defaultValue);
}

bool SettingsStore::WriteNumber(std::string_view key, double value) {
  return StoreSection(*this, currentSection).WriteNumber(key, value);
}

double SettingsStore::ReadNumber(std::string_view key, double defaultValue) {
  return StoreSection(*this, currentSection).ReadNumber(key, defaultValue);
}

bool SettingsStore::WriteBool(std::string_view key, bool value) {
  return StoreSection(*this, currentSection).WriteBool(key, value);
}

bool SettingsStore::ReadBool(std::string_view key, bool defaultValue) {
  return StoreSection(*this, currentSection).ReadBool(key, defaultValue);
}

bool SettingsStore::ReadBoolNotFalse(std::string_view key, bool defaultValue) {
  return StoreSection(*this, currentSection).ReadBoolNotFalse(key, defaultValue);
}

bool SettingsStore::WriteTime(std::string_view key, const DateTime& value) {
  return StoreSection(*this, currentSection).WriteTime(key, value);
}

DateTime SettingsStore::ReadTime(std::string_view key, const DateTime& defaultValue) {
  return StoreSection(*this, currentSection).ReadTime(key, defaultValue);
}

// --- Side files ------------------------------------------------------------------------

std::optional<Text> SettingsStore::SideFilePath(std::string_view key) const {
  return SideFilePath(currentSection, key);
}

std::optional<Text> SettingsStore::SideFilePath(std::string_view section,
                                                std::string_view key) const {
  if (!IsFileNamePart(section) || !IsFileNamePart(key)) return std::nullopt;
  size_t slash = storePath.rfind(kPathSeparator);
  // A store path without a directory keeps its side files beside it, in the current one.
  Text path = slash == Text::npos ? Text() : storePath.substr(0, slash + 1);
  path.append("inibin").push_back(kPathSeparator);
  path.append(section).append("-").append(key).append(".ibn");
  return path;
}

ByteSet SettingsStore::ReadBytes(std::string_view key, std::string_view defaultValue) const {
  return ReadSideFile(currentSection, key, defaultValue);
}

bool SettingsStore::WriteBytes(std::string_view key, std::string_view value) {
  return WriteSideFile(currentSection, key, value);
}

ByteSet SettingsStore::ReadSideFile(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  std::optional<Text> path = SideFilePath(section, key);
  ByteSet bytes;
  // An empty side file counts as missing and gives the default.
  if (!path || !ReadWholeFile(*path, bytes) || bytes.empty()) return ByteSet(defaultValue);
  return bytes;
}

bool SettingsStore::WriteSideFile(std::string_view section, std::string_view key,
                                  std::string_view value) {
  std::optional<Text> path = SideFilePath(section, key);
  if (!path) return false;
  // Only the "inibin" level is created; when its parent is missing, WriteWholeFile fails and false
  // is returned.
  CreateOneDirectory(path->substr(0, path->rfind(kPathSeparator)));
  return WriteWholeFile(*path, value);
}

}  // namespace plexaro
