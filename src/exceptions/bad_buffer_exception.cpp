/*
 * Constructs the bad-buffer error. It stores the frame number and three flags, and only the frame
 * goes into the message.
 */
#include "exceptions/bad_buffer_exception.h"

#include "exceptions/compose_message.h"

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

BadBufferException::BadBufferException(FrameId frameNoIn, bool dirtyIn, bool validIn, bool refbitIn)
    : MorvaneException(""), frameNo(frameNoIn), dirty(dirtyIn), valid(validIn), refbit(refbitIn) {
  // Frame 42 gives "This buffer is bad: 42".
  message_ = detail::composeMessage("This buffer is bad: ", detail::Decimal(frameNo));
}

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
