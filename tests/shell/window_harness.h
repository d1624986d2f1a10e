// A main window over a configuration file in a fresh directory, with its seams (message
// boxes, the desktop's "open", the notification sound) replaced by recorders.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "support/scripted_questioner.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {

class RecordingOpener final : public AddressOpener {
 public:
  void Open(const Text& address) override {
    if (!address.empty()) opened.push_back(address);  // an empty address opens nothing
  }
  std::vector<Text> opened;
};

class CountingBeeper final : public Beeper {
 public:
  void Beep() override {
    ++beeps;
    if (onBeep) onBeep();
  }
  int beeps = 0;
  std::function<void()> onBeep;
};

// The section that sends all three search hosts to the engine on the local `port`.
inline std::string SearchHostsOn(int port) {
  std::string host = "127.0.0.1:" + std::to_string(port);
  return "[搜索主机]\r\n网页=" + host + "\r\n新闻=" + host + "\r\n微信=" + host + "\r\n";
}

// A configuration file with one enabled web-search configuration of `keywords` (joined
// by "|"), polling every refresh second the engine on the local `port`.
inline std::string OneWebConfiguration(int port, const std::string& keywords) {
  return SearchHostsOn(port) +
         "[监测列表]\r\n数量=1\r\n(1)启用=真\r\n(1)数据源=0\r\n(1)关键词=" + keywords +
         "\r\n(1)返回数=10\r\n(1)刷新秒=1\r\n";
}

// Twenty enabled configurations of ten keywords each, spread over the three search hosts
// of the engine on the local `port`, polling every `refreshSeconds`.
inline std::string TwoHundredKeywords(int port, int refreshSeconds) {
  std::string ini = SearchHostsOn(port) + "[监测列表]\r\n数量=20\r\n";
  const int sources[] = {0, 1, 3};
  for (int config = 1; config <= 20; ++config) {
    std::string prefix = "(" + std::to_string(config) + ")";
    std::string keywords;
    for (int k = 0; k < 10; ++k) {
      keywords += (k ? "|" : "") + std::string("词") + std::to_string(config * 10 + k);
    }
    ini += prefix + "启用=真\r\n" + prefix + "数据源=" + std::to_string(sources[config % 3]) +
           "\r\n" + prefix + "关键词=" + keywords + "\r\n" + prefix + "返回数=10\r\n" + prefix +
           "刷新秒=" + std::to_string(refreshSeconds) + "\r\n";
  }
  return ini;
}

// A window over a configuration file in a fresh directory (or in `directory`, when
// given, with what earlier runs left there); a refresh second lasts `secondLength`, and
// the workers of a configuration start `startSpacing` apart.
class Harness {
 public:
  explicit Harness(const std::string& iniUtf8,
                   std::chrono::milliseconds secondLength = std::chrono::milliseconds(50),
                   std::chrono::milliseconds startSpacing = std::chrono::milliseconds(50),
                   const Text& directory = Text()) {
    Text runDirectory = directory.empty() ? dir.path() : directory;
    configPath = runDirectory + ConfigFileName();
    WriteWholeFile(configPath, Utf8ToGbk(iniUtf8));
    store.OpenStore(configPath, kFileOnDisk);
    ShellOptions options;
    options.runDirectory = runDirectory;
    options.questioner = &questioner;
    options.opener = &opener;
    options.beeper = &beeper;
    options.secondLength = secondLength;
    options.startSpacing = startSpacing;
    options.presentNotice = [this](const QString& summary, const QString& body) {
      notices.push_back(summary + "\n" + body);
    };
    window = std::make_unique<MainWindow>(store, options);
    window->show();
  }

  template <typename T>
  T* Find(const char* name) {
    return window->findChild<T*>(Ui(name));
  }
  QTreeWidget* Tree() { return Find<QTreeWidget>("树型框"); }
  void Click(const char* button) { Find<QAbstractButton>(button)->click(); }
  void SelectTreeItem(int index) {
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* item = tree->topLevelItem(0);
    QList<QTreeWidgetItem*> order;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) order << *it;
    tree->setCurrentItem(order.value(index, item));
  }

  TempDir dir;
  Text configPath;
  SettingsStore store;
  ScriptedQuestioner questioner;
  RecordingOpener opener;
  CountingBeeper beeper;
  std::vector<QString> notices;  // desktop notifications: summary, a line break, body
  std::unique_ptr<MainWindow> window;
};

}  // namespace plexaro
