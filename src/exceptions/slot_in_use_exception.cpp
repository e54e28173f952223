/*
 * Constructs the occupied-slot error. It stores the page and slot and appends both as decimals to
 * a fixed sentence.
 */
#include "exceptions/slot_in_use_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

SlotInUseException::SlotInUseException(PageId page_num, SlotId slot_num)
    : MorvaneException(""), page_number_(page_num), slot_number_(slot_num) {
  // Page 9 and slot 3 end the message with " Page: 9 Slot: 3".
  message_ = detail::composeMessage("Attempt to insert data to a slot that is currently in use.",
                                    " Page: ", detail::Decimal(page_number_), " Slot: ", detail::Decimal(slot_number_));
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
