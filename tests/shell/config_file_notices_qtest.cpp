// What the window tells about its configuration file: one it cannot understand, kept
// aside, and saves that do not reach the file.
#include <QtTest>

#include "support/file_faults.h"
#include "window_harness.h"

namespace plexaro {
namespace {

// True when any message shown to the user contains what as a substring, wherever it stands among
// the messages.
bool ToldAbout(const ScriptedQuestioner& questioner, const Text& what) {
  for (const Text& message : questioner.told) {
    if (message.find(what) != Text::npos) return true;
  }
  return false;
}

}  // namespace

class ConfigFileNoticesQTest : public QObject {
  Q_OBJECT

 private slots:
  void fileNotOfTheProgramIsKeptAsideAndTheUserToldWhere() {
    // The explicit length keeps the leading NUL byte, which a plain C-string constructor would
    // stop at.
    const std::string binary("\0\x01 binary \x02", 12);
    Harness h(binary);
    QTRY_VERIFY(ToldAbout(h.questioner, h.configPath + ".damaged"));
    ByteSet kept;
    QVERIFY(ReadWholeFile(h.configPath + ".damaged", kept));
    // The kept copy equals the harness input after its UTF-8 to GBK conversion, so the unreadable
    // file is moved aside unchanged.
    QCOMPARE(kept, Utf8ToGbk(binary));
    QCOMPARE(h.window->Configs().Count(), size_t(0));
  }

  void saveThatCannotReachTheFileIsTold() {
    Harness h("[监测列表]\r\n数量=0\r\n选择框禁止提示音=假");
    h.Click("按钮添加新配置");
    QCOMPARE(h.window->Configs().Count(), size_t(1));
    ByteSet before;
    QVERIFY(ReadWholeFile(h.configPath, before));
    {
      // The limit holds only inside this block, so the save made at close cannot grow the file
      // past its present size.
      FileSizeLimit full(before.size());
      h.window->close();  // saves
    }
    QVERIFY(ToldAbout(h.questioner, gbk("监测配置未能保存")));
    ByteSet after;
    QVERIFY(ReadWholeFile(h.configPath, after));
    // The failed save leaves the earlier content in place byte for byte.
    QCOMPARE(after, before);
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::ConfigFileNoticesQTest)
#include "config_file_notices_qtest.moc"
