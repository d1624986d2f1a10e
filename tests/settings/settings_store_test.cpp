/*
 * Exercises SettingsStore, which keeps an INI-style text in memory. In disk mode every change is
 * mirrored to a locked backing file at once. In memory mode changes reach the file only on SaveAs,
 * and registry mode keeps values in a shared hive. Most tests compare StoreBytes with the raw file
 * after each change to show that the disk always equals the text. Layout rules are pinned down:
 * new keys go first in their section, new sections are appended, a header counts only at a line
 * start, and names are case-sensitive. Later tests cover re-entrant calls from the pump hook,
 * grouped changes, full disks, read-only files and setting a damaged file aside.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "store_test_support.h"
#include "support/file_faults.h"
#include "web/event_pump.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

using testing::ReadRaw;
using testing::TempDir;
using testing::WriteRaw;

// Records each message instead of showing it, so tests can check its text, title, icon and
// modality.
class RecordingNotifier : public Notifier {
 public:
  struct Message {
    Text text, title;
    MessageIcon icon;
    MessageModality modality;
  };
  void ShowMessage(const Text& text, const Text& title, MessageIcon icon,
                   MessageModality modality) override {
    messages.push_back({text, title, icon, modality});
  }
  std::vector<Message> messages;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The pump hook belongs to the thread, so each test's hook is removed here before it can fire in
  // a later test.
  ~SettingsStoreTest() override { SetThreadPumpHook(nullptr); }

  // Opens the store on the configuration file, first giving the file `initial` bytes.
  void OpenWith(std::string_view initial, int mode = kFileOnDisk) {
    // The raw bytes are written first, so the store loads exactly them; the mode defaults to the
    // disk file.
    WriteRaw(path, initial);
    ASSERT_TRUE(store.OpenStore(path, mode));
  }
  // After every change the file must equal the store's text byte for byte.
  void ExpectDiskMatches() { EXPECT_EQ(ReadRaw(path), store.StoreBytes()); }

  TempDir dir;
  // The registry test reuses this base name with another extension and expects the same hive
  // values.
  Text path = dir.Path("Zavrin·Plexaro.ini");
  RecordingNotifier notifier;
  SettingsStore store{notifier};
};

TEST_F(SettingsStoreTest, NewKeysGoFirstInTheirSectionAndReachTheDiskAtOnce) {
  // A created file stays empty until the first write. Key b lands before a, just after the header,
  // and a new section is appended after a CR LF, with no CR LF at the end.
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));  // created, empty
  EXPECT_EQ(ReadRaw(path), "");
  store.SelectSection("s");
  EXPECT_TRUE(store.WriteText("a", "1"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=1");
  ExpectDiskMatches();
  EXPECT_TRUE(store.WriteText("b", "2"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\nb=2\r\na=1");
  ExpectDiskMatches();
  store.SelectSection("t");
  EXPECT_TRUE(store.WriteText("x", "5"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\nb=2\r\na=1\r\n[t]\r\nx=5");
  ExpectDiskMatches();
}

TEST_F(SettingsStoreTest, OverwritesValuesInPlace) {
  // An overwrite keeps the entry in place whether the value grows or shrinks, including the last
  // entry, which has no line break after it.
  OpenWith("[s]\r\na=1\r\nb=22");
  store.SelectSection("s");
  EXPECT_TRUE(store.WriteText("b", "3"));  // last entry, no final CR LF
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=1\r\nb=3");
  ExpectDiskMatches();
  EXPECT_TRUE(store.WriteText("a", "longer value"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=longer value\r\nb=3");
  ExpectDiskMatches();
  EXPECT_TRUE(store.WriteText("a", "x"));  // same length as before: overwritten only
  EXPECT_TRUE(store.WriteText("a", "y"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=y\r\nb=3");
  ExpectDiskMatches();
}

TEST_F(SettingsStoreTest, LookupsFollowTheLayoutRules) {
  // The default "-" is chosen so that a present but empty value, "", can be told apart from a
  // missing one.
  OpenWith("[r]\r\n[s]x\r\na=1\r\n[S]\r\nA=2\r\nmid[t]\r\nk=3\r\n[u]\r\ne=");
  struct Case {
    const char *section, *key, *expected;
  };
  const Case cases[] = {
      {"s", "a", "1"},  // a header followed by more text still opens its section
      {"r", "a", "1"},  // ... but is no header for FindNextHeader
      {"S", "a", "-"},  // sections and keys are case-sensitive
      {"S", "A", "2"}, {"s", "A", "-"},
      {"t", "k", "-"},  // "[t]" in the middle of a line is no header
      {"u", "e", ""},   // present and empty is not the default
      {"u", "x", "-"}, {"v", "a", "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.GetValue(c.section, c.key, "-", false), c.expected)
        << c.section << "/" << c.key;
  }
  // With the last argument true, an empty value reads as the default.
  EXPECT_EQ(store.GetValue("u", "e", "-", true), "-");
}

TEST_F(SettingsStoreTest, KeyOfALaterSectionIsNotSeenAndGetsItsOwnEntry) {
  // Key a under [t] is invisible from [s]. Writing it adds a new entry first in [s] and leaves t's
  // a at 2.
  OpenWith("[s]\r\nx=1\r\n[t]\r\na=2");
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("a", "default"), "default");
  EXPECT_TRUE(store.WriteText("a", "3"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=3\r\nx=1\r\n[t]\r\na=2");
  ExpectDiskMatches();
}

TEST_F(SettingsStoreTest, MidLineHeaderIsIgnoredAndTheSectionAppended) {
  // "x[s]" is no header, so a read gives the default and a write appends a proper [s] section
  // after the old line.
  OpenWith("x[s]\r\na=1");
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("a", "d"), "d");
  EXPECT_TRUE(store.WriteText("a", "2"));
  EXPECT_EQ(store.StoreBytes(), "x[s]\r\na=1\r\n[s]\r\na=2");
  ExpectDiskMatches();
}

TEST_F(SettingsStoreTest, NewEntryNeverSwallowsTheRestOfTheHeaderLine) {
  // Whatever follows "]" would otherwise become the new entry's value and be replaced.
  struct Case {
    std::string before, after;
  };
  // Each case inserts "a=9" after "[s]" and a CR LF. Whatever followed the bracket starts the next
  // line, and the file's own line breaks are kept. For example, "[s]junk" becomes "[s]", "a=9",
  // then "junk" on its own line.
  const Case cases[] = {
      {"[s]junk\r\nb=2", "[s]\r\na=9\r\njunk\r\nb=2"},
      {"[s]\nb=2\nc=3", "[s]\r\na=9\r\n\nb=2\nc=3"},  // LF-only file
      {"[s]\rb=2", "[s]\r\na=9\r\n\rb=2"},            // CR-only file
      {"[s]", "[s]\r\na=9"},
  };
  for (const Case& c : cases) {
    OpenWith(c.before);
    store.SelectSection("s");
    EXPECT_TRUE(store.WriteText("a", "9"));
    EXPECT_EQ(store.StoreBytes(), c.after);
    ExpectDiskMatches();
  }
}

TEST_F(SettingsStoreTest, TypedValuesUseTheirStoredForms) {
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  store.SelectSection("s");
  // A CR LF inside a text is stored as a fixed marker. GetValue shows the stored form, ReadText
  // restores the line break, and a default is returned untouched.
  EXPECT_TRUE(store.WriteText("t", "x\r\ny"));
  EXPECT_EQ(store.GetValue("s", "t", "", false), "x" + gbk("┊*┊") + "y");
  EXPECT_EQ(store.ReadText("t"), "x\r\ny");
  EXPECT_EQ(store.ReadText("missing", "d\r\ne"), "d\r\ne");

  // Numbers are stored in short form, so 20 becomes "20" and 1e20 becomes "1e+20", and each reads
  // back exactly.
  const std::pair<double, const char*> numbers[] = {{20, "20"}, {0.5, "0.5"}, {1e20, "1e+20"}};
  for (auto [value, text] : numbers) {
    EXPECT_TRUE(store.WriteNumber("n", value));
    EXPECT_EQ(store.GetValue("s", "n", "", false), text);
    EXPECT_DOUBLE_EQ(store.ReadNumber("n", -1), value);
  }
  EXPECT_DOUBLE_EQ(store.ReadNumber("missing", 7.25), 7.25);

  // Bools are stored as two fixed words, and ReadBoolNotFalse gives false only for the false word.
  EXPECT_TRUE(store.WriteBool("b", true));
  EXPECT_EQ(store.GetValue("s", "b", "", false), gbk("真"));
  EXPECT_TRUE(store.ReadBool("b"));
  EXPECT_TRUE(store.WriteBool("b", false));
  EXPECT_EQ(store.GetValue("s", "b", "", false), gbk("假"));
  EXPECT_FALSE(store.ReadBoolNotFalse("b", true));

  DateTime when{2026, 12, 11, 14, 5, 0};
  // A time is stored as year, month, day, hour and minute with unit characters. Key t holds no
  // date, so its read gives the default.
  EXPECT_TRUE(store.WriteTime("w", when));
  EXPECT_EQ(store.GetValue("s", "w", "", false), gbk("2026年12月11日14时5分"));
  EXPECT_EQ(store.ReadTime("w"), when);
  EXPECT_EQ(store.ReadTime("t", when), when);  // no date: the default
  ExpectDiskMatches();
}

TEST_F(SettingsStoreTest, EmptyAndForeignValuesReadAsTheirTypesSay) {
  // The results for an empty value differ by type: the text is "", the number 0, ReadBool false
  // and ReadBoolNotFalse true. "1" is not the true word, "abc" reads as 0, and a missing key gives
  // the default.
  OpenWith("[s]\r\ne=\r\none=1\r\nx=abc");
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("e", "d"), "");
  EXPECT_DOUBLE_EQ(store.ReadNumber("e", 5), 0);
  EXPECT_FALSE(store.ReadBool("e", true));
  EXPECT_TRUE(store.ReadBoolNotFalse("e", false));
  EXPECT_FALSE(store.ReadBool("one", true));  // only "真" is true
  EXPECT_DOUBLE_EQ(store.ReadNumber("x", 5), 0);
  EXPECT_TRUE(store.ReadBool("missing", true));
  EXPECT_FALSE(store.ReadBoolNotFalse("missing", false));
}

TEST_F(SettingsStoreTest, ValuesSurviveClosingAndReopening) {
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  store.SelectSection(gbk("监测列表"));
  EXPECT_TRUE(store.WriteText(gbk("1)关键词"), gbk("甲|乙")));
  EXPECT_TRUE(store.WriteBool(gbk("选择框禁止提示音"), true));
  // Close empties the text. A fresh store on the same file reads the values back and reports the
  // same path.
  store.Close();
  EXPECT_EQ(store.StoreBytes(), "");
  SettingsStore again;
  ASSERT_TRUE(again.OpenStore(path, kFileOnDisk));
  again.SelectSection(gbk("监测列表"));
  EXPECT_EQ(again.ReadText(gbk("1)关键词")), gbk("甲|乙"));
  EXPECT_TRUE(again.ReadBool(gbk("选择框禁止提示音")));
  EXPECT_EQ(again.GetPath(), path);
}

TEST_F(SettingsStoreTest, StoreThatCannotOpenItsFileWorksInMemoryAndSaysWritesFail) {
  // The open fails, so the store works in memory. Writes return false but are kept and readable,
  // and no file is created.
  Text unreachable = dir.Path("no such directory/x.ini");
  EXPECT_FALSE(store.OpenStore(unreachable, kFileOnDisk));
  EXPECT_FALSE(store.IsFileOpen());
  EXPECT_FALSE(store.FileHeldByAnother());
  store.SelectSection("s");
  EXPECT_FALSE(store.WriteText("a", "1"));  // in its memory only
  EXPECT_EQ(store.ReadText("a"), "1");
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=1");
  EXPECT_FALSE(FileExists(unreachable));
}

TEST_F(SettingsStoreTest, SecondStoreOnTheSameFileMayReadButNotWrite) {
  // The second store loads the locked file's bytes and reports FileHeldByAnother, yet it cannot
  // write. ExpectDiskMatches compares with the first store, whose file stays unchanged. Once that
  // store closes, the second can take the file.
  OpenWith("[s]\r\na=1");
  SettingsStore second;
  EXPECT_FALSE(second.OpenStore(path, kFileOnDisk));
  EXPECT_TRUE(second.FileHeldByAnother());
  EXPECT_EQ(second.StoreBytes(), "[s]\r\na=1");
  second.SelectSection("s");
  EXPECT_TRUE(second.WriteText("a", "1"));   // the file holds that already
  EXPECT_FALSE(second.WriteText("a", "2"));  // in its memory only
  EXPECT_FALSE(second.WriteText("a", "1"));  // the file no longer holds the text
  ExpectDiskMatches();
  store.Close();
  EXPECT_TRUE(second.OpenStore(path, kFileOnDisk));
}

TEST_F(SettingsStoreTest, DamagedFilesLoadAndStayEqualToTheTextAfterWrites) {
  // Three MiB of pseudo-random bytes from a fixed-seed linear congruential step, so every run sees
  // the same garbage.
  std::string garbage(3 << 20, '\0');
  uint32_t seed = 12345;
  for (char& c : garbage) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::pair<const char*, std::string> cases[] = {
      {"CR only", "[s]\ra=1\rb=2\r"},
      {"LF only", "[s]\na=1\nb=2\n"},
      {"lone lead byte at the end", "[s]\r\na=1\r\nb=\x81"},
      {"zero bytes", std::string("[s]\r\na=\0\0\r\n\0[t]\0", 16)},
      {"megabytes of garbage", garbage},
  };
  // Each damaged content must load unchanged. After writes into an existing section and a new one,
  // the file still equals the text and the values read back.
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    OpenWith(content);
    EXPECT_EQ(store.StoreBytes(), content);
    store.SelectSection("s");
    EXPECT_TRUE(store.WriteText("a", "new"));
    EXPECT_TRUE(store.WriteText("k", gbk("中文")));
    store.SelectSection(gbk("新节"));
    EXPECT_TRUE(store.WriteText("a", "x\r\ny"));
    ExpectDiskMatches();
    EXPECT_EQ(store.ReadText("a"), "x\r\ny");
    store.SelectSection("s");
    EXPECT_EQ(store.ReadText("k"), gbk("中文"));
  }
}

TEST_F(SettingsStoreTest, ValueAfterHalfACharacterDoesNotHideTheNextEntry) {
  // The value ends in a lone lead byte, which must not swallow the CR LF after it; b is still
  // found and overwritten in place.
  OpenWith("[s]\r\na=\x81\r\nb=1");
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("b"), "1");
  EXPECT_TRUE(store.WriteText("b", "2"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=\x81\r\nb=2");
  ExpectDiskMatches();
}

// A long mixed sequence; after every single step the file must hold the text's bytes.
TEST_F(SettingsStoreTest, DiskEqualsTextAfterEveryStepOfAMixedSequence) {
  // The steps share one store, and the disk is compared after each one; SCOPED_TRACE names the
  // step that failed.
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  const Text list = gbk("监测列表"), updates = gbk("更新列表"), renamed = gbk("新列表");
  const Text tail = gbk("尾"), fresh = gbk("新");
  std::vector<std::function<void()>> steps = {
      [&] { store.SelectSection(list), store.WriteNumber(gbk("数量"), 2); },
      [&] { store.WriteText(gbk("1)关键词"), gbk("甲|乙\r\n丙")); },
      [&] { store.WriteBool(gbk("选择框禁止提示音"), true); },
      [&] { store.SelectSection(updates), store.WriteText("a", "x"); },
      [&] { store.SelectSection(list), store.WriteNumber(gbk("数量"), 10); },
      [&] { store.WriteText(gbk("1)关键词"), ""); },
      [&] { EXPECT_EQ(store.DeleteEntry(list, gbk("选择框禁止提示音"), true), 0); },
      [&] { EXPECT_EQ(store.RenameSection(updates, renamed, true), 0); },
      [&] { EXPECT_EQ(store.RenameKey(renamed, "a", "alpha", true), 0); },
      [&] { EXPECT_TRUE(store.SetAllText("\r\n[" + tail + "]\r\nz=1", true)); },
      [&] { EXPECT_EQ(store.PutValue(tail, "z", "2", true), 0); },
      [&] {
        // After deletion, renames, SetAllText with an appended tail and PutValue: the deleted key
        // is gone, keys are renamed in place, and z holds 2.
        EXPECT_EQ(store.StoreBytes(), "[" + list + "]\r\n" + gbk("1)关键词") + "=\r\n" +
                                          gbk("数量") + "=10\r\n[" + renamed + "]\r\nalpha=x\r\n[" +
                                          tail + "]\r\nz=2");
      },
      [&] { EXPECT_EQ(store.DeleteEntry(list, "", true), 0); },
      [&] {
        EXPECT_EQ(store.StoreBytes(), "[" + renamed + "]\r\nalpha=x\r\n[" + tail + "]\r\nz=2");
      },
      [&] { EXPECT_TRUE(store.SetAllText("[" + fresh + "]\r\nq=1\r\n", false)); },
      [&] { store.SelectSection(fresh), store.WriteText("r", "v\r\n"); },
      [&] { EXPECT_EQ(store.PutValue(fresh, "q", "", true), 0); },
      [&] { EXPECT_EQ(store.DeleteEntry(fresh, "q", true), 0); },
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    steps[i]();
    ExpectDiskMatches();
  }
  // Step 15 replaces the whole text. Step 16 inserts r first in the section, with its CR LF stored
  // as the marker, and q is deleted. The trailing CR LF from step 15's text stays.
  EXPECT_EQ(store.StoreBytes(), "[" + fresh + "]\r\nr=v" + gbk("┊*┊") + "\r\n");
}

TEST_F(SettingsStoreTest, FileInMemoryReachesTheDiskOnlyThroughSaveAs) {
  // In memory mode, writes succeed without touching the file. SaveAs writes it, Reload drops the
  // unsaved 3, and new keys still go first.
  OpenWith("[s]\r\na=1", kFileInMemory);
  store.SelectSection("s");
  EXPECT_TRUE(store.WriteText("a", "2"));
  EXPECT_EQ(ReadRaw(path), "[s]\r\na=1");
  EXPECT_TRUE(store.SaveAs());
  EXPECT_EQ(ReadRaw(path), "[s]\r\na=2");
  EXPECT_TRUE(store.WriteText("a", "3"));
  EXPECT_TRUE(store.Reload());
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=2");
  EXPECT_TRUE(store.WriteText("b", "4"));
  EXPECT_EQ(store.StoreBytes(), "[s]\r\nb=4\r\na=2");
}

TEST_F(SettingsStoreTest, RegistryModeKeepsTypedValuesInTheHive) {
  // SelectSection returns the section's key path under the base name. Values go to registry.hive
  // in the directory, and the .ini is never created. Another store whose path has the same base
  // name sees the same values, per section.
  EXPECT_TRUE(store.OpenStore(path, kRegistry));
  EXPECT_EQ(store.SelectSection(gbk("监测列表")), gbk("Zavrin软件\\Zavrin·Plexaro\\监测列表\\"));
  EXPECT_TRUE(store.WriteText("k", "a\r\nb"));
  EXPECT_TRUE(store.WriteNumber("n", 0.5));
  EXPECT_EQ(store.ReadText("k"), "a\r\nb");
  EXPECT_DOUBLE_EQ(store.ReadNumber("n"), 0.5);
  EXPECT_DOUBLE_EQ(store.ReadNumber("missing", 3), 3);
  EXPECT_EQ(store.StoreBytes(), "");
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(FileExists(dir.Path("registry.hive")));

  SettingsStore other;  // another store of the same base name sees the same values
  EXPECT_TRUE(other.OpenStore(dir.Path("Zavrin·Plexaro.cfg"), kRegistry));
  other.SelectSection(gbk("监测列表"));
  EXPECT_EQ(other.ReadText("k"), "a\r\nb");
  other.SelectSection("elsewhere");
  EXPECT_EQ(other.ReadText("k", "none"), "none");
}

TEST_F(SettingsStoreTest, SideFilesHoldByteValuesBesideTheStore) {
  // In both modes, byte values go to a side file named after section and key under inibin. An
  // empty value is not kept, so its read gives the default.
  for (int mode : {kFileOnDisk, kRegistry}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(store.OpenStore(path, mode));
    store.SelectSection(gbk("更新列表"));
    std::string bytes("a\r\n\0b\xff", 6);
    EXPECT_TRUE(store.WriteBytes(gbk("K#网址"), bytes));
    EXPECT_EQ(ReadRaw(dir.Path("inibin/更新列表-K#网址.ibn")), bytes);
    EXPECT_EQ(store.ReadBytes(gbk("K#网址"), "d"), bytes);
    EXPECT_EQ(store.ReadBytes("missing", "d"), "d");
    EXPECT_TRUE(store.WriteBytes("empty", ""));
    EXPECT_EQ(store.ReadBytes("empty", "d"), "d");  // an empty value cannot be stored
    // A key that is no file name is refused instead of escaping the directory.
    EXPECT_FALSE(store.WriteBytes("../../escape", "x"));
    EXPECT_EQ(store.ReadBytes("../../escape", "d"), "d");
    EXPECT_FALSE(store.WriteBytes(std::string("a\0b", 3), "x"));
  }
}

// --- Re-entrancy: handlers run from the pump inside an operation --------------------

TEST_F(SettingsStoreTest, ModificationsFromInsideAnOperationAreQueuedInOrder) {
  // The hook acts only on the first pump inside the outer PutValue. Nested modifications are
  // queued: PutValue, RenameKey and RunPending each return 3, and the typed write returns false.
  // Run in order afterwards, they insert b and then c before it, and rename a to A. RunPending
  // then finds nothing and returns -1.
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  store.SelectSection("s");
  bool inHook = false;
  int pumps = 0;
  std::vector<int> nested;
  SetThreadPumpHook([&] {
    if (inHook || ++pumps != 1) return;
    inHook = true;
    EXPECT_TRUE(store.IsBusy());
    nested.push_back(store.PutValue("s", "b", "2", false));
    nested.push_back(store.WriteText("c", "3") ? 1 : 0);  // a typed write reports false
    nested.push_back(store.RenameKey("s", "a", "A", false));
    nested.push_back(store.RunPending());  // must not start the running one again
    inHook = false;
  });
  EXPECT_EQ(store.PutValue("s", "a", "1", false), 0);
  EXPECT_EQ(nested, (std::vector<int>{3, 0, 3, 3}));
  EXPECT_FALSE(store.IsBusy());
  EXPECT_EQ(store.PendingCount(), 0u);
  EXPECT_EQ(store.StoreBytes(), "[s]\r\nc=3\r\nb=2\r\nA=1");
  ExpectDiskMatches();
  EXPECT_EQ(store.RunPending(), -1);
}

TEST_F(SettingsStoreTest, ReadFromInsideAWriteSeesTheNewEntryStillEmpty) {
  // WriteText pumps three times: before the section exists, after it is appended, and after the
  // key is inserted with its value still empty.
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  store.SelectSection("s");
  bool inHook = false;
  std::vector<Text> seen;
  SetThreadPumpHook([&] {
    if (inHook) return;
    inHook = true;
    seen.push_back(store.GetValue("s", "a", "<none>", false));
    inHook = false;
  });
  EXPECT_TRUE(store.WriteText("a", "1"));
  // Before the section exists, after it was appended, after the key was inserted.
  EXPECT_EQ(seen, (std::vector<Text>{"<none>", "<none>", ""}));
}

TEST_F(SettingsStoreTest, SectionThatNeverAppearsIsReportedAfterElevenAppends) {
  // The hook wipes the text on every pump, so section s never appears. After eleven appends
  // PutValue returns -1 and shows two messages, the second giving the missing header. Later writes
  // to s fail.
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  bool inHook = false;
  SetThreadPumpHook([&] {
    if (inHook) return;
    inHook = true;
    store.SetAllText("", false);  // a handler that keeps wiping the text
    inHook = false;
  });
  EXPECT_EQ(store.PutValue("s", "a", "1", true), -1);
  ASSERT_EQ(notifier.messages.size(), 2u);
  EXPECT_EQ(notifier.messages[0].text,
            gbk("配置模块出现意外，可能导致无法正常保存！详情请咨询Zavrin。"));
  EXPECT_EQ(notifier.messages[0].title, gbk("Zavrin："));
  EXPECT_EQ(notifier.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(notifier.messages[0].modality, MessageModality::kSystem);
  EXPECT_EQ(notifier.messages[1].text, "[s]");
  EXPECT_EQ(notifier.messages[1].title, gbk("信息："));
  EXPECT_EQ(notifier.messages[1].icon, MessageIcon::kNone);
  ExpectDiskMatches();
  store.SelectSection("s");
  EXPECT_FALSE(store.WriteText("a", "1"));
}

// --- A disk that refuses to grow --------------------------------------------------

TEST_F(SettingsStoreTest, WriteThatCannotGrowTheFileChangesNothing) {
  // The cap is 40 bytes above the current size. Writes of 1000 bytes are refused and the text is
  // left unchanged, while a short write still fits. Once the cap is lifted, the large write
  // succeeds.
  OpenWith("[s]\r\na=1\r\nb=2");
  store.SelectSection("s");
  const std::string before(store.StoreBytes());
  {
    FileSizeLimit limit(before.size() + 40);
    EXPECT_FALSE(store.WriteText("a", std::string(1000, 'x')));
    EXPECT_EQ(store.StoreBytes(), before);
    ExpectDiskMatches();
    EXPECT_FALSE(store.WriteText("new", std::string(1000, 'y')));
    ExpectDiskMatches();
    EXPECT_EQ(store.ReadText("b"), "2");
    EXPECT_FALSE(store.SetAllText(std::string(1000, 'z'), true));
    ExpectDiskMatches();
    EXPECT_TRUE(store.WriteText("a", "ok"));
    ExpectDiskMatches();
  }
  EXPECT_TRUE(store.WriteText("new", std::string(1000, 'y')));
  ExpectDiskMatches();
}

// --- Changes made as one -------------------------------------------------------------

TEST_F(SettingsStoreTest, GroupedChangesReachTheFileTogetherAtTheOutermostEnd) {
  // Groups nest. Only the outermost EndChanges writes, and it writes every change at once. A group
  // that changes nothing writes nothing, so a zero-byte cap cannot fail it.
  OpenWith("[s]\r\na=1");
  const std::string before = ReadRaw(path);
  store.SelectSection("s");
  store.BeginChanges();
  EXPECT_TRUE(store.WriteText("a", "2"));
  store.BeginChanges();
  EXPECT_TRUE(store.WriteText("b", "3"));
  EXPECT_TRUE(store.EndChanges());
  EXPECT_EQ(store.ReadText("b"), "3");  // reads see the group's changes
  EXPECT_EQ(ReadRaw(path), before);     // the file has none of them yet
  EXPECT_TRUE(store.EndChanges());
  EXPECT_EQ(store.StoreBytes(), "[s]\r\nb=3\r\na=2");
  ExpectDiskMatches();
  // Nothing changed: no write at all, so a disk that is full does not matter.
  FileSizeLimit full(0);
  store.BeginChanges();
  EXPECT_TRUE(store.WriteText("a", "2"));
  EXPECT_TRUE(store.EndChanges());
}

TEST_F(SettingsStoreTest, RefusedGroupLeavesTextAndFileAsBefore) {
  // Under a 20-byte cap, the group is refused at its end, and both the text and the file go back
  // to their state before the group.
  OpenWith("[s]\r\na=1");
  store.SelectSection("s");
  FileSizeLimit limit(20);
  store.BeginChanges();
  EXPECT_TRUE(store.WriteText("a", std::string(100, 'x')));
  EXPECT_TRUE(store.WriteText("b", "2"));
  EXPECT_FALSE(store.EndChanges());
  EXPECT_EQ(store.StoreBytes(), "[s]\r\na=1");
  ExpectDiskMatches();
}

// --- Files that cannot be written -------------------------------------------------------

TEST_F(SettingsStoreTest, ReadOnlyFileIsReadButNoWriteIsReportedDone) {
  // The open fails without FileHeldByAnother, and reads still work. Every kind of write reports
  // failure, PutValue returns kFailed, and the file keeps its bytes.
  WriteRaw(path, "[s]\r\na=1");
  ReadOnlyFile readOnly(path);
  if (!readOnly.Works()) GTEST_SKIP() << "cannot make a file read-only here";
  EXPECT_FALSE(store.OpenStore(path, kFileOnDisk));
  EXPECT_FALSE(store.FileHeldByAnother());
  store.SelectSection("s");
  EXPECT_EQ(store.ReadText("a"), "1");
  EXPECT_FALSE(store.WriteText("a", "2"));
  EXPECT_FALSE(store.WriteNumber("n", 3));
  EXPECT_EQ(store.PutValue("s", "k", "v", true), kFailed);
  EXPECT_FALSE(store.SetAllText("x", false));
  store.BeginChanges();
  EXPECT_FALSE(store.EndChanges());
  EXPECT_EQ(ReadRaw(path), "[s]\r\na=1");
}

TEST_F(SettingsStoreTest, SetAsideKeepsTheFileUnderAFreeNameAndStartsAfresh) {
  // SetAside moves the current file to the path plus the suffix, taking ".2" because ".damaged" is
  // taken. It then starts an empty file that is held as the old one was, while the kept file is
  // left unlocked.
  OpenWith("\x01\x02 not a store");
  WriteRaw(path + ".damaged", "an earlier one");
  Text kept = store.SetAside(".damaged");
  EXPECT_EQ(kept, path + ".damaged.2");
  EXPECT_EQ(ReadRaw(kept), "\x01\x02 not a store");
  EXPECT_EQ(ReadRaw(path + ".damaged"), "an earlier one");
  EXPECT_EQ(store.StoreBytes(), "");
  EXPECT_EQ(ReadRaw(path), "");
  store.SelectSection("s");
  EXPECT_TRUE(store.WriteText("a", "1"));
  ExpectDiskMatches();
  SettingsStore other;
  EXPECT_FALSE(other.OpenStore(path, kFileOnDisk));  // the fresh file is held as the old was
  EXPECT_TRUE(other.OpenStore(kept, kFileOnDisk));   // the kept one no longer
}

}  // namespace
}  // namespace plexaro
