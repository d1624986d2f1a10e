#include "web/transfer_outcome.h"

#include "web/gbk.h"

namespace plexaro {

const char* DescribeOutcome(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::kComplete:
      return "the page arrived whole";
    case TransferOutcome::kNoResponse:
      return "the server could not be reached or did not answer";
    case TransferOutcome::kTimedOut:
      return "the time-out ran out before the page was whole";
    case TransferOutcome::kAborted:
      return "the request was given up";
    case TransferOutcome::kCutShort:
      return "the response broke off or could not be read";
    case TransferOutcome::kTooLarge:
      return "the page is larger than the size limit";
    case TransferOutcome::kBadEncoding:
      return "the page's compression could not be decoded";
    case TransferOutcome::kRedirectRefused:
      return "a redirect was refused (too many, or not to http or https)";
  }
  return "";
}

const std::string& DescribeOutcomeForUser(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::kComplete:
      return gbk("网页已完整读取");
    case TransferOutcome::kNoResponse:
      return gbk("无法连接服务器，或服务器没有应答");
    case TransferOutcome::kTimedOut:
      return gbk("超时前网页未能读完");
    case TransferOutcome::kAborted:
      return gbk("读取已取消");
    case TransferOutcome::kCutShort:
      return gbk("服务器的应答中途断开，网页不完整");
    case TransferOutcome::kTooLarge:
      return gbk("网页超过了大小上限");
    case TransferOutcome::kBadEncoding:
      return gbk("网页的压缩数据无法解码");
    case TransferOutcome::kRedirectRefused:
      return gbk("跳转被拒绝（次数过多，或目标不是 http/https 地址）");
  }
  return gbk("");
}

}  // namespace plexaro
