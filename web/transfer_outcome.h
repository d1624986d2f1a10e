// How one HTTP transfer ended, for callers that must tell a whole page from a failure.
#pragma once

namespace plexaro {

// Only kComplete means the whole body arrived.
enum class TransferOutcome {
  kComplete,
  kNoResponse,       // no answer: bad address, no connection, refused certificate
  kTimedOut,         // the time-out ended it
  kAborted,          // given up by the caller
  kCutShort,         // the response broke off (or its head could not be read)
  kTooLarge,         // the body (decoded) is beyond the size limit
  kBadEncoding,      // the announced content encoding could not be decoded
  kRedirectRefused,  // too many redirects, or one to a scheme other than http or https
};

// A short English sentence saying how the transfer ended ("the page arrived whole", "the
// time-out ran out before the page was whole", ...).
const char* DescribeOutcome(TransferOutcome outcome);

}  // namespace plexaro
