/*
 * Checks that a StoreSection bound to a named section reads and writes only that section, whatever
 * section the shared SettingsStore has selected at the time. The fixture opens a store over a file
 * in a temporary directory. The first test installs a thread pump hook that reselects another
 * section during every store operation, and checks the exact bytes written to the file. The second
 * test selects a different section before each write in every storage mode, then reads the values
 * back through the store's current-section calls.
 */
#include "settings/store_section.h"

#include <gtest/gtest.h>

#include "store_test_support.h"
#include "web/event_pump.h"

namespace plexaro {
namespace {

using testing::ReadRaw;
using testing::TempDir;
using testing::WriteRaw;

class StoreSectionTest : public ::testing::Test {
 protected:
  // The hook set in a test captures this fixture's store, so it is cleared here; otherwise a later
  // pump would call into a destroyed fixture.
  ~StoreSectionTest() override { SetThreadPumpHook(nullptr); }

  TempDir dir;
  // Declared after dir so that dir is built first; the path lies inside the temporary directory.
  Text path = dir.Path("Zavrin·Plexaro.ini");
  SettingsStore store;
};

// A handler that runs inside every store operation and selects another section must not
// move a named write: the fault that once sent a whole save into the wrong section.
TEST_F(StoreSectionTest, WritesLandInTheNamedSectionWhateverIsSelectedMeanwhile) {
  ASSERT_TRUE(store.OpenStore(path, kFileOnDisk));
  store.SelectSection("other");
  SetThreadPumpHook([this] { store.SelectSection(gbk("更新列表")); });
  StoreSection list(store, gbk("监测列表"));
  EXPECT_TRUE(list.WriteNumber(gbk("数量"), 2));
  EXPECT_TRUE(list.WriteText("t", "a\r\nb"));
  EXPECT_TRUE(list.WriteBool("b", true));
  EXPECT_TRUE(list.WriteTime("d", DateTime{2024, 5, 6, 7, 8, 9}));
  // The expected bytes list the keys in the reverse of their write order, each new key directly
  // under the header. The line break in the text is stored as a marker, true as 真, the time in the
  // dated form, and there is no trailing line break.
  EXPECT_EQ(ReadRaw(path), "[" + gbk("监测列表") + "]\r\nd=" + gbk("2024年5月6日7时8分9秒") +
                               "\r\nb=" + gbk("真") + "\r\nt=a" + gbk("┊*┊") + "b\r\n" +
                               gbk("数量") + "=2");
  // The named section does not restore the earlier selection after its writes, so the hook's last
  // choice stays.
  EXPECT_EQ(store.GetCurrentSection(), gbk("更新列表"));  // selection is the handler's affair
  EXPECT_EQ(list.ReadNumber(gbk("数量")), 2);
  EXPECT_EQ(list.ReadText("t"), "a\r\nb");
  EXPECT_TRUE(list.ReadBool("b"));
  // A missing key yields the default passed in, here false.
  EXPECT_FALSE(list.ReadBoolNotFalse("missing", false));
  EXPECT_EQ(list.ReadTime("d").second, 9);
}

TEST_F(StoreSectionTest, MatchesTheCurrentSectionFormsInEveryMode) {
  // The file is seeded with section s before any mode opens it, so each mode starts from an
  // existing section.
  WriteRaw(path, "[s]\r\na=1");
  for (int mode : {kFileOnDisk, kFileInMemory, kRegistry}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(store.OpenStore(path, mode));
    StoreSection named(store, "s");
    store.SelectSection("elsewhere");
    EXPECT_TRUE(named.WriteText("k", "v"));
    EXPECT_TRUE(named.WriteBytes("bytes", "\x01\x02"));
    store.SelectSection("s");
    EXPECT_EQ(store.ReadText("k"), "v");
    EXPECT_EQ(store.ReadBytes("bytes"), "\x01\x02");
    // A key absent from the section returns the given default rather than an empty value.
    EXPECT_EQ(named.ReadBytes("none", "default"), "default");
    EXPECT_EQ(named.Name(), "s");
  }
}

}  // namespace
}  // namespace plexaro
