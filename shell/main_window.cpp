/*
 * Builds the main window from absolutely placed widgets and wires them to the core objects it
 * owns: the configuration tree and its editor, the result list and its refresher, the monitor
 * control polled every 100 ms, the quick-read controller and the desktop notifier. Core events
 * reach the window through the QtHost handlers, and every edit to the tree goes through EditTree
 * so the tree view and the form stay in step with the editor. Closing the window and exiting from
 * the tray both save the configurations once, guarded by closing_, and then shut monitoring down.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>

#include "core/blocked_host_note.h"
#include "core/config_file.h"
#include "core/web_search_client.h"
#include "core/window_layout.h"
#include "shell/dialogs.h"
#include "shell/freedesktop_notifications.h"
#include "shell/help_links.h"
#include "shell/images.h"
#include "shell/notification_sound.h"
#include "shell/qt_text.h"

namespace plexaro {
namespace {
constexpr int kBrowserOffset = 80;  // the quick-read view starts below the page's buttons
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Gives each widget a name and a fixed place inside its parent; the Qt parent owns it from then
// on.
template <typename T>
T* Make(QWidget* parent, const char* name, const QRect& place) {
  T* widget = new T(parent);
  widget->setObjectName(Ui(name));
  widget->setGeometry(place);
  return widget;
}

template <typename T>
T* MakeCaptioned(QWidget* parent, const char* name, const char* caption, const QRect& place) {
  T* widget = Make<T>(parent, name, place);
  widget->setText(Ui(caption));
  return widget;
}

QRect ToQRect(const Rect& rect) {
  return QRect(rect.left, rect.top, rect.width, rect.height);
}

// Returns the injected object when one is given, otherwise the one this window owns.
template <typename T>
T& Pick(T* given, std::unique_ptr<T>& own) {
  return given ? *given : *own;
}
}  // namespace

QString WindowTitle() {
  return Ui("Zavrin·Plexaro v1.0.0.2 - 左键单击预览网页，右键单击打开网页");
}

// Each own* pointer is created exactly when the matching option is null, so Pick always has an
// object to dereference. The editor's callbacks use control_, which is only created further down
// in the constructor body.
MainWindow::MainWindow(SettingsStore& store, ShellOptions options)
    : store_(store),
      options_(std::move(options)),
      ownQuestioner_(options_.questioner ? nullptr : std::make_unique<MessageBoxes>(this)),
      ownOpener_(options_.opener ? nullptr : std::make_unique<DesktopOpener>()),
      ownBeeper_(options_.beeper ? nullptr : std::make_unique<NotificationSound>()),
      questioner_(Pick(options_.questioner, ownQuestioner_)),
      opener_(Pick(options_.opener, ownOpener_)),
      refresher_(list_, tree_, Pick(options_.beeper, ownBeeper_)),
      editor_(tree_, configs_, questioner_,
              {[this] { return control_->IsActive(); },
               [this](size_t config) { control_->StartConfig(config); },
               [this](bool disable) { control_->SetAllEnabled(tree_, disable); }}) {
  setObjectName(Ui("窗口"));
  setWindowTitle(WindowTitle());
  setWindowIcon(ProgramIcon());

  QtHost::Handlers handlers;
  handlers.captionChanged = [this] { ShowCaption(); };
  handlers.hitsFound = [this](const HitBatch& batch) {
    refresher_.RefreshResultList(batch);
    notifier_->NewHits(batch.hits);
  };
  handlers.saveConfigs = [this] { SaveConfigs(); };
  // Blocked-host notes belong to a run, so they are cleared when that run ends.
  handlers.monitoringStopped = [this] {
    ClearBlockedHosts();
    ShowCaption();
    questioner_.Tell(gbk("监测已停止！"));
  };
  handlers.problemReported = [this](const Text& problem) { ShowProblem(problem); };
  handlers.hostBlocked = [this](const HostBlocked& event) { ShowHostBlocked(event); };
  handlers.hostUnblocked = [this](const HostUnblocked& event) { ShowHostUnblocked(event.host); };
  host_ = new QtHost(std::move(handlers), this);
  // An injected presenter replaces the tray and bus path. presentNotice_ keeps a copy so that
  // ShowHostBlocked can show a notice directly, without the notifier's digest.
  NoticePresenter present = options_.presentNotice;
  if (!present) present = [this](const QString& s, const QString& b) { PresentNotice(s, b); };
  presentNotice_ = present;
  notifier_ = new DesktopNotifier(*this, std::move(present), [this] { BringToFront(); });

  MonitorEnvironment environment;
  environment.configs = &configs_;
  environment.host = host_;
  environment.makeClient = WebSearchClientFactory();
  environment.hosts = ReadSearchHosts(store_);
  environment.runDirectory = options_.runDirectory;
  environment.secondLength = options_.secondLength;
  environment.startSpacing = options_.startSpacing;
  control_ = std::make_unique<MonitorControl>(std::move(environment));

  // The widgets must exist before LoadConfigs fills them and before resize, which triggers
  // resizeEvent and LayOut on the built controls. Polling starts last, once everything it may
  // touch is in place.
  BuildControls();
  ConnectEditor();
  ConnectQuickRead();
  move(50, 50);
  resize(kDesignedClientWidth, kDesignedClientHeight);
  LoadConfigs();

  connect(&pollTimer_, &QTimer::timeout, this, [this] { control_->Poll(); });
  pollTimer_.start(kPollInterval);
}

MainWindow::~MainWindow() {
  quickRead_.reset();
  StopMonitoring();
  list_.SetObserver(nullptr);
  // The result view and its table read the list model, a member that dies before the
  // window's children: a view torn down while shown may still ask them for rows.
  delete resultView_;
}

void MainWindow::BuildControls() {
  treeView_ = Make<QTreeWidget>(this, "树型框", ToQRect(kDesignedTree));
  treeBinding_ = std::make_unique<TreeViewBinding>(
      treeView_, tree_,
      TreeViewBinding::Handlers{
          [this] { OnTreeSelection(); },
          [this](int item, int state) { editor_.OnCheckChanged(item, state); }});

  tabs_ = Make<QTabWidget>(this, "选择夹", ToQRect(kDesignedTabs));
  // Both pages get no parent here; addTab gives them to the tab widget.
  auto* editorPage = new QWidget;
  quickReadPage_ = new QWidget;
  tabs_->addTab(editorPage, Ui("  监测配置  "));
  tabs_->addTab(quickReadPage_, Ui("  速阅窗口  "));
  BuildEditorPage(editorPage);
  BuildQuickReadPage(quickReadPage_);

  startButton_ =
      MakeCaptioned<QPushButton>(this, "按钮开始监测", "开始监测", ToQRect(kDesignedStartButton));
  connect(startButton_, &QPushButton::clicked, this, [this] { OnStartButton(); });
  BuildResultList();
}

void MainWindow::BuildEditorPage(QWidget* page) {
  auto* fields = Make<QGroupBox>(page, "分组框", {16, 40, 440, 192});
  fields->setTitle(Ui("配置参数"));
  BuildEditorFields(fields);
  // Every editing button runs its handler through EditTree, so the typed fields are read first and
  // written back only when the editor changed them.
  auto button = [&](const char* name, const char* caption, QRect place, auto handler) {
    auto* widget = MakeCaptioned<QPushButton>(page, name, caption, place);
    connect(widget, &QPushButton::clicked, this, handler);
  };
  button("按钮添加新配置", "添加新配置", {16, 248, 136, 32},
         [this] { EditTree([this] { editor_.OnAdd(); }); });
  button("按钮修改到选中配置", "修改到选中配置", {160, 248, 144, 32},
         [this] { EditTree([this] { editor_.OnModify(); }); });
  button("按钮删除选中配置", "删除选中配置", {312, 248, 144, 32},
         [this] { EditTree([this] { editor_.OnDelete(); }); });
  // The argument is the disable flag that the editor passes on to SetAllEnabled, so false here
  // enables every configuration and true below disables them all.
  button("按钮全部启用配置", "全部启用配置", {16, 288, 215, 32},
         [this] { EditTree([this] { editor_.OnSetAllEnabled(false); }); });
  button("按钮全部取消启用配置", "全部取消启用配置", {240, 288, 215, 32},
         [this] { EditTree([this] { editor_.OnSetAllEnabled(true); }); });

  auto* options = Make<QGroupBox>(page, "分组框1", {472, 40, 224, 280});
  options->setTitle(Ui("控制选项"));
  BuildControlOptions(options);

  auto* video = new HyperlinkLabel(Ui("视频教程 >>"), opener_, page);
  video->setObjectName(Ui("链接视频教程"));
  video->setGeometry(224, 4, 152, 24);
  video->SetAddress(GuideAddress());
  auto* home = new HyperlinkLabel(Ui("软件主页 >>"), opener_, page);
  home->setObjectName(Ui("链接软件主页"));
  home->setGeometry(368, 4, 152, 24);
  home->SetAddress(HomePageAddress());
  auto* contact = new HyperlinkLabel(Ui("联系作者 >>"), opener_, page);
  contact->setObjectName(Ui("链接联系作者"));
  contact->setGeometry(504, 4, 200, 24);
  contact->SetAddress(IssueTrackerAddress());
}

void MainWindow::BuildEditorFields(QGroupBox* box) {
  MakeCaptioned<QLabel>(box, "标签3", "监测数据源：", {16, 24, 96, 24});
  // Button ids are the source codes, so checkedId returns the chosen source directly, or -1 when
  // no button is checked.
  sources_ = new QButtonGroup(box);
  struct Source {
    const char* name;
    const char* caption;
    QRect place;
    int code;
  } radios[] = {{"单选框新闻源", "新闻源", {112, 24, 80, 24}, kNews},
                {"单选框泛网页", "泛网页", {200, 24, 80, 24}, kGeneralWeb},
                {"单选框论坛", "论坛", {288, 24, 70, 24}, kForum},
                {"单选框微信", "微信", {360, 24, 70, 24}, kWeChat}};
  for (const Source& source : radios) {
    sources_->addButton(MakeCaptioned<QRadioButton>(box, source.name, source.caption, source.place),
                        source.code);
  }
  MakeCaptioned<QLabel>(box, "标签2", "仅限此网站：", {16, 56, 96, 24});
  siteEdit_ = Make<QLineEdit>(box, "编辑框仅限此网站", {112, 56, 253, 24});
  pasteSite_ = MakeCaptioned<QPushButton>(box, "按钮粘贴网站", "粘贴", {369, 56, 40, 24});
  MakeCaptioned<QLabel>(box, "标签5", "监测关键词：", {16, 88, 96, 24});
  keywordsEdit_ = Make<QLineEdit>(box, "编辑框监测关键词", {112, 88, 253, 24});
  MakeCaptioned<QPushButton>(box, "按钮粘贴关键词", "粘贴", {369, 88, 40, 24});
  MakeCaptioned<QLabel>(box, "标签4", "监测返回数：", {16, 120, 96, 24});
  countEdit_ = Make<QLineEdit>(box, "编辑框监测返回数", {112, 120, 56, 24});
  titleBox_ = MakeCaptioned<QCheckBox>(box, "选择框关键词出现在标题", "关键词出现在标题",
                                       {272, 120, 152, 24});
  MakeCaptioned<QLabel>(box, "标签6", "监测刷新秒：", {16, 152, 96, 24});
  secondsEdit_ = Make<QLineEdit>(box, "编辑框监测刷新秒", {112, 152, 56, 24});
  completeBox_ = MakeCaptioned<QCheckBox>(box, "选择框完全出现", "完全出现", {333, 152, 96, 24});
  // WriteFields applies the enabled states, so it has to wait until the site edit, its paste
  // button and the complete-match box all exist.
  WriteFields();
}

void MainWindow::BuildControlOptions(QGroupBox* box) {
  silenceBox_ =
      MakeCaptioned<QCheckBox>(box, "选择框禁止提示音", "刷新列表时禁止提示音", {24, 24, 184, 24});
  stillBox_ = MakeCaptioned<QCheckBox>(box, "选择框保持列表静止", "刷新列表时保持列表静止",
                                       {24, 56, 198, 24});
  MakeCaptioned<QLabel>(box, "标签更新列表", "更新列表", {16, 104, 88, 32});
  notifyBox_ = MakeCaptioned<QCheckBox>(box, "选择框新结果时弹出通知", "新结果时弹出通知",
                                        {24, 144, 184, 24});
  // This is checked before toggled is connected, so the notifier is not called here; LoadConfigs
  // later sets the stored value, which then does reach the notifier.
  notifyBox_->setChecked(true);
  connect(notifyBox_, &QCheckBox::toggled, this, [this](bool on) { notifier_->SetEnabled(on); });
  // What keeps monitoring from doing all of its job, said without stopping anything.
  problemLabel_ = Make<QLabel>(box, "标签问题", {8, 176, 208, 96});
  problemLabel_->setWordWrap(true);
  problemLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  problemLabel_->setStyleSheet("color: #b00000");
  connect(silenceBox_, &QCheckBox::toggled, this,
          [this](bool on) { refresher_.SetBeepSilenced(on); });
  connect(stillBox_, &QCheckBox::toggled, this,
          [this](bool on) { refresher_.SetKeepListStill(on); });
}

void MainWindow::BuildQuickReadPage(QWidget* page) {
  auto* copyTitle = MakeCaptioned<QPushButton>(page, "按钮复制标题", "复制标题", {224, 0, 136, 28});
  auto* copyContent =
      MakeCaptioned<QPushButton>(page, "按钮复制内容", "复制内容", {360, 0, 136, 28});
  openPageButton_ = MakeCaptioned<QPushButton>(page, "按钮打开网页", "打开网页", {496, 0, 136, 28});
  browserLink_ = new HyperlinkLabel(Ui("浏览器中查看 >>"), opener_, page);
  browserLink_->setObjectName(Ui("超级链接框浏览器"));
  browserLink_->setGeometry(256, 36, 152, 24);
  originalLink_ = new HyperlinkLabel(Ui("打开原网页 >>"), opener_, page);
  originalLink_->setObjectName(Ui("超级链接框原网页"));
  originalLink_->setGeometry(408, 36, 152, 24);
  readProblemLabel_ = Make<QLabel>(page, "标签速阅问题", {0, 32, 250, 44});
  readProblemLabel_->setWordWrap(true);
  readProblemLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  readProblemLabel_->setStyleSheet("color: #b00000");
  browser_ = new HtmlView(opener_, page);
  browser_->setObjectName(Ui("浏览器"));
  browser_->setGeometry(0, 80, 518, 184);
  // The window filters these three widgets: the page for its resizes, and the button and link for
  // right-clicks (see eventFilter).
  page->installEventFilter(this);
  openPageButton_->installEventFilter(this);
  browserLink_->installEventFilter(this);

  connect(copyTitle, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(ToQString(SelectedTitle(list_))); });
  connect(copyContent, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(ToQString(page_.contentTag)); });
  connect(openPageButton_, &QPushButton::clicked, this,
          [this] { opener_.Open(page_.originalPageAddress); });
}

void MainWindow::BuildResultList() {
  resultView_ = Make<QTreeView>(this, "超级列表框", ToQRect(kDesignedResultList));
  // The model is a child of the view, so it is deleted together with the view.
  resultModel_ = new ResultTableModel(list_, resultView_);
  resultView_->setModel(resultModel_);
  resultView_->setRootIsDecorated(false);
  resultView_->setUniformRowHeights(true);
  resultView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultView_->setSelectionMode(QAbstractItemView::SingleSelection);
  resultView_->setContextMenuPolicy(Qt::CustomContextMenu);
  resultView_->header()->setStretchLastSection(false);
  // Five columns, sized from the model's table of widths; LayOut later stretches the fifth one.
  for (int i = 0; i < 5; ++i) {
    resultView_->header()->resizeSection(i, ResultTableModel::kColumnWidths[i]);
  }
  connect(resultView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Any change of current row, whether by mouse or keyboard, updates the list's
            // selection; an invalid index clears it to -1.
            list_.Select(current.isValid() ? current.row() : -1);
            if (quickRead_) quickRead_->SelectionChanged(list_.Selected());
          });
  connect(resultView_, &QTreeView::clicked, this, [this] {
    // A click that leaves no row selected does not ask for a preview.
    if (list_.Selected() == -1) return;
    resultView_->setFocus();
    emit PreviewRequested();
  });
  connect(resultView_, &QTreeView::customContextMenuRequested, this,
          [this] { OnResultRightClick(); });
  connect(resultModel_, &ResultTableModel::ScrollToTopRequested, resultView_,
          &QTreeView::scrollToTop);
}

void MainWindow::ConnectEditor() {
  connect(sources_, &QButtonGroup::idClicked, this, [this](int source) {
    editor_.OnSourceClicked(source);
    ApplyEnabledStates();
  });
  connect(titleBox_, &QCheckBox::clicked, this, [this](bool checked) {
    editor_.OnTitleClicked(checked);
    ApplyEnabledStates();
  });
  connect(pasteSite_, &QPushButton::clicked, this, [this] {
    editor_.OnPasteSite(ToText(QApplication::clipboard()->text()));
    siteEdit_->setText(ToQString(editor_.fields.siteLimit));
  });
  // The paste-keywords button was not stored in a member, so it is found by its object name, which
  // must match the name it was given when it was built.
  auto* pasteKeywords = findChild<QPushButton*>(Ui("按钮粘贴关键词"));
  connect(pasteKeywords, &QPushButton::clicked, this, [this] {
    editor_.OnPasteKeywords(ToText(QApplication::clipboard()->text()));
    keywordsEdit_->setText(ToQString(editor_.fields.keywords));
  });
}

void MainWindow::ConnectQuickRead() {
  // Worker results arrive as queued calls on the window, so they die with it; the check
  // drops those that arrive while the window is being torn down.
  UiPoster post = [this](std::function<void()> call) {
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
          if (quickRead_) call();
        },
        Qt::QueuedConnection);
  };
  // The window acts as the quick-read controller's PreviewView, through the row and link methods
  // further down.
  PreviewView& view = *this;
  quickRead_ = std::make_unique<QuickReadController>(view, options_.runDirectory + gbk("速阅缓存/"),
                                                     std::move(post));
  connect(this, &MainWindow::PreviewRequested, this, [this] { quickRead_->PreviewSelectedHit(); });
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { quickRead_->OnTabEvent(index); });
}

void MainWindow::LoadConfigs() {
  PinToFirstProcessor();
  bool silenced = silenceBox_->isChecked();
  // silenced goes in as the box's state and comes back as the stored one, and both the box and the
  // refresher are then set from it.
  Text notice = LoadMonitorConfigs(store_, configs_, tree_, silenced);
  silenceBox_->setChecked(silenced);
  refresher_.SetBeepSilenced(silenced);
  notifyBox_->setChecked(ReadNotifyOnNewHits(store_));
  treeBinding_->Sync();
  // Told once the window is up, over it.
  if (!notice.empty()) QTimer::singleShot(0, this, [this, notice] { questioner_.Tell(notice); });
}

void MainWindow::SaveConfigs() {
  page_.contentTag.clear();
  page_.titleTag.clear();
  bool saved = SaveMonitorConfigs(store_, configs_, silenceBox_->isChecked());
  // &= still runs the second write when the first one fails, and one message then covers both.
  saved &= WriteNotifyOnNewHits(store_, notifyBox_->isChecked());
  if (!saved) questioner_.Tell(ConfigsNotSavedMessage(store_));
}

void MainWindow::StopMonitoring() {
  pollTimer_.stop();
  control_->Shutdown();  // never waits for a worker that is stuck: transfers are aborted
}

void MainWindow::ShowProblem(const Text& problem) {
  lastProblem_ = problem;
  ShowProblemLabel();
}

// One tray message per blocked spell; the note itself stays until the host answers.
void MainWindow::ShowHostBlocked(const HostBlocked& event) {
  if (!control_->IsActive()) return;  // a late event of a run that has ended
  // Keyed by host, so a repeated block of the same host only moves its end time.
  blockedHosts_[event.host] = event.until;
  ShowProblemLabel();
  // Only the start of a spell shows a notice; later events for that spell only refresh the label.
  if (event.spellStarted) {
    presentNotice_(ToQString(gbk("搜索引擎要求验证")),
                   ToQString(BlockedHostLine(event.host, event.until)));
  }
}

void MainWindow::ShowHostUnblocked(const Text& host) {
  // Hosts that were never noted leave the label as it is.
  if (blockedHosts_.erase(host) > 0) ShowProblemLabel();
}

void MainWindow::ClearBlockedHosts() {
  blockedHosts_.clear();
  ShowProblemLabel();
}

// Blocked hosts come first, as they explain why no hits arrive; the latest problem
// follows.
void MainWindow::ShowProblemLabel() {
  // Example: hosts A and B with no problem give "A-line\nB-line", because the trailing break is
  // dropped; with problem P the result is "A-line\nB-line\nP".
  Text text;
  for (const auto& [host, until] : blockedHosts_) text += BlockedHostLine(host, until) + "\n";
  if (lastProblem_.empty() && !text.empty()) text.pop_back();
  text += lastProblem_;
  problemLabel_->setText(ToQString(text));
  problemLabel_->setToolTip(ToQString(text));
}

void MainWindow::ReadFields() {
  EditorFields& fields = editor_.fields;
  // -1 when no source button is checked.
  fields.source = sources_->checkedId();
  fields.siteLimit = ToText(siteEdit_->text());
  fields.keywords = ToText(keywordsEdit_->text());
  fields.resultCount = ToText(countEdit_->text());
  fields.refreshSeconds = ToText(secondsEdit_->text());
  fields.keywordInTitle = titleBox_->isChecked();
  fields.completeMatch = completeBox_->isChecked();
}

void MainWindow::WriteFields() {
  const EditorFields& fields = editor_.fields;
  // An exclusive group will not let its checked button be unchecked, so exclusivity is switched
  // off for a moment to show a configuration that has no source.
  if (QAbstractButton* radio = sources_->button(fields.source)) {
    radio->setChecked(true);
  } else if (QAbstractButton* checked = sources_->checkedButton()) {
    sources_->setExclusive(false);
    checked->setChecked(false);
    sources_->setExclusive(true);
  }
  siteEdit_->setText(ToQString(fields.siteLimit));
  keywordsEdit_->setText(ToQString(fields.keywords));
  countEdit_->setText(ToQString(fields.resultCount));
  secondsEdit_->setText(ToQString(fields.refreshSeconds));
  titleBox_->setChecked(fields.keywordInTitle);
  completeBox_->setChecked(fields.completeMatch);
  // Restores the keyword selection that the editor recorded, for example after a paste.
  if (fields.keywordSelectionLength > 0) {
    keywordsEdit_->setSelection(int(fields.keywordSelectionStart),
                                int(fields.keywordSelectionLength));
  }
  ApplyEnabledStates();
}

void MainWindow::ApplyEnabledStates() {
  siteEdit_->setEnabled(editor_.fields.siteEnabled);
  pasteSite_->setEnabled(editor_.fields.siteEnabled);
  completeBox_->setEnabled(editor_.fields.completeMatchEnabled);
}

template <typename Handler>
void MainWindow::EditTree(Handler handler) {
  // Reading the fields first lets the handler work on what the user has typed, and the copy makes
  // it possible to see whether the handler changed anything.
  ReadFields();
  EditorFields before = editor_.fields;
  handler();
  treeBinding_->Sync();
  // Only a shown configuration rewrites the fields, so typing in progress stays.
  if (!(editor_.fields == before)) WriteFields();
}

void MainWindow::OnTreeSelection() {
  ReadFields();
  // When the editor declines the selection change, the form keeps what was typed.
  if (!editor_.OnSelectionChanged()) return;
  WriteFields();
  // Selecting a configuration switches to the editor tab so its fields are visible.
  tabs_->setCurrentIndex(0);
}

void MainWindow::OnStartButton() {
  if (!control_->IsActive()) {  // a new run says its own problems
    lastProblem_.clear();
    ClearBlockedHosts();
  }
  control_->OnStartButton();
  // The start button's caption comes from the control and reflects the state after the click.
  ShowCaption();
}

void MainWindow::ShowCaption() {
  startButton_->setText(ToQString(control_->Caption()));
}

void MainWindow::OnResultRightClick() {
  // Opening fills page_ with the hit's original address, which the link then shows.
  OpenSelectedHit(list_, page_, opener_);
  originalLink_->SetAddress(page_.originalPageAddress);
}

long MainWindow::SelectedRow() const {
  return list_.Selected();
}

Text MainWindow::RowTitle(long row) const {
  // A row of -1 means that nothing is selected; this method and the other PreviewView methods then
  // return empty text or do nothing.
  return row < 0 ? Text() : list_.Row(size_t(row)).title;
}

Text MainWindow::RowAddress(long row) const {
  return row < 0 ? Text() : list_.Row(size_t(row)).address;
}

void MainWindow::MarkRowRead(long row) {
  if (row >= 0) list_.SetRowImage(size_t(row), kRowReadImage);
}

void MainWindow::WriteHtml(const Text& html) {
  // The view is blanked first, so the new HTML does not mix with the previous page.
  browser_->Blank();
  browser_->Write(ToQString(html));
}

void MainWindow::SetOriginalPageLink(const Text& address) {
  page_.originalPageAddress = address;
  originalLink_->SetAddress(address);
}

void MainWindow::SetCacheFileLink(const Text& path) {
  // As a URL, so that characters such as '#' or '%' in the run directory stay part of
  // the path when the desktop opens it.
  page_.browserAddress = ToText(QUrl::fromLocalFile(ToQString(path)).toString(QUrl::FullyEncoded));
  browserLink_->SetAddress(page_.browserAddress);
}

void MainWindow::SetCopyTexts(const Text& content, const Text& title) {
  page_.contentTag = content;
  page_.titleTag = title;
}

void MainWindow::ShowReadProblem(const Text& why) {
  readProblemLabel_->setText(ToQString(why));
}

bool MainWindow::QuickReadTabShown() const {
  // Index 1 is the quick-read page because it was the second tab added.
  return tabs_->currentIndex() == 1;
}

void MainWindow::ShowQuickReadTab() {
  tabs_->setCurrentIndex(1);
}

void MainWindow::LayOut() {
  WindowLayout layout = LayoutWindow(width(), height(), kDesignedTree, startButton_->height());
  treeView_->setGeometry(ToQRect(layout.tree));
  tabs_->setGeometry(ToQRect(layout.tabs));
  startButton_->setGeometry(ToQRect(layout.startButton));
  resultView_->setGeometry(ToQRect(layout.resultList));
  int otherColumns = 0;
  // The first four columns keep their widths, and the fifth gets whatever width the window leaves
  // for it.
  for (int i = 0; i < 4; ++i) otherColumns += resultView_->header()->sectionSize(i);
  resultView_->header()->resizeSection(4, LastColumnWidth(width(), otherColumns));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == quickReadPage_ && event->type() == QEvent::Resize) {
    // The HTML view fills the quick-read page below kBrowserOffset and follows every resize of the
    // page.
    browser_->setGeometry(
        ToQRect(BrowserPlace(quickReadPage_->width(), quickReadPage_->height(), kBrowserOffset)));
  } else if ((watched == openPageButton_ || watched == browserLink_) &&
             event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // A left click on the button opens the original page; a right click on the button or the link
    // opens the cached copy instead.
    opener_.Open(browserLink_->Address());  // the quick-read cache file of the hit
  }
  // The event is never consumed here, so the watched widgets still handle it as usual.
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // closing_ is shared with ExitFromTray, so the configurations are saved and monitoring stopped
  // only once, whichever path comes first.
  if (!closing_) {
    closing_ = true;
    SaveConfigs();
    StopMonitoring();
    if (tray_) tray_->hide();
  }
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The tray icon is created the first time the window becomes active, not while it is being
  // built.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) EnsureTrayIcon();
}

void MainWindow::EnsureTrayIcon() {
  // Without a system tray no icon is made, and PresentNotice then uses the bus service instead.
  if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(ProgramIcon(), this);
  tray_->setToolTip(Ui("Zavrin·Plexaro"));
  connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::TrayActivated);
  connect(tray_, &QSystemTrayIcon::messageClicked, notifier_, &DesktopNotifier::Clicked);
  tray_->show();
}

void MainWindow::PresentNotice(const QString& summary, const QString& body) {
  // The tray balloon is used only while the icon is shown and supports messages; otherwise the bus
  // service is created when it is first needed and kept for later notices.
  if (tray_ && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
    tray_->showMessage(summary, body, ProgramIcon());
    return;
  }
  if (!desktopNotices_) {
    desktopNotices_ = new FreedesktopNotifications(this);
    connect(desktopNotices_, &FreedesktopNotifications::Clicked, notifier_,
            &DesktopNotifier::Clicked);
  }
  desktopNotices_->Show(summary, body);
}

void MainWindow::TrayActivated(QSystemTrayIcon::ActivationReason why) {
  // A plain activation shows or hides the window; the context request asks before quitting.
  if (why == QSystemTrayIcon::Trigger) {
    ToggleFromTray();
  } else if (why == QSystemTrayIcon::Context &&
             questioner_.Ask(gbk("确定要退出 Zavrin·Plexaro 吗？"))) {
    ExitFromTray();
  }
}

void MainWindow::ToggleFromTray() {
  if (isVisible()) {
    hide();
    return;
  }
  BringToFront();
}

void MainWindow::BringToFront() {
  // show comes first so that a hidden window appears; a minimised one is then restored and centred
  // on its screen's available area before it is raised and activated.
  show();
  if (isMinimized()) {
    showNormal();
    if (QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  raise();
  activateWindow();
}

void MainWindow::ExitFromTray() {
  if (closing_) return;
  closing_ = true;
  // The configurations are saved before monitoring stops, and the event loop then ends with status
  // 0, which app.exec returns to main.
  SaveConfigs();
  if (tray_) tray_->hide();
  StopMonitoring();
  QCoreApplication::exit(0);
}

}  // namespace plexaro
