/*
 * Defines the base error, which stores one message string and returns it both as a C string and as
 * a string reference.
 */
#include "exceptions/morvane_exception.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

MorvaneException::MorvaneException(const std::string& msg) : message_(msg) {}

MorvaneException::~MorvaneException() = default;

const char* MorvaneException::what() const noexcept { return message_.c_str(); }

const std::string& MorvaneException::message() const { return message_; }

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
