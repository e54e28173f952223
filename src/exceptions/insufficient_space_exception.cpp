/*
 * Constructs the out-of-space error. It stores the page and both byte counts, then writes them as
 * decimals into one message.
 */
#include "exceptions/insufficient_space_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

InsufficientSpaceException::InsufficientSpaceException(PageId page_num, std::size_t requested, std::size_t available)
    : MorvaneException(""), page_number_(page_num), space_requested_(requested), space_available_(available) {
  // Page 4 with 100 bytes requested and 20 available gives "...page 4to hold record.  Requested:
  // 100 bytes. Available: 20 bytes."
  message_ = detail::composeMessage("Insufficient space in page ", detail::Decimal(page_number_),
                                    "to hold record.  Requested: ", detail::Decimal(space_requested_), " bytes.",
                                    " Available: ", detail::Decimal(space_available_), " bytes.");
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
