/*
 * Constructs the duplicate-key error. It keeps the key and its frame, then joins them with fixed
 * labels into one message.
 */
#include "exceptions/hash_already_present_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

HashAlreadyPresentException::HashAlreadyPresentException(const std::string& nameIn, PageId pageNoIn, FrameId frameNoIn)
    : MorvaneException(""), name(nameIn), pageNo(pageNoIn), frameNo(frameNoIn) {
  // File "a.db", page 3 and frame 5 give "...file:a.dbpage:3frame:5is already present in the hash
  // table."
  message_ =
      detail::composeMessage("Entry corresponding to the hash value of file:", name, "page:", detail::Decimal(pageNo),
                             "frame:", detail::Decimal(frameNo), "is already present in the hash table.");
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
