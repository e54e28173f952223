/*
 * Constructs the invalid-page error from the page and a copied file name.
 */
#include "exceptions/invalid_page_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

InvalidPageException::InvalidPageException(PageId requested_number, const std::string& file)
    : MorvaneException(""), page_number_(requested_number), filename_(file) {
  // Reads filename_, not file, so the message uses the same copy the accessor returns.
  message_ = detail::composeMessage("Request made for an invalid page.", " Requested page ",
                                    detail::Decimal(page_number_), " from file '", filename_, "'");
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
