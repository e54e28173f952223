#pragma once

// Where the replay's File objects live, as a piece that plugs into it: in
// slots of one block, a fixed number of bytes apart (as an array of them
// lies, or farther, as an engine that spaces them lays them out at start-up),
// or each through `new` of the engine's file class, with or without
// alignas(N), as the README's placement recipe allocates them. Files are
// opened and closed by file id while a replay runs.

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "file.h"

namespace morvane::bench {

// Bytes the allocator has handed out and not had back, mapped blocks included.
inline std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Slots `spacing` bytes apart in one block, each empty or holding a File.
class FileBlock {
 public:
  // Requires fits(slots, spacing). Pages of the block that no File touches
  // are reserved, not resident.
  FileBlock(std::uint32_t slots, std::size_t spacing)
      : block_(static_cast<std::byte*>(::operator new (slots* spacing, std::align_val_t{alignof(File)}))),
        live_(slots, false),
        spacing_(spacing) {}
  ~FileBlock() {
    for (std::uint32_t s = 0; s < live_.size(); ++s) {
      if (live_[s]) destroy(s);
    }
    ::operator delete (block_, std::align_val_t{alignof(File)});
  }
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;

  // Whether `slots` Files fit `spacing` apart: at least sizeof(File) apart, a
  // multiple of alignof(File), and the block's size representable.
  static bool fits(std::uint32_t slots, std::size_t spacing) {
    return spacing >= sizeof(File) && spacing % alignof(File) == 0 && (slots == 0 || spacing <= SIZE_MAX / slots);
  }

  // Constructs a File named `name` in empty slot `s`.
  const File* emplace(std::uint32_t s, std::string name) {
    live_[s] = true;
    return new (block_ + s * spacing_) File(std::move(name));
  }
  // Destroys the File of live slot `s`.
  void destroy(std::uint32_t s) {
    std::launder(reinterpret_cast<File*>(block_ + s * spacing_))->~File();
    live_[s] = false;
  }
  bool live(std::uint32_t s) const { return live_[s]; }

 private:
  std::byte* block_;  // owned; slots * spacing_ bytes
  std::vector<bool> live_;
  std::size_t spacing_;
};

// Opens and closes the Files of a replay by file id. An id is opened at most
// once and closed at most once, after it is opened; ids are below the count
// of files given at construction, which sizes every table a placement keeps,
// so that opening and closing allocate nothing but the Files.
class Placement {
 public:
  virtual ~Placement() = default;
  virtual const File* open(std::uint32_t id) = 0;
  virtual void close(std::uint32_t id) = 0;
  // What the Files hold of the heap now, so that a page table's heap can be
  // told apart from theirs.
  std::size_t heapHeld() const { return held_; }

 protected:
  // Runs `allocation`, counting what it takes from or gives back to the heap.
  template <typename F>
  void counted(F allocation) {
    const std::size_t before = heapInUse();
    allocation();
    held_ += heapInUse() - before;  // wraps back when memory is given back, as intended
  }

 private:
  std::size_t held_ = 0;
};

// One block, a slot per File open at once; an opened File takes the lowest
// free slot, so that Files opened in id order and never closed lie in id
// order, `spacing` apart.
class BlockPlacement final : public Placement {
 public:
  // Requires FileBlock::fits(maxOpen, spacing).
  BlockPlacement(std::uint32_t files, std::uint32_t maxOpen, std::size_t spacing)
      : block_(maxOpen, spacing), slotOf_(files) {}
  const File* open(std::uint32_t id) override {
    std::uint32_t s = 0;
    while (block_.live(s)) ++s;
    slotOf_[id] = s;
    return block_.emplace(s, "file" + std::to_string(id));
  }
  void close(std::uint32_t id) override { block_.destroy(slotOf_[id]); }

 private:
  FileBlock block_;
  std::vector<std::uint32_t> slotOf_;  // by file id
};

// The engine's file class, aligned to `kAlign` (alignof(File) for none).
template <std::size_t kAlign>
class alignas(kAlign) AlignedFile final : public File {
 public:
  using File::File;
};

// Each File through `new` of AlignedFile<kAlign>, owned by a unique_ptr to
// File, as the README's recipe has it.
template <std::size_t kAlign>
class NewPlacement final : public Placement {
 public:
  explicit NewPlacement(std::uint32_t files) : files_(files) {}
  const File* open(std::uint32_t id) override {
    counted([&] { files_[id] = std::make_unique<AlignedFile<kAlign>>("file" + std::to_string(id)); });
    return files_[id].get();
  }
  void close(std::uint32_t id) override {
    counted([&] { files_[id].reset(); });
  }

 private:
  std::vector<std::unique_ptr<File>> files_;  // by file id; null once closed
};

}  // namespace morvane::bench
