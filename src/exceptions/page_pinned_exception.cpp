/*
 * Constructs the pinned-page error. It keeps the file name by reference along with the page and
 * frame, and composes the message at once.
 */
#include "exceptions/page_pinned_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

PagePinnedException::PagePinnedException(const std::string& nameIn, PageId pageNoIn, FrameId frameNoIn)
    : MorvaneException(""), name(nameIn), pageNo(pageNoIn), frameNo(frameNoIn) {
  // File "a.db", page 2 and frame 6 give "...file:  a.dbpage: 2frame: 6".
  message_ = detail::composeMessage("This page is already pinned. file:  ", name, "page: ", detail::Decimal(pageNo),
                                    "frame: ", detail::Decimal(frameNo));
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
