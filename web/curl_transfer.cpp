/*
 * Runs one libcurl easy handle inside a multi handle of its own. The constructor applies the
 * shared options and installs the callbacks; Start adds the handle, and Drive performs and polls
 * in short slices until the transfer ends, a deadline passes or an abort flag is seen. Whichever
 * way it ends, the handle leaves the multi handle and a CURLcode is recorded, which Outcome maps
 * to a TransferOutcome. The callbacks fill a single CurlResponse: OnHeader starts it over at each
 * status line, and OnBody grows the body under the limit through MakeRoom. Header lists, request
 * addresses and a process-wide CA file, set for tests behind a mutex, are handled here as well.
 */
#include "web/curl_transfer.h"

#include <algorithm>
#include <mutex>

#include "web/event_pump.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Polls are short so that an abort flag set by another thread, or a caller's deadline,
// is noticed within this time even while the peer stays silent.
constexpr int kPollMilliseconds = 50;

// The CA file is read in each constructor, so setting it affects only transfers made afterwards.
std::mutex trustMutex;
std::string trustedCaFile;

std::string TrustedCaFile() {
  std::lock_guard lock(trustMutex);
  return trustedCaFile;
}

bool StartsWithStatusLine(std::string_view line) {
  return line.size() >= 5 && line.substr(0, 5) == "HTTP/";
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

void ApplyCommonOptions(CURL* easy) {
  // Curl then installs no signal handlers and raises no signals, which matters because transfers
  // run on different threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Every encoding curl can decode is accepted and decoded, so the body limit counts
  // the bytes a page really has, and a small compressed body cannot unfold unbounded.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  // A transfer given up while its name lookup hangs leaves the resolver thread to end
  // by itself instead of waiting for it.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  std::string caFile = TrustedCaFile();
  // Curl copies string options, so the local string may go once this call returns.
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
}

}  // namespace

void InitCurlOnce() {
  static std::once_flag once;
  // call_once makes concurrent first calls run curl_global_init exactly once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length of 3 puts NUL in the set; the plain literal would end at the NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view CutAtLineBreakOrNul(std::string_view text) {
  // When none is found, find_first_of returns npos and min keeps the whole text.
  return text.substr(0, std::min(text.size(), text.find_first_of(std::string_view("\r\n\0", 3))));
}

namespace {

void AppendEscaped(std::string_view bytes, Text& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes 0x21 to 0x7E are copied, '%' among them, so escapes already present stay as they are.
    // A space becomes "%20" and a byte 0xE4 becomes "%E4".
    if (byte > 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out.append({'%', kHex[byte >> 4], kHex[byte & 15]});
    }
  }
}

}  // namespace

Text RequestAddress(std::string_view address) {
  size_t scheme = address.find("://");
  size_t pathStart = address.find('/', scheme == address.npos ? 0 : scheme + 3);
  if (pathStart == address.npos) return Text(address);
  // The tail from '?' on, the '?' itself included, is escaped as raw bytes. Only the path is
  // converted from GBK to UTF-8 first; "/a b?q=x y" becomes "/a%20b?q=x%20y".
  size_t queryStart = std::min(address.find('?', pathStart), address.size());
  Text out(address.substr(0, pathStart));
  AppendEscaped(GbkToUtf8(address.substr(pathStart, queryStart - pathStart)), out);
  AppendEscaped(address.substr(queryStart), out);
  return out;
}

void SetTrustedCaFileForTesting(std::string path) {
  std::lock_guard lock(trustMutex);
  trustedCaFile = std::move(path);
}

CurlTransfer::CurlTransfer() {
  InitCurlOnce();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  // Without both handles no options are set, and Start later fails with CURLE_FAILED_INIT.
  if (!Valid()) return;
  ApplyCommonOptions(easy_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  // The callbacks receive this pointer and cast it back. The class can be neither copied nor
  // moved, so the pointer stays valid for the object's life.
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  // Progress calls must be on for OnProgress to run at all, and it is how an abort is seen while
  // no body bytes arrive.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
}

CurlTransfer::~CurlTransfer() {
  // Cancel takes the easy handle out of the multi handle before either one is cleaned up.
  Cancel();
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
}

bool CurlTransfer::AbortRequested() const {
  return aborted_.load() || (externalAbort_ && externalAbort_->load());
}

bool CurlTransfer::Start() {
  // A running transfer is stopped first, because the easy handle cannot be in the multi handle
  // twice.
  Cancel();
  response_ = CurlResponse{};
  result_ = CURLE_OK;
  // The list is set anew at each Start, so headers appended since the last transfer are sent.
  // headers_ keeps the list alive while curl uses it.
  if (Valid()) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_.Get());
  if (!Valid() || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    result_ = CURLE_FAILED_INIT;
    return false;
  }
  running_ = true;
  return true;
}

void CurlTransfer::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    // Only a finished message for this easy handle counts. Removing the handle lets the next Start
    // add it again.
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
    result_ = message->data.result;
    curl_multi_remove_handle(multi_, easy_);
    running_ = false;
  }
}

TransferOutcome CurlTransfer::Outcome() const {
  // A body cut at the limit is checked first: OnBody then returns 0 and curl ends with a write
  // error, which would otherwise map to kCutShort or kNoResponse.
  if (response_.bodyCut) return TransferOutcome::kTooLarge;
  switch (result_) {
    case CURLE_OK:
      return TransferOutcome::kComplete;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferOutcome::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferOutcome::kAborted;
    case CURLE_BAD_CONTENT_ENCODING:
      return TransferOutcome::kBadEncoding;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      // An empty status line means no response header ever arrived.
      return response_.statusLine.empty() ? TransferOutcome::kNoResponse
                                          : TransferOutcome::kRedirectRefused;
    default:
      return response_.statusLine.empty() ? TransferOutcome::kNoResponse
                                          : TransferOutcome::kCutShort;
  }
}

bool CurlTransfer::Drive(Clock::time_point deadline, bool pump) {
  while (running_) {
    // An abort ends the transfer with CURLE_ABORTED_BY_CALLBACK and counts as ended, so the result
    // is true.
    if (AbortRequested()) {
      Cancel();
      return true;
    }
    int active = 0;
    curl_multi_perform(multi_, &active);
    CollectFinished();
    // This is checked before the deadline, so a transfer that finishes just as time runs out
    // counts as ended.
    if (!running_) break;
    auto now = Clock::now();
    // The transfer stays running here; the caller may Drive again, or Expire it.
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // The wait is between 1 and 50 ms: with 30 ms left it waits 30 ms, and with less than 1 ms
    // left it waits 1 ms.
    int wait = int(std::min<long long>(kPollMilliseconds, std::max<long long>(1, left)));
    curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
    // Events are pumped only after a poll, so they run at most every 50 ms while the transfer
    // lasts.
    if (pump) PumpEvents();
  }
  return true;
}

void CurlTransfer::StopRunning(CURLcode why) {
  // When nothing is running, the recorded result is kept; a Cancel from the destructor after a
  // completed transfer leaves CURLE_OK.
  if (!running_) return;
  curl_multi_remove_handle(multi_, easy_);
  running_ = false;
  result_ = why;
}

void CurlTransfer::Cancel() {
  StopRunning(CURLE_ABORTED_BY_CALLBACK);
}

void CurlTransfer::Expire() {
  StopRunning(CURLE_OPERATION_TIMEDOUT);
}

void CurlTransfer::Clear() {
  Cancel();
  response_ = CurlResponse{};
  result_ = CURLE_OK;
}

// The body grows to what the response announces, else by doubling, never past the
// limit, so that no copy of it is made on the way and no room is held beyond it.
bool CurlTransfer::MakeRoom(size_t more) {
  ByteSet& body = response_.body;
  // The announced length is checked at the first chunk only. With dropWhenCut, an announced length
  // over the limit refuses the body before any byte is stored; without it, no room is reserved and
  // the body is read up to the limit.
  if (body.empty()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && size_t(announced) > bodyLimit_) {
      if (dropWhenCut_) return false;
    } else if (announced > 0) {
      body.reserve(size_t(announced));
    }
  }
  // The test is written as a subtraction so it cannot overflow, which relies on the body never
  // exceeding the limit.
  if (more > bodyLimit_ - body.size()) return false;
  size_t needed = body.size() + more;
  if (needed > body.capacity()) {
    // With a 16 KiB capacity and 20 KiB needed, 32 KiB is reserved; no reservation ever goes past
    // the limit.
    body.reserve(std::min(bodyLimit_, std::max(needed, body.capacity() * 2)));
  }
  return true;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  size_t bytes = size * count;
  // Returning less than was handed in makes curl end the transfer with an error.
  if (transfer->AbortRequested()) return 0;
  CurlResponse& response = transfer->response_;
  if (transfer->MakeRoom(bytes)) {
    response.body.append(data, bytes);
    return bytes;
  }
  response.bodyCut = true;
  if (transfer->dropWhenCut_) {
    // Swapping with an empty set frees the capacity, which clear() would keep.
    ByteSet().swap(response.body);
  } else {
    // Only the part that still fits is kept: with a limit of 100, a body of 90 and a chunk of 30,
    // 10 bytes are appended.
    response.body.append(data, transfer->bodyLimit_ - response.body.size());
  }
  return 0;  // ends the transfer: the rest would only be thrown away
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  size_t bytes = size * count;
  std::string_view line = WithoutLineEnd(std::string_view(data, bytes));
  CurlResponse& response = transfer->response_;
  if (StartsWithStatusLine(line)) {
    // A new response (after a redirect or an interim 1xx) replaces the one before.
    response = CurlResponse{};
    response.statusLine = CutAtLineBreakOrNul(line);
  } else if (!line.empty() && response.headers.size() + line.size() + 2 <= kMaxHeaderBytes) {
    response.headers.append(line).append("\r\n");
  }
  // The full count is returned even for dropped lines, so a large header never ends the transfer.
  return bytes;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<CurlTransfer*>(self)->AbortRequested() ? 1 : 0;
}

bool CurlHeaderList::Append(std::string_view name, std::string_view value) {
  // The 7-byte view brings NUL into the set of forbidden name bytes.
  if (name.empty() || name.find_first_of(std::string_view(":; \t\r\n\0", 7)) != name.npos ||
      HasLineBreakOrNul(value)) {
    return false;
  }
  std::string line(name);
  if (value.empty()) {
    line += ';';  // curl's spelling of a header sent with an empty value
  } else {
    line.append(": ").append(value);
  }
  curl_slist* grown = curl_slist_append(list_, line.c_str());
  // On failure curl_slist_append returns null and leaves the old list as it was, so list_ is
  // replaced only when it succeeds.
  if (!grown) return false;
  list_ = grown;
  return true;
}

void CurlHeaderList::Suppress(std::string_view name) {
  std::string line(name);
  // A name with ':' and nothing after it makes curl leave out its own header of that name.
  line += ':';
  if (curl_slist* grown = curl_slist_append(list_, line.c_str())) list_ = grown;
}

void CurlHeaderList::Clear() {
  curl_slist_free_all(list_);
  // list_ is reset so that the destructor does not free the list a second time.
  list_ = nullptr;
}

}  // namespace plexaro
