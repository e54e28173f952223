// Placing an engine's file objects so that no two files' pages share a chain
// by their sum. The table's chain index is the low 32 bits of a File's
// address plus the page number, modulo a prime chain count. Files paged from
// 0 whose objects lie 128 bytes apart give page p of one file and page
// p - 128 of the next the same sum, and so the same chain, whatever the
// count. Where the low address bits of every two files A and B differ, either
// way round modulo 2^32, by more than the other file's largest page, no two
// keys of different files have one sum. Declared alignas(kSpacing), the
// engine's file objects lie at least kSpacing apart, which guarantees that
// for files of at most kSpacing pages; past that a file's keys may share sums
// with its neighbours', so the engine checks it where a file grows.

#include <morvane/bufHashTbl.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

constexpr morvane::PageId kPagesPerFile = 5000;
// A power of two (alignas takes no other) above the largest page, 4,999.
constexpr std::size_t kSpacing = 8192;

// An open paged file of the engine, placed kSpacing apart from every other
// one by its alignment: `new` (std::make_unique), `new[]` and std::deque
// honour it since C++17. Neither copied nor moved, like morvane::File.
class alignas(kSpacing) PagedFile : public morvane::File {
 public:
  PagedFile(std::string path, morvane::PageId pages) : morvane::File(std::move(path)), pages_(pages) {
    assert(pages <= kSpacing && "a file larger than the placement's spacing");
  }
  morvane::PageId pages() const { return pages_; }

  // Extends the file to `pages` pages. The placement holds while the largest
  // page, pages - 1, stays below kSpacing; past it, this file's keys meet the
  // next file's and lookups slow down without a word, so a debug build stops
  // here instead.
  void grow(morvane::PageId pages) {
    assert(pages <= kSpacing && "a file outgrew its placement: raise kSpacing");
    pages_ = pages;
  }

 private:
  morvane::PageId pages_;  // pages in the file
};

// The least distance, either way round modulo 2^32, between the low 32
// address bits of any two of the files.
std::uint32_t leastGap(const std::vector<std::unique_ptr<morvane::File>>& files) {
  std::uint32_t least = UINT32_MAX;
  for (const auto& a : files) {
    for (const auto& b : files) {
      if (a == b) continue;
      const auto lowA = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a.get()));
      const auto lowB = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(b.get()));
      least = std::min<std::uint32_t>(least, lowA - lowB);  // wraps modulo 2^32
    }
  }
  return least;
}

}  // namespace engine

int main() {
  std::vector<std::unique_ptr<morvane::File>> files;  // owned through the base: File's destructor is virtual
  for (int f = 0; f < 20; ++f) {
    files.push_back(std::make_unique<engine::PagedFile>("file" + std::to_string(f) + ".db", engine::kPagesPerFile));
  }
  const std::uint32_t gap = engine::leastGap(files);
  std::cout << files.size() << " files of " << engine::kPagesPerFile << " pages, their low address bits at least "
            << gap << " apart: " << (gap >= engine::kPagesPerFile ? "no two files share a sum" : "sums may meet")
            << '\n';
  if (gap < engine::kPagesPerFile) return 1;

  morvane::BufHashTbl table(morvane::BufHashTbl::bucketCountFor(files.size() * engine::kPagesPerFile));
  morvane::FrameId frame = 0;
  for (const auto& file : files) {
    for (morvane::PageId page = 0; page < engine::kPagesPerFile; ++page) table.insert(file.get(), page, frame++);
  }
  frame = 0;
  for (const auto& file : files) {
    for (morvane::PageId page = 0; page < engine::kPagesPerFile; ++page) {
      morvane::FrameId found = 0;
      if (!table.tryLookup(file.get(), page, found) || found != frame++) return 1;
    }
  }
  std::cout << frame << " pages recorded and found\n";

  // The first file grows to kSpacing pages, as far as the placement allows;
  // one page more would stop a debug build in grow().
  auto& first = static_cast<engine::PagedFile&>(*files.front());
  first.grow(engine::kSpacing);
  std::cout << first.filename() << " grew to " << first.pages() << " pages, its largest page still below "
            << engine::kSpacing << '\n';
  return 0;
}
