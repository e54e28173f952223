// What it costs to place an engine's File objects N bytes apart, so that the
// keys of different files never share a hash sum: for each way of allocating
// them (an over-aligned class through new, make_shared, new[] and
// std::deque), how far apart their low 32 address bits lie and how much
// resident memory, heap, mapped blocks and address space they take, against
// the same class without alignas. Each placement runs in a child process of its own,
// from the same starting heap. Then the stack that one local over-aligned
// File takes, and the size of a structure holding one.
//
//   morvane_placement_cost [FILES]     FILES Files per placement (1,000)

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file.h"
#include "processor.h"

namespace morvane::bench {
namespace {

// An engine's open-file class, as in examples/engine_file.cpp.
class PagedFile : public File {
 public:
  PagedFile(std::string path = "file.db", int descriptor = -1, PageId pages = 0)
      : File(std::move(path)), descriptor_(descriptor), pages_(pages) {}
  int descriptor() const { return descriptor_; }
  PageId pages() const { return pages_; }

 private:
  int descriptor_;
  PageId pages_;
};

// The same class placed N apart by its alignment.
template <std::size_t N>
class alignas(N) SpacedFile : public PagedFile {
 public:
  using PagedFile::PagedFile;
};

// What the process holds, as the kernel and the allocator count it.
struct Usage {
  double residentKiB = 0;  // VmRSS
  double virtualKiB = 0;   // VmSize
  double heapBytes = 0;    // small and mapped blocks in use
  double mappedBlocks = 0;
  double mappedBytes = 0;
};

double statusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
  }
  return 0;
}

Usage usage() {
  const struct mallinfo2 info = mallinfo2();
  return {statusKiB("VmRSS"), statusKiB("VmSize"), static_cast<double>(info.uordblks + info.hblkhd),
          static_cast<double>(info.hblks), static_cast<double>(info.hblkhd)};
}

// The least distance, either way round modulo 2^32, between the low 32 bits
// of any two of the addresses: no page below it can give two Files' keys one
// sum.
std::uint64_t leastGap(const std::vector<const File*>& files) {
  std::uint64_t least = UINT64_MAX;
  for (std::size_t a = 0; a < files.size(); ++a) {
    for (std::size_t b = a + 1; b < files.size(); ++b) {
      const auto low = [](const File* f) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(f)); };
      const std::uint32_t ab = low(files[a]) - low(files[b]);
      const std::uint32_t ba = low(files[b]) - low(files[a]);
      least = std::min<std::uint64_t>(least, std::min(ab, ba));
    }
  }
  return least;
}

// Runs `place`, which allocates `count` Files, keeps them and returns their
// addresses, in a child process, and prints what they took.
void measure(const char* placement, const char* spacing, std::size_t count,
             const std::function<std::vector<const File*>(std::size_t)>& place) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const Usage before = usage();
    const std::vector<const File*> files = place(count);
    const Usage after = usage();
    const double n = static_cast<double>(count);
    std::printf("%-26s %9s %11llu %9.1f %9.1f %8.0f %10.1f %11.1f\n", placement, spacing,
                static_cast<unsigned long long>(leastGap(files)), (after.residentKiB - before.residentKiB) / n,
                (after.heapBytes - before.heapBytes) / n / 1024, after.mappedBlocks - before.mappedBlocks,
                (after.mappedBytes - before.mappedBytes) / 1048576, (after.virtualKiB - before.virtualKiB) / 1024);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A reader that stops early (`| head`) ends the child by SIGPIPE: end the
  // same way, silently, as any program writing into a closed pipe does.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s, %s: the child failed\n", placement, spacing);
    std::exit(1);
  }
}

template <typename T>
std::vector<const File*> addressesOf(const std::vector<T>& owners) {
  std::vector<const File*> files;
  for (const auto& owner : owners) files.push_back(&*owner);
  return files;
}

// Every placement of `count` Files N apart.
template <std::size_t N>
void measureSpacing(const char* spacing, std::size_t count) {
  using Spaced = SpacedFile<N>;
  // The owners are leaked on purpose: the child measures them alive, then exits.
  measure("new (unique_ptr<File>)", spacing, count, [](std::size_t n) {
    auto* owners = new std::vector<std::unique_ptr<File>>;
    for (std::size_t f = 0; f < n; ++f) owners->push_back(std::make_unique<Spaced>("file" + std::to_string(f)));
    return addressesOf(*owners);
  });
  measure("make_shared", spacing, count, [](std::size_t n) {
    auto* owners = new std::vector<std::shared_ptr<File>>;
    for (std::size_t f = 0; f < n; ++f) owners->push_back(std::make_shared<Spaced>("file" + std::to_string(f)));
    return addressesOf(*owners);
  });
  measure("new[]", spacing, count, [](std::size_t n) {
    Spaced* array = new Spaced[n];
    std::vector<const File*> files;
    for (std::size_t f = 0; f < n; ++f) files.push_back(&array[f]);
    return files;
  });
  measure("std::deque", spacing, count, [](std::size_t n) {
    auto* owners = new std::deque<Spaced>;
    for (std::size_t f = 0; f < n; ++f) owners->emplace_back("file" + std::to_string(f));
    std::vector<const File*> files;
    for (const Spaced& file : *owners) files.push_back(&file);
    return files;
  });
}

// The stack between a caller's local and a local SpacedFile<N> of the
// function it calls: that function's frame, padding for the alignment
// included.
template <std::size_t N>
[[gnu::noinline]] std::size_t stackOfOneLocal(const char* callersLocal) {
  const SpacedFile<N> local;
  return static_cast<std::size_t>(callersLocal - reinterpret_cast<const char*>(&local));
}

template <std::size_t N>
void measureStack(const char* spacing) {
  struct Holder {
    int id;
    SpacedFile<N> file;
  };
  const char callersLocal = 0;
  std::printf("%-9s %24zu %33zu\n", spacing, stackOfOneLocal<N>(&callersLocal), sizeof(Holder));
}

void measureAll(std::size_t count) {
  std::printf(
      "%zu Files of %zu bytes per placement, each in a child process; per File: resident and heap KiB;\n"
      "in all: mapped blocks and MiB, address space MiB\n",
      count, sizeof(PagedFile));
  std::printf("processor: %s\n", processorName().c_str());
  std::printf("%-26s %9s %11s %9s %9s %8s %10s %11s\n", "placement", "spacing", "least gap", "resident", "heap",
              "mapped", "mapped MiB", "address MiB");
  measure("new, no alignas (as now)", "-", count, [](std::size_t n) {
    auto* owners = new std::vector<std::unique_ptr<File>>;
    for (std::size_t f = 0; f < n; ++f) owners->push_back(std::make_unique<PagedFile>("file" + std::to_string(f)));
    return addressesOf(*owners);
  });
  measureSpacing<8192>("8 KiB", count);
  measureSpacing<65536>("64 KiB", count);
  measureSpacing<1048576>("1 MiB", count);
  std::printf("\n%-9s %24s %33s\n", "spacing", "stack of one local, bytes", "sizeof a struct {int; File;} member");
  measureStack<8192>("8 KiB");
  measureStack<65536>("64 KiB");
  measureStack<1048576>("1 MiB");
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 1000;
  if (count < 2 || count > 100000) {
    std::fprintf(stderr, "usage: morvane_placement_cost [FILES], 2 to 100,000 Files\n");
    return 2;
  }
  morvane::bench::measureAll(count);
  return 0;
}
