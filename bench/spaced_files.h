#pragma once

// File objects placed a fixed number of bytes apart in one block, as an
// engine's file objects lie when allocated together: sizeof(File) apart for
// an array of them, or farther where the engine spaces them so that the keys
// of different files never share a hash sum (the performance guide's File
// placement). The spacing is chosen at run time, which alignas cannot be.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "file.h"

namespace morvane::bench {

class SpacedFiles {
 public:
  // `count` Files named file0, file1, ..., each `spacing` bytes after the
  // previous one. Requires spacing >= sizeof(File) and a multiple of
  // alignof(File); check with fits() first. Pages of the block that no File
  // touches are reserved, not resident.
  SpacedFiles(std::uint32_t count, std::size_t spacing)
      : block_(static_cast<std::byte*>(::operator new (count* spacing, std::align_val_t{alignof(File)}))),
        count_(count),
        spacing_(spacing) {
    for (std::uint32_t f = 0; f < count; ++f) new (block_ + f * spacing) File("file" + std::to_string(f));
  }
  ~SpacedFiles() {
    for (std::uint32_t f = 0; f < count_; ++f) (*this)[f]->~File();
    ::operator delete (block_, std::align_val_t{alignof(File)});
  }
  SpacedFiles(const SpacedFiles&) = delete;
  SpacedFiles& operator=(const SpacedFiles&) = delete;

  static bool fits(std::uint32_t count, std::size_t spacing) {
    return spacing >= sizeof(File) && spacing % alignof(File) == 0 && (count == 0 || spacing <= SIZE_MAX / count);
  }

  const File* operator[](std::uint32_t f) const {
    return std::launder(reinterpret_cast<const File*>(block_ + f * spacing_));
  }

 private:
  std::byte* block_;  // owned; count_ * spacing_ bytes
  std::uint32_t count_;
  std::size_t spacing_;
};

}  // namespace morvane::bench
