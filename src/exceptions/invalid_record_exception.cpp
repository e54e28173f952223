/*
 * Constructs the invalid-record error. It copies the record identifier and the page, and writes
 * all three numbers into the message.
 */
#include "exceptions/invalid_record_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

InvalidRecordException::InvalidRecordException(const RecordId& rec_id, PageId page_num)
    : MorvaneException(""), record_id_(rec_id), page_number_(page_num) {
  // Record {page=2, slot=5} sought in page 3 gives "...Record {page=2, slot=5} from page 3".
  message_ = detail::composeMessage(
      "Request made for an invalid record.", " Record {page=", detail::Decimal(record_id_.page_number),
      ", slot=", detail::Decimal(record_id_.slot_number), "} from page ", detail::Decimal(page_number_));
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
