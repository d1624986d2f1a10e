/*
 * Drives a hit's preview on the UI thread. A cached page is shown at once; otherwise a Request
 * owning a worker thread runs RunQuickRead and posts Finish back, which writes the result only if
 * the same row is still selected. The selected row lives in a shared atomic that the worker reads
 * to learn it was superseded, and each Request stays in requests_ until Finish or the destructor
 * joins its thread.
 */
#include "quickread/quick_read_controller.h"

#include <thread>

#include "web/address.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {

// One preview waiting for its worker. The thread fills `content` (or leaves it empty
// when superseded) and then posts Finish to the UI thread.
struct QuickReadController::Request {
  long row = -1;
  Text address;
  // Also handed to the fetcher as its abort flag.
  std::atomic<bool> cancelled{false};  // the program is closing
  std::optional<QuickReadResult> result;
  std::thread thread;
};

QuickReadController::QuickReadController(PreviewView& view, Text cacheDirectory, UiPoster post,
                                         QuickReadFetcherFactory makeFetcher,
                                         QuickReadOptions options)
    : view_(view),
      cacheDirectory_(std::move(cacheDirectory)),
      post_(std::move(post)),
      makeFetcher_(std::move(makeFetcher)),
      options_(options),
      selectedRow_(std::make_shared<std::atomic<long>>(-1)) {}

QuickReadController::~QuickReadController() {
  // Every request is cancelled before any is joined, so no join waits behind another thread's
  // running fetch; a cancelled thread posts no Finish.
  for (auto& request : requests_) request->cancelled = true;
  for (auto& request : requests_) {
    if (request->thread.joinable()) request->thread.join();
  }
}

const Text& QuickReadController::WaitingPage() {
  return gbk("<h3>正在读取网页并自动提取正文..请稍等</h3>");
}

Text QuickReadController::HeaderHtml(const Text& address, const Text& title) {
  static const Text kTemplate =
      gbk("<a href=\"#网址#\" title=\"调试模式：点击进入原网页比对识别正文的效果\" "
          "target=\"_blank\">#标题#</a><hr>");
  Text header = ReplaceAll(ReplaceAll(kTemplate, gbk("#网址#"), address), gbk("#标题#"), title);
  return gbk("【<font style=color:red>") + HostOfAddress(address) + gbk("</font>】") + header;
}

void QuickReadController::SelectionChanged(long row) {
  selectedRow_->store(row);
}

void QuickReadController::PreviewSelectedHit() {
  long row = view_.SelectedRow();
  SelectionChanged(row);
  if (row < 0) return;
  Text address = view_.RowAddress(row);
  Text cachePath = QuickReadCachePath(cacheDirectory_, address);
  view_.SetOriginalPageLink(address);
  view_.SetCacheFileLink(cachePath);
  ByteSet cached;
  ReadWholeFile(cachePath, cached);
  // The cache file counts only up to its first NUL byte; an empty read leaves content empty, and
  // the page is fetched instead.
  Text content = cached.substr(0, cached.find('\0'));
  if (!content.empty()) return Show(row, address, content);

  view_.ShowReadProblem({});
  view_.WriteHtml(WaitingPage());
  auto request = std::make_unique<Request>();
  Request* raw = request.get();
  raw->row = row;
  raw->address = address;
  auto selected = selectedRow_;
  // The thread uses raw without owning it; it stays valid because its Request is erased only in
  // Finish after the join, or destroyed after the destructor's join.
  raw->thread = std::thread([this, raw, selected, cachePath = cacheDirectory_] {
    std::unique_ptr<QuickReadFetcher> fetcher = makeFetcher_(&raw->cancelled);
    // Checked by RunQuickRead between attempts, so a row change stops retries early.
    auto superseded = [&] { return raw->cancelled || selected->load() != raw->row; };
    raw->result = RunQuickRead(raw->address, cachePath, *fetcher, superseded, options_);
    if (!raw->cancelled) post_([this, raw] { Finish(raw); });
  });
  requests_.push_back(std::move(request));
}

void QuickReadController::Finish(Request* request) {
  // Posting Finish is the thread's last step, so this join only waits for the lambda to return.
  // The fields are copied out before erase_if destroys the Request.
  request->thread.join();
  long row = request->row;
  Text address = request->address;
  std::optional<QuickReadResult> result = std::move(request->result);
  std::erase_if(requests_, [&](const std::unique_ptr<Request>& r) { return r.get() == request; });
  // The user has moved on: this preview ends without writing anything.
  if (!result || view_.SelectedRow() != row) return;
  Show(row, address, result->content, result->whyForUser);
}

void QuickReadController::Show(long row, const Text& address, const Text& content,
                               const Text& problem) {
  view_.ShowReadProblem(problem);
  Text title = view_.RowTitle(row);
  view_.SetCopyTexts(content, title);
  view_.WriteHtml(HeaderHtml(address, title) + content);
  if (!content.empty()) view_.MarkRowRead(row);
  if (!view_.QuickReadTabShown()) {
    // The flag is up only while ShowQuickReadTab runs, so a tab event raised during the switch
    // does not blank the preview just written.
    switchingTab_ = true;
    view_.ShowQuickReadTab();
    switchingTab_ = false;
  }
}

void QuickReadController::OnTabEvent(int index) {
  // The switch made by Show must not blank the page it has just written.
  if (index == 1 && !switchingTab_) view_.WriteHtml(Text());
}

}  // namespace plexaro
