/*
 * Constructs the table's allocation error, whose message is a fixed sentence passed straight to
 * the base.
 */
#include "exceptions/hash_table_exception.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

HashTableException::HashTableException()
    : MorvaneException("The hash table could not allocate storage for a new entry.") {}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
