#pragma once

#include <cstdint>

// The library's binary interface, by name. Everything the library declares
// lies in this inline namespace of morvane: callers write morvane::BufHashTbl
// and get morvane::MORVANE_ABI_NAMESPACE::BufHashTbl, whose symbols carry the
// name. Callers compile the table's inline code into their own objects, so a
// release that changes any class layout or inline code renames the
// namespace: objects built against one interface's headers then fail to link
// with another's archive, on an undefined morvane symbol, instead of running
// code that disagrees with the archive about a layout. The name is the
// release that introduced the interface; a release that keeps every layout
// and inline function keeps it. Forward declarations such as
// `namespace morvane { class File; }` name another class: include the header.
#define MORVANE_ABI_NAMESPACE abi_1_5

namespace morvane {
inline namespace MORVANE_ABI_NAMESPACE {

using PageId = std::uint32_t;   // page number within a file
using SlotId = std::uint16_t;   // slot number within a page
using FrameId = std::uint32_t;  // buffer frame number

// Names one record: the page that holds it and its slot in that page.
struct RecordId {
  PageId page_number;  // page that holds the record
  SlotId slot_number;  // slot of the record within that page

  // Two identifiers are equal when both fields are equal.
  bool operator==(const RecordId& other) const {
    return page_number == other.page_number && slot_number == other.slot_number;
  }
  bool operator!=(const RecordId& other) const { return !(*this == other); }
};

}  // namespace MORVANE_ABI_NAMESPACE
}  // namespace morvane
