// Replays page accesses through a small CLOCK buffer pool whose page table
// is, in turn, the frame table (through lookup and its exception, and through
// tryLookup), std::unordered_map under two hashes and each peer map that
// was found at configure time (bench/structures.h). Checks, access by access,
// that every page table gives the same hit or miss and evicts the same page
// (by file id and page number); then times the replays in rounds, each round
// running every page table once, and reports the median time per access and
// the median over rounds of each page table's time relative to the frame
// table's tryLookup in the same round.
//
//   morvane_replay FRAMES [TRACE | --synthetic NAME] [--chains N | --chain-sweep] [PLACEMENT] [RUN]
//   morvane_replay --pool-sweep [TRACE | --synthetic NAME] [--pools N,N,...] [PLACEMENT] [RUN]
//     PLACEMENT: [--placement block] [--spacing N] | --placement new | --placement new:N
//     RUN:       [--rounds N] [--accesses N]
//
// FRAMES is a frame count, or P% for P percent of the distinct pages. TRACE
// holds one access per line, "FILE PAGE" in decimal; without it, or with
// "-", the trace is read from standard input; its files are opened at the
// start and never closed. --synthetic replays a generated workload instead
// (bench/workloads.h), which may open and close files as it runs: a closed
// file's frames are dropped from the pool and its entries from the page
// table, then its File is destroyed.
//
// The table has BufHashTbl::bucketCountFor(FRAMES) chains, or N with
// --chains; the maps under the table's formula reserve the table's count, as
// they are defined to, the others reserve FRAMES. --chain-sweep times the
// table alone over chain counts from a quarter of FRAMES to 8 times it,
// primes and powers of two, against the recommended count in the same round.
// --pool-sweep compares the table's tryLookup with the maps under their own
// or the mixing hash and unordered_map under the table's formula, each at its
// recommended size, at pools of 1,000 to 300,000 frames (or those of
// --pools), one line each.
//
// --placement decides where the File objects live: in one block, --spacing N
// bytes apart (sizeof(File) by default, as an array of them lies); or each
// through new of the engine's file class, without alignas ("new") or
// declared alignas(N) ("new:N", N a power of two from 4,096 to 2^26).
// --rounds sets the number of timed rounds (7). --accesses replays only the
// first N accesses, the pool still sized from the whole workload: a quick
// check, not a measurement. Besides the times, it prints how many of the
// table's chains hold an entry after the replay, and the longest.
//
// Exits 1 if the page tables disagree on any access, 2 on bad usage or input.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "buf_hash_tbl_peer.h"
#include "placement.h"
#include "processor.h"
#include "structures.h"
#include "workloads.h"

namespace morvane::bench {
namespace {

int rounds = 7;  // timed rounds, --rounds N

constexpr std::uint32_t kNoFile = UINT32_MAX;

// What one access did to the pool: hit, or missed and evicted page
// `evictedPage` of file `evictedFile` (kNoFile when the frame taken was free).
// Files are named by id, so that outcomes compare across replays whose File
// objects lie at different addresses.
struct Outcome {
  bool hit;
  std::uint32_t evictedFile;
  PageId evictedPage;
  bool operator==(const Outcome&) const = default;
};

// A CLOCK pool: each frame has a reference bit, set on every access; on a
// miss the hand sweeps, clearing set bits, to the first invalid frame or
// frame whose bit is clear, which takes the new page.
template <typename PageTable, bool kThrowingLookup>
class ClockPool {
 public:
  // `sizing` is what the page table is built with: its chain count, or the
  // entries a map reserves.
  ClockPool(std::size_t frameCount, int sizing) : frames_(frameCount), heapBefore_(heapInUse()), table_(sizing) {}

  Outcome access(std::uint32_t id, const File* file, PageId page) {
    FrameId frame = 0;
    const bool hit = kThrowingLookup ? table_.throwingFind(file, page, frame) : table_.find(file, page, frame);
    if (hit) {
      frames_[frame].refbit = true;
      return {true, kNoFile, 0};
    }
    while (frames_[hand_].valid && frames_[hand_].refbit) {
      frames_[hand_].refbit = false;
      advance();
    }
    Frame& victim = frames_[hand_];
    Outcome outcome{false, kNoFile, 0};
    if (victim.valid) {
      table_.remove(victim.file, victim.page);
      outcome = {false, victim.id, victim.page};
    }
    table_.insert(file, page, static_cast<FrameId>(hand_));
    victim = {id, file, page, true, true};
    advance();
    return outcome;
  }

  // Drops every page of file `id` from the frames and the page table, as an
  // engine does before it destroys the file's File object.
  void drop(std::uint32_t id) {
    for (Frame& f : frames_) {
      if (f.valid && f.id == id) {
        table_.remove(f.file, f.page);
        f.valid = false;
      }
    }
  }

  // Heap in use now beyond what was in use just before the page table was
  // built (the frames, the events and the placement's block were there).
  std::size_t heapSinceBuilt() const { return heapInUse() - heapBefore_; }
  std::size_t validFrames() const {
    return static_cast<std::size_t>(
        std::count_if(frames_.begin(), frames_.end(), [](const Frame& f) { return f.valid; }));
  }
  std::size_t bucketCount() const { return table_.bucketCount(); }
  const PageTable& pageTable() const { return table_; }

 private:
  struct Frame {
    std::uint32_t id = kNoFile;
    const File* file = nullptr;  // not owned
    PageId page = 0;
    bool valid = false;   // holds a page
    bool refbit = false;  // accessed since the hand last passed
  };

  void advance() {
    if (++hand_ == frames_.size()) hand_ = 0;
  }

  std::vector<Frame> frames_;
  std::size_t heapBefore_;  // taken after frames_ is allocated, before table_ is built
  std::size_t hand_ = 0;
  PageTable table_;
};

// Where the File objects live: one block `spacing` apart (align 0), or each
// through new of the file class aligned to `align` (alignof(File) for none).
struct FileLayout {
  std::size_t spacing = sizeof(File);
  std::size_t align = 0;

  std::string describe() const {
    if (align == 0) return "Files in one block, " + std::to_string(spacing) + " bytes apart";
    if (align == alignof(File)) return "each File through new, no alignas";
    return "each File through new, alignas(" + std::to_string(align) + ")";
  }
};

template <std::size_t... kAligns>
std::unique_ptr<Placement> newPlacement(std::size_t align, std::uint32_t files) {
  std::unique_ptr<Placement> made;
  (void)((align == kAligns && (made = std::make_unique<NewPlacement<kAligns>>(files), true)) || ...);
  return made;
}

// Null where `layout` names an alignment that is not built in.
std::unique_ptr<Placement> place(const FileLayout& layout, const Workload& w) {
  if (layout.align == 0) return std::make_unique<BlockPlacement>(w.files, w.maxOpen, layout.spacing);
  return newPlacement<alignof(File), 1 << 12, 1 << 13, 1 << 14, 1 << 15, 1 << 16, 1 << 17, 1 << 18, 1 << 19, 1 << 20,
                      1 << 21, 1 << 22, 1 << 23, 1 << 24, 1 << 25, 1 << 26>(layout.align, w.files);
}

// What a checking replay saw besides the outcomes.
struct Footprint {
  std::size_t buckets = 0;       // the page table's chains, buckets or slots
  double bytesPerPage = 0;       // its heap per resident page at the end, the Files' left out
  std::size_t validFrames = 0;   // resident pages at the end
  std::size_t chainsInUse = 0;   // the table's chains that hold an entry at the end; 0 for a map
  std::size_t longestChain = 0;  // the entries of its longest chain then
};

using Run = std::uint64_t (*)(const Workload& w, std::size_t frameCount, int sizing, const FileLayout& layout,
                              std::vector<Outcome>* log, Footprint* footprint);

// Replays the workload; returns how many accesses hit. With `log`, also
// records every access's outcome there, and the page table's footprint in
// `footprint`.
template <typename PageTable, bool kThrowingLookup>
std::uint64_t replay(const Workload& w, std::size_t frameCount, int sizing, const FileLayout& layout,
                     std::vector<Outcome>* log, Footprint* footprint) {
  const std::unique_ptr<Placement> placement = place(layout, w);
  std::vector<const File*> files(w.files, nullptr);  // by id, while open
  ClockPool<PageTable, kThrowingLookup> pool(frameCount, sizing);
  const std::size_t heldBefore = placement->heapHeld();
  std::uint64_t hits = 0;
  for (const Event& e : w.events) {
    if (e.kind == Event::Kind::kAccess) {
      const Outcome outcome = pool.access(e.file, files[e.file], e.page);
      hits += outcome.hit ? 1 : 0;
      if (log != nullptr) log->push_back(outcome);
    } else if (e.kind == Event::Kind::kOpen) {
      files[e.file] = placement->open(e.file);
    } else {
      pool.drop(e.file);
      placement->close(e.file);
      files[e.file] = nullptr;
    }
  }
  if (footprint != nullptr) {
    const std::size_t valid = pool.validFrames();
    const std::size_t tableHeap = pool.heapSinceBuilt() - (placement->heapHeld() - heldBefore);
    *footprint = {pool.bucketCount(),
                  static_cast<double>(tableHeap) / static_cast<double>(std::max<std::size_t>(valid, 1)), valid};
    if constexpr (std::is_same_v<PageTable, Table>) {
      const BufHashTbl& table = pool.pageTable().table();
      for (int i = 0; i < BufHashTblPeer::bucketCount(table); ++i) {
        const std::size_t length = BufHashTblPeer::chain(table, i).size();
        footprint->chainsInUse += length > 0 ? 1 : 0;
        footprint->longestChain = std::max(footprint->longestChain, length);
      }
    }
  }
  return hits;
}

// How a page table is sized: by the table's chain count (the table, and the
// maps defined by the table's formula), or by the frame count.
enum class Sizing { kTableCount, kFrames };

struct Variant {
  const char* name;
  const char* column;  // the pool sweep's column heading, or null where it leaves the variant out
  Run run;
  Sizing sizing;
};

const Variant kVariants[] = {
    {"BufHashTbl, tryLookup", "tryLookup", replay<Table, false>, Sizing::kTableCount},
    {"BufHashTbl, lookup + catch", nullptr, replay<Table, true>, Sizing::kTableCount},
    {"unordered_map, same hash", "umap-same", replay<SameMap, false>, Sizing::kTableCount},
    {"unordered_map, mixing hash", "umap-mixing", replay<MixMap, false>, Sizing::kFrames},
#ifdef MORVANE_BENCH_WITH_ABSL
    {"flat_hash_map, absl::Hash", "flat-absl", replay<AbslMap, false>, Sizing::kFrames},
    {"flat_hash_map, same hash", nullptr, replay<AbslSameMap, false>, Sizing::kTableCount},
#endif
#ifdef MORVANE_BENCH_WITH_BOOST
    {"unordered_flat_map, boost::hash", "boost-flat", replay<BoostMap, false>, Sizing::kFrames},
#endif
#ifdef MORVANE_BENCH_WITH_ROBIN
    {"robin_map, mixing hash", "robin-mixing", replay<RobinMap, false>, Sizing::kFrames},
#endif
};

// One page table at one size.
struct Contender {
  std::string name;
  Run run;
  int sizing;
};

// What measure() found of each contender, by index.
struct Measured {
  std::uint64_t hits = 0;
  std::uint64_t evictions = 0;
  std::vector<Footprint> footprints;
  std::vector<std::vector<double>> nanos;  // per round, ns per access

  // The median over rounds of contender c's time over contender 0's.
  double ratio(std::size_t c) const;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Measured::ratio(std::size_t c) const {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < nanos[c].size(); ++round) ratios.push_back(nanos[c][round] / nanos[0][round]);
  return median(ratios);
}

double seconds(const std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The one timing routine of every mode. First checks that every contender
// does exactly what the first one does, access by access; then times them
// in rounds, each round starting with a different contender, so that none
// always runs first or last. Returns false, having said why, if any two
// disagree.
bool measure(const Workload& w, std::size_t accesses, std::size_t frameCount, const FileLayout& layout,
             const std::vector<Contender>& contenders, Measured& m) {
  const std::size_t count = contenders.size();
  std::vector<Outcome> reference;
  std::vector<Outcome> log;
  reference.reserve(accesses);
  log.reserve(accesses);
  m.footprints.assign(count, {});
  m.hits = contenders[0].run(w, frameCount, contenders[0].sizing, layout, &reference, &m.footprints[0]);
  for (std::size_t c = 1; c < count; ++c) {
    log.clear();
    contenders[c].run(w, frameCount, contenders[c].sizing, layout, &log, &m.footprints[c]);
    const auto [mismatch, _] = std::mismatch(reference.begin(), reference.end(), log.begin(), log.end());
    if (mismatch != reference.end() || log.size() != reference.size()) {
      std::cerr << contenders[c].name << " and " << contenders[0].name << " disagree at access "
                << mismatch - reference.begin() + 1 << " with " << frameCount << " frames\n";
      return false;
    }
  }
  m.evictions = static_cast<std::uint64_t>(
      std::count_if(reference.begin(), reference.end(), [](const Outcome& o) { return o.evictedFile != kNoFile; }));
  m.nanos.assign(count, {});
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t c = (k + static_cast<std::size_t>(round)) % count;
      const auto start = std::chrono::steady_clock::now();
      const std::uint64_t roundHits = contenders[c].run(w, frameCount, contenders[c].sizing, layout, nullptr, nullptr);
      const double elapsed = seconds(start);
      if (roundHits != m.hits) {
        std::cerr << contenders[c].name << " gave " << roundHits << " hits in a timed round, not " << m.hits << '\n';
        return false;
      }
      m.nanos[c].push_back(elapsed * 1e9 / static_cast<double>(std::max<std::size_t>(accesses, 1)));
    }
  }
  return true;
}

// The variants (those with a column, for the pool sweep), sized for
// `frameCount` frames and `chains` chains.
std::vector<Contender> variants(std::size_t frameCount, int chains, bool poolSweep) {
  const int frameSizing = static_cast<int>(std::min<std::size_t>(frameCount, INT_MAX));
  std::vector<Contender> chosen;
  for (const Variant& v : kVariants) {
    if (poolSweep && v.column == nullptr) continue;
    chosen.push_back({v.name, v.run, v.sizing == Sizing::kTableCount ? chains : frameSizing});
  }
  return chosen;
}

bool isPrime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// The table alone over chain counts from FRAMES / 4 to 8 * FRAMES, primes
// and powers of two, against the recommended count.
int chainSweep(const Workload& w, std::size_t accesses, std::size_t frameCount, const FileLayout& layout) {
  struct Point {
    double perFrame;
    const char* kind;
    int chains;
  };
  std::vector<Point> points = {{0, "recommended", BufHashTbl::bucketCountFor(frameCount)}};
  for (const double perFrame : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
    const auto target = static_cast<std::uint64_t>(std::max(2.0, perFrame * static_cast<double>(frameCount)));
    std::uint64_t prime = target;
    while (!isPrime(prime)) ++prime;
    const auto power = std::uint64_t{1} << static_cast<int>(std::lround(std::log2(static_cast<double>(target))));
    points.push_back({perFrame, "prime", static_cast<int>(prime)});
    points.push_back({perFrame, "power of two", static_cast<int>(power)});
  }
  std::vector<Contender> contenders;
  for (const Point& p : points)
    contenders.push_back({"BufHashTbl, " + std::to_string(p.chains) + " chains", replay<Table, false>, p.chains});
  Measured m;
  if (!measure(w, accesses, frameCount, layout, contenders, m)) return 1;
  std::printf(
      "chain sweep: BufHashTbl tryLookup, %zu frames, median of %d rounds; 'x recommended' is the median over "
      "rounds of time / the recommended count's time\n",
      frameCount, rounds);
  std::printf("%-9s %-13s %11s %12s %14s %15s\n", "per frame", "kind", "chains", "ns/access", "x recommended",
              "bytes/resident");
  for (std::size_t p = 0; p < points.size(); ++p) {
    std::printf("%-9.3f %-13s %11d %12.2f %14.2f %15.1f\n",
                static_cast<double>(points[p].chains) / static_cast<double>(frameCount), points[p].kind,
                points[p].chains, median(m.nanos[p]), m.ratio(p), m.footprints[p].bytesPerPage);
  }
  return 0;
}

// Every page table at one pool size, in full.
int compare(const Workload& w, std::size_t accesses, std::size_t frameCount, const FileLayout& layout, long chainArg) {
  const int chains = chainArg > 0 ? static_cast<int>(chainArg) : BufHashTbl::bucketCountFor(frameCount);
  Measured m;
  if (!measure(w, accesses, frameCount, layout, variants(frameCount, chains, false), m)) return 1;
  const double hitPercent = accesses == 0 ? 0 : 100.0 * static_cast<double>(m.hits) / static_cast<double>(accesses);
  std::printf(
      "every page table: %llu hits (%.2f%%), %llu evictions, %zu pages resident at the end, the same "
      "outcome at every access\n",
      static_cast<unsigned long long>(m.hits), hitPercent, static_cast<unsigned long long>(m.evictions),
      m.footprints[0].validFrames);
  std::printf(
      "table: %d chains (%s), %zu of them in use at the end, the longest holding %zu; maps under its "
      "formula reserve that many, the others %zu\n",
      chains, chainArg > 0 ? "--chains" : "bucketCountFor(frames)", m.footprints[0].chainsInUse,
      m.footprints[0].longestChain, frameCount);
  std::printf(
      "median of %d rounds; 'x table' is the median over rounds of time / BufHashTbl tryLookup's time;\n"
      "'heap/page' is the page table's heap after the checking replay per resident page\n",
      rounds);
  std::printf("%-32s %12s %9s %10s %10s\n", "page table", "ns/access", "x table", "buckets", "heap/page");
  for (std::size_t v = 0; v < std::size(kVariants); ++v) {
    std::printf("%-32s %12.2f %9.2f %10zu %10.1f\n", kVariants[v].name, median(m.nanos[v]), m.ratio(v),
                m.footprints[v].buckets, m.footprints[v].bytesPerPage);
  }
  return 0;
}

// The table against the maps at each pool size, each at its recommended
// size: one line per pool. The throwing lookup and flat_hash_map under the
// table's formula, far slower than the rest in every full comparison, are
// left out, to keep the sweep short.
int poolSweep(const Workload& w, std::size_t accesses, const std::vector<std::size_t>& pools,
              const FileLayout& layout) {
  std::printf(
      "pool sweep: median of %d rounds; 'resident' is the pages resident at the end; tryLookup in ns/access, "
      "every other page table as the median over rounds of its time / tryLookup's\n",
      rounds);
  std::printf("%9s %9s %7s %9s %7s", "frames", "resident", "hit%", "in-use", "longest");
  for (const Variant& v : kVariants) {
    if (v.column != nullptr) std::printf(" %12s", v.column);
  }
  std::printf("\n");
  for (const std::size_t frameCount : pools) {
    Measured m;
    if (!measure(w, accesses, frameCount, layout, variants(frameCount, BufHashTbl::bucketCountFor(frameCount), true),
                 m)) {
      return 1;
    }
    std::printf("%9zu %9zu %7.2f %9zu %7zu %12.2f", frameCount, m.footprints[0].validFrames,
                100.0 * static_cast<double>(m.hits) / static_cast<double>(std::max<std::size_t>(accesses, 1)),
                m.footprints[0].chainsInUse, m.footprints[0].longestChain, median(m.nanos[0]));
    for (std::size_t c = 1; c < m.nanos.size(); ++c) std::printf(" %12.2f", m.ratio(c));
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

struct Options {
  std::string frames;
  std::string trace = "-";
  std::string synthetic;
  long chains = 0;  // 0: bucketCountFor(frames)
  FileLayout placement;
  bool spacingGiven = false;
  bool poolsGiven = false;
  bool chainSweep = false;
  bool poolSweep = false;
  std::vector<std::size_t> pools = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 150000, 200000, 300000};
  long accesses = 0;  // 0: all
};

// A power of two from 4,096 to 2^26, or 0.
std::size_t alignmentOf(const std::string& text) {
  const unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
  return n >= 4096 && n <= (1UL << 26) && (n & (n - 1)) == 0 ? n : 0;
}

bool parse(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--chains" && hasValue) {
      o.chains = std::atol(argv[++i]);
      if (o.chains < 1 || o.chains > INT_MAX) return false;
    } else if (arg == "--spacing" && hasValue) {
      o.placement.spacing = static_cast<std::size_t>(std::max(std::atol(argv[++i]), 0L));
      o.spacingGiven = true;
    } else if (arg == "--placement" && hasValue) {
      const std::string value = argv[++i];
      if (value == "new") {
        o.placement.align = alignof(File);
      } else if (value.rfind("new:", 0) == 0) {
        o.placement.align = alignmentOf(value.substr(4));
        if (o.placement.align == 0) return false;
      } else if (value != "block") {
        return false;
      }
    } else if (arg == "--synthetic" && hasValue) {
      o.synthetic = argv[++i];
    } else if (arg == "--rounds" && hasValue) {
      rounds = std::atoi(argv[++i]);
      if (rounds < 1) return false;
    } else if (arg == "--accesses" && hasValue) {
      o.accesses = std::atol(argv[++i]);
      if (o.accesses < 1) return false;
    } else if (arg == "--pools" && hasValue) {
      o.pools.clear();
      o.poolsGiven = true;
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) {
        const long n = std::atol(item.c_str());
        if (n < 1) return false;
        o.pools.push_back(static_cast<std::size_t>(n));
      }
      if (o.pools.empty()) return false;
    } else if (arg == "--chain-sweep") {
      o.chainSweep = true;
    } else if (arg == "--pool-sweep") {
      o.poolSweep = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  // The sweeps choose the chain counts, and the pool sweep the frames; pools
  // mean nothing to a single pool; a spacing says nothing of Files allocated
  // through new.
  if ((o.chains > 0 && (o.chainSweep || o.poolSweep)) || (o.chainSweep && o.poolSweep) ||
      (o.poolsGiven && !o.poolSweep) || (o.spacingGiven && o.placement.align != 0)) {
    return false;
  }
  const std::size_t frameArgs = o.poolSweep ? 0 : 1;
  const std::size_t traceArgs = o.synthetic.empty() ? 1 : 0;
  if (positional.size() < frameArgs || positional.size() > frameArgs + traceArgs) return false;
  if (frameArgs == 1) o.frames = positional[0];
  if (positional.size() > frameArgs) o.trace = positional[frameArgs];
  return true;
}

bool load(const Options& o, Workload& w) {
  if (!o.synthetic.empty()) {
    for (const Generator& g : kGenerators) {
      if (o.synthetic == g.name) {
        w = g.make();
        return true;
      }
    }
    std::cerr << "unknown synthetic workload " << o.synthetic << "; one of";
    for (const Generator& g : kGenerators) std::cerr << ' ' << g.name;
    std::cerr << '\n';
    return false;
  }
  if (o.trace == "-") {
    w = openedAtStart(readTrace(std::cin));
    return true;
  }
  std::ifstream in(o.trace);
  if (!in) {
    std::cerr << "cannot read " << o.trace << '\n';
    return false;
  }
  w = openedAtStart(readTrace(in));
  return true;
}

int run(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: morvane_replay FRAMES|P% [TRACE | --synthetic NAME] [--chains N | --chain-sweep]\n"
                 "                      [--placement block [--spacing N] | --placement new | --placement new:N]\n"
                 "                      [--rounds N] [--accesses N]\n"
                 "       morvane_replay --pool-sweep [TRACE | --synthetic NAME] [--pools N,N,...] [placement] "
                 "[--rounds N] [--accesses N]\n";
    return 2;
  }
  Workload w;
  if (!load(options, w)) return 2;
  const Census whole = census(w);
  std::size_t frameCount = 0;
  if (!options.poolSweep) {
    long frameArg = std::atol(options.frames.c_str());
    if (!options.frames.empty() && options.frames.back() == '%') {
      frameArg = static_cast<long>(static_cast<double>(whole.distinctPages) * std::atof(options.frames.c_str()) / 100);
    }
    if (frameArg < 1) {
      std::cerr << "FRAMES must come to at least 1 frame, not " << options.frames << '\n';
      return 2;
    }
    frameCount = static_cast<std::size_t>(frameArg);
  }
  if (options.placement.align == 0 && !FileBlock::fits(w.maxOpen, options.placement.spacing)) {
    std::cerr << "--spacing " << options.placement.spacing << " must be at least " << sizeof(File)
              << " and a multiple of " << alignof(File) << '\n';
    return 2;
  }
  if (options.accesses > 0) keepAccesses(w, static_cast<std::size_t>(options.accesses));
  const Census kept = census(w);

  std::printf("%zu accesses to %zu distinct pages of %zu files%s%s", kept.accesses, whole.distinctPages,
              whole.filesAccessed, options.synthetic.empty() ? "" : ", synthetic ", options.synthetic.c_str());
  if (kept.closes > 0) std::printf(", %zu files closed and as many opened while it runs", kept.closes);
  if (!options.poolSweep) std::printf("; %zu frames", frameCount);
  std::printf("; %s\n", options.placement.describe().c_str());
  std::printf("processor: %s\n", processorName().c_str());
  if (options.poolSweep) return poolSweep(w, kept.accesses, options.pools, options.placement);
  if (options.chainSweep) return chainSweep(w, kept.accesses, frameCount, options.placement);
  return compare(w, kept.accesses, frameCount, options.placement, options.chains);
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) { return morvane::bench::run(argc, argv); }
