/*
 * Maps each TransferOutcome to a fixed English sentence for messages and logs. The returned
 * pointers are string literals, so they stay valid for the whole program and must not be freed.
 */
#include "web/transfer_outcome.h"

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
  // A value that is none of the enumerators, such as one cast from an int, gives the empty string.
  return "";
}

}  // namespace plexaro
