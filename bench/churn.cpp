// Eviction churn: what each insert into a full page table costs, the slowest
// included. A pool of FRAMES frames is filled; then, OPS times, the oldest
// page is removed and a new one inserted (a FIFO pool that always misses),
// each insert timed alone. A map sized for the pool rehashes when its
// bookkeeping says it is full, and that one insert pays for the whole table;
// the frame table never rehashes. Means hide that; the tail shows it.
//
//   morvane_churn [--pools N,N,...] [--ops N] [--runs N]
//
// New pages belong to 50 Files placed as the README recommends (through new
// of a class declared alignas(2^18), above every page), each page's File
// drawn at random and its page the next of that File. Every page table
// reserves what it does in the replay: the table bucketCountFor(FRAMES)
// chains, each map FRAMES entries. Each run builds every page table afresh,
// in an order that turns from run to run. Per pool and page table it prints
// the slots (chains, buckets) and FRAMES over them; the median over runs of
// the mean, p99 and p99.99 insert; the longest insert's median and range
// over runs (the machine's own pauses land there too, hence the range); and
// the median count of inserts over 20 us. The first line, "timer", times
// nothing between two clock reads: every figure includes that much.
// Defaults: pools of 50,000 frames (where boost::unordered_flat_map's and
// absl::flat_hash_map's reserve leaves them near their maximum load) and
// 60,000 (where it does not); 2,000,000 inserts; 7 runs. Exits 2 on bad usage.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "placement.h"
#include "processor.h"
#include "structures.h"

namespace morvane::bench {
namespace {

constexpr std::size_t kFiles = 50;
constexpr std::size_t kFileSpacing = std::size_t{1} << 18;
constexpr std::uint32_t kSlowNanos = 20'000;

using Clock = std::chrono::steady_clock;

std::uint32_t nanosSince(Clock::time_point start) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return static_cast<std::uint32_t>(std::min<long long>(nanos, UINT32_MAX));
}

// Every key the pool will hold, in the order it faults them in.
std::vector<Key> makeKeys(const std::vector<std::unique_ptr<File>>& files, std::size_t count) {
  std::mt19937_64 random(20261213);
  std::vector<PageId> next(files.size(), 0);
  std::vector<Key> keys(count);
  for (Key& key : keys) {
    const std::size_t f = random() % files.size();
    key = {files[f].get(), next[f]++};
  }
  return keys;
}

// What one run's insert times, in ns, come to. Only the summary is kept, so
// that the runs of every page table need not be held at once.
struct Latencies {
  std::size_t slots = 0;  // the page table's chains, buckets or slots
  double mean = 0;
  double p99 = 0;
  double p9999 = 0;
  double longest = 0;
  double slow = 0;  // inserts over kSlowNanos

  static Latencies of(std::vector<std::uint32_t> nanos, std::size_t slots) {
    std::sort(nanos.begin(), nanos.end());
    const auto at = [&](double q) {
      return static_cast<double>(nanos[static_cast<std::size_t>(q * static_cast<double>(nanos.size() - 1))]);
    };
    double total = 0;
    for (const std::uint32_t n : nanos) total += n;
    const auto slow = nanos.end() - std::upper_bound(nanos.begin(), nanos.end(), kSlowNanos);
    return {slots, total / static_cast<double>(nanos.size()), at(0.99), at(0.9999), at(1.0), static_cast<double>(slow)};
  }
};

// Fills a page table sized for `frames` with the first `frames` keys, then
// evicts the oldest and inserts the next key `ops` times, timing each insert.
template <typename PageTable>
Latencies churn(const std::vector<Key>& keys, std::size_t frames, std::size_t ops, int sizing) {
  PageTable table(sizing);
  for (std::size_t i = 0; i < frames; ++i) table.insert(keys[i].file, keys[i].page, static_cast<FrameId>(i));
  std::vector<std::uint32_t> nanos;
  nanos.reserve(ops);
  for (std::size_t i = 0; i < ops; ++i) {
    const Key& oldest = keys[i];
    const Key& fresh = keys[frames + i];
    table.remove(oldest.file, oldest.page);
    const Clock::time_point start = Clock::now();
    table.insert(fresh.file, fresh.page, static_cast<FrameId>(i % frames));
    nanos.push_back(nanosSince(start));
  }
  return Latencies::of(std::move(nanos), table.bucketCount());
}

// The clock's own cost: two reads with nothing between.
Latencies timer(const std::vector<Key>&, std::size_t, std::size_t ops, int) {
  std::vector<std::uint32_t> nanos;
  nanos.reserve(ops);
  for (std::size_t i = 0; i < ops; ++i) {
    const Clock::time_point start = Clock::now();
    nanos.push_back(nanosSince(start));
  }
  return Latencies::of(std::move(nanos), 0);
}

struct Contender {
  const char* name;
  Latencies (*run)(const std::vector<Key>&, std::size_t, std::size_t, int);
  bool table;  // sized by bucketCountFor, not by the frame count
};

const Contender kContenders[] = {
    {"timer", timer, false},
    {"BufHashTbl", churn<Table>, true},
    {"unordered_map, mixing hash", churn<MixMap>, false},
#ifdef MORVANE_BENCH_WITH_ABSL
    {"flat_hash_map, absl::Hash", churn<AbslMap>, false},
#endif
#ifdef MORVANE_BENCH_WITH_BOOST
    {"unordered_flat_map, boost::hash", churn<BoostMap>, false},
#endif
#ifdef MORVANE_BENCH_WITH_ROBIN
    {"robin_map, mixing hash", churn<RobinMap>, false},
#endif
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Options {
  std::vector<std::size_t> pools = {50000, 60000};
  std::size_t ops = 2'000'000;
  int runs = 7;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--pools") {
      o.pools.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        const long n = std::atol(item.c_str());
        if (n < 1 || n > INT32_MAX) return false;
        o.pools.push_back(static_cast<std::size_t>(n));
      }
      if (o.pools.empty()) return false;
    } else if (arg == "--ops") {
      const long n = std::atol(value.c_str());
      if (n < 1) return false;
      o.ops = static_cast<std::size_t>(n);
    } else if (arg == "--runs") {
      o.runs = std::atoi(value.c_str());
      if (o.runs < 1) return false;
    } else {
      return false;
    }
  }
  return true;
}

int run(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: morvane_churn [--pools N,N,...] [--ops N] [--runs N]\n");
    return 2;
  }
  std::vector<std::unique_ptr<File>> files;
  for (std::size_t f = 0; f < kFiles; ++f)
    files.push_back(std::make_unique<AlignedFile<kFileSpacing>>("file" + std::to_string(f)));
  std::printf("eviction churn: %zu inserts into a full pool, each timed alone, %d runs; processor: %s\n", o.ops, o.runs,
              processorName().c_str());
  std::printf("%8s %-32s %9s %6s %8s %8s %9s %11s %19s %8s\n", "frames", "page table", "slots", "load", "mean ns",
              "p99 ns", "p99.99 ns", "longest us", "longest range us", ">20us");
  const std::size_t count = std::size(kContenders);
  for (const std::size_t frames : o.pools) {
    const std::vector<Key> keys = makeKeys(files, frames + o.ops);
    std::vector<std::vector<Latencies>> runs(count);
    for (int r = 0; r < o.runs; ++r) {
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(r)) % count;
        const int sizing = kContenders[c].table ? BufHashTbl::bucketCountFor(frames) : static_cast<int>(frames);
        runs[c].push_back(kContenders[c].run(keys, frames, o.ops, sizing));
      }
    }
    for (std::size_t c = 0; c < count; ++c) {
      std::vector<double> means, p99, p9999, longest, slow;
      for (const Latencies& l : runs[c]) {
        means.push_back(l.mean);
        p99.push_back(l.p99);
        p9999.push_back(l.p9999);
        longest.push_back(l.longest / 1000);
        slow.push_back(l.slow);
      }
      const std::size_t slots = runs[c][0].slots;
      const double load = slots == 0 ? 0 : static_cast<double>(frames) / static_cast<double>(slots);
      const auto [shortest, longestOfAll] = std::minmax_element(longest.begin(), longest.end());
      std::printf("%8zu %-32s %9zu %6.2f %8.1f %8.0f %9.0f %11.1f %8.1f to %8.1f %8.0f\n", frames, kContenders[c].name,
                  slots, load, median(means), median(p99), median(p9999), median(longest), *shortest, *longestOfAll,
                  median(slow));
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) { return morvane::bench::run(argc, argv); }
