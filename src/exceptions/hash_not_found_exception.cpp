/*
 * Constructs the missing-key error, which puts the file name and page number after a fixed lead in
 * one message.
 */
#include "exceptions/hash_not_found_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

HashNotFoundException::HashNotFoundException(const std::string& nameIn, PageId pageNoIn)
    : MorvaneException(""), name(nameIn), pageNo(pageNoIn) {
  // File "a.db" and page 7 end the message with "file: a.dbpage: 7".
  message_ = detail::composeMessage("The hash value is not present in the hash table for file: ", name,
                                    "page: ", detail::Decimal(pageNo));
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
