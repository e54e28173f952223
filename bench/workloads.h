#pragma once

// What the replay replays: a sequence of events, each opening a file,
// closing it or accessing one of its pages, by file id. A trace read from a
// stream, or one of the generated workloads of kGenerators, each from fixed
// distributions and seeds, so that every run replays the same events.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "types.h"

namespace morvane::bench {

struct Event {
  enum class Kind : std::uint8_t { kAccess, kOpen, kClose };
  Kind kind;
  std::uint32_t file;  // the file's id
  PageId page;         // for kAccess only
};

struct Workload {
  std::vector<Event> events;
  std::uint32_t files = 0;    // ids are 0 .. files - 1; each is opened before it is accessed
  std::uint32_t maxOpen = 0;  // the most files open at once
};

struct Access {
  std::uint32_t file;
  PageId page;
};

// Every file of `accesses` opened at the start, in id order, and never
// closed, as an engine that opens its files at start-up has them.
inline Workload openedAtStart(const std::vector<Access>& accesses) {
  Workload w;
  for (const Access& a : accesses) w.files = std::max(w.files, a.file + 1);
  w.maxOpen = w.files;
  w.events.reserve(w.files + accesses.size());
  for (std::uint32_t f = 0; f < w.files; ++f) w.events.push_back({Event::Kind::kOpen, f, 0});
  for (const Access& a : accesses) w.events.push_back({Event::Kind::kAccess, a.file, a.page});
  return w;
}

// What a workload holds, counted.
struct Census {
  std::size_t accesses = 0;
  std::size_t distinctPages = 0;  // distinct (file id, page) pairs accessed
  std::size_t filesAccessed = 0;
  std::size_t closes = 0;
};

inline Census census(const Workload& w) {
  Census c;
  std::unordered_set<std::uint64_t> pages;
  std::unordered_set<std::uint32_t> files;
  for (const Event& e : w.events) {
    if (e.kind == Event::Kind::kClose) ++c.closes;
    if (e.kind != Event::Kind::kAccess) continue;
    ++c.accesses;
    pages.insert(std::uint64_t{e.file} << 32 | e.page);
    files.insert(e.file);
  }
  c.distinctPages = pages.size();
  c.filesAccessed = files.size();
  return c;
}

// Keeps the events before the (n + 1)th access.
inline void keepAccesses(Workload& w, std::size_t n) {
  std::size_t seen = 0;
  const auto end = std::find_if(w.events.begin(), w.events.end(),
                                [&](const Event& e) { return e.kind == Event::Kind::kAccess && seen++ == n; });
  w.events.erase(end, w.events.end());
}

// One access per line, "FILE PAGE" in decimal, FILE below 2^16. Exits 2, naming
// the line, on anything else.
inline std::vector<Access> readTrace(std::istream& in) {
  std::vector<Access> trace;
  unsigned long long file = 0;
  unsigned long long page = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (std::sscanf(line.c_str(), "%llu %llu", &file, &page) != 2 || file >= (1 << 16) || page > 0xFFFFFFFFULL) {
      std::cerr << "bad trace line " << trace.size() + 1 << ": " << line << '\n';
      std::exit(2);
    }
    trace.push_back({static_cast<std::uint32_t>(file), static_cast<PageId>(page)});
  }
  return trace;
}

// Draws ranks 0 .. n-1 with probability proportional to 1 / (rank + 1)^s,
// from its own 64-bit Mersenne Twister (whose sequence the standard fixes;
// the standard distributions' algorithms it does not).
class Zipf {
 public:
  Zipf(std::size_t n, double s) : cumulative_(n) {
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) cumulative_[k] = sum += 1.0 / std::pow(static_cast<double>(k + 1), s);
    for (double& c : cumulative_) c /= sum;
  }
  std::size_t operator()(std::mt19937_64& random) const {
    const double u = static_cast<double>(random() >> 11) * 0x1.0p-53;
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    return std::min(static_cast<std::size_t>(found - cumulative_.begin()), cumulative_.size() - 1);
  }

 private:
  std::vector<double> cumulative_;
};

// Uniform in [0, n), by Lemire's multiply-shift (bias below 2^-32 for n < 2^32).
inline std::uint32_t below(std::mt19937_64& random, std::uint32_t n) {
  return static_cast<std::uint32_t>(((random() >> 32) * n) >> 32);
}

constexpr std::size_t kSyntheticAccesses = 2000000;  // of every generated workload but engine-churn

// 30 files, Zipf-popular. Within a file, 85% of accesses go to page 16 * k,
// for the file's own Zipf-popular list of `strides` values of k drawn below
// `range` (its hot pages scattered over the range), the rest to any page
// below 16 * range. With a wide range the files' pages rarely share a hash
// sum; with a range as small as the list, every file reads the same pages.
inline Workload strided(std::uint32_t strides, std::uint32_t range) {
  constexpr std::uint32_t kFiles = 30;
  std::mt19937_64 random(20261209);
  const Zipf filePick(kFiles, 0.8);
  const Zipf stridePick(strides, 0.9);
  std::vector<std::vector<std::uint32_t>> scatter(kFiles, std::vector<std::uint32_t>(strides));
  for (auto& list : scatter) {
    if (range == strides) {
      for (std::uint32_t k = 0; k < strides; ++k) list[k] = k;
      std::shuffle(list.begin(), list.end(), random);
    } else {
      for (auto& k : list) k = below(random, range);
    }
  }
  std::vector<Access> trace;
  trace.reserve(kSyntheticAccesses);
  while (trace.size() < kSyntheticAccesses) {
    const auto file = static_cast<std::uint32_t>(filePick(random));
    const bool onStride = below(random, 100) < 85;
    const PageId page = onStride ? 16 * scatter[file][stridePick(random)] : below(random, 16 * range);
    trace.push_back({file, page});
  }
  return openedAtStart(trace);
}

// One file of 200,000 pages, Zipf-popular (s = 0.99), the hot pages
// scattered over the file by a fixed permutation.
inline Workload zipfOneFile() {
  std::mt19937_64 random(20261209);
  const Zipf pick(200000, 0.99);
  std::vector<PageId> scatter(200000);
  for (PageId p = 0; p < scatter.size(); ++p) scatter[p] = p;
  std::shuffle(scatter.begin(), scatter.end(), random);
  std::vector<Access> trace;
  trace.reserve(kSyntheticAccesses);
  while (trace.size() < kSyntheticAccesses) trace.push_back({0, scatter[pick(random)]});
  return openedAtStart(trace);
}

// 30 files, each read over the same dense pages 0 .. 9,999, Zipf-popular.
// How far apart their File objects lie (the replay's placement) decides
// whether page p of one file and page p - d of the next share a hash sum.
inline Workload denseOverlap() {
  std::mt19937_64 random(20261209);
  const Zipf filePick(30, 0.8);
  const Zipf pagePick(10000, 0.9);
  std::vector<Access> trace;
  trace.reserve(kSyntheticAccesses);
  while (trace.size() < kSyntheticAccesses) {
    trace.push_back({static_cast<std::uint32_t>(filePick(random)), static_cast<PageId>(pagePick(random))});
  }
  return openedAtStart(trace);
}

// An engine's files paged from 0, as they churn: 50 files open at once, each
// of pages 0 .. 19,999, Zipf-popular within the file (s = 0.9, page 0
// hottest, its hot pages dense), every open file equally likely; every
// 200,000 accesses the file of a random slot is closed and a new one opened
// in its place. 5,000,000 accesses, to 911,928 distinct pages of 74 files.
inline Workload engineChurn() {
  constexpr std::uint32_t kOpen = 50;
  constexpr std::size_t kAccesses = 5000000;
  constexpr std::size_t kChurnEvery = 200000;
  std::mt19937_64 random(20261213);
  const Zipf pagePick(20000, 0.9);
  Workload w;
  w.maxOpen = kOpen;
  w.events.reserve(kAccesses + kOpen + 2 * (kAccesses / kChurnEvery));
  std::vector<std::uint32_t> slots(kOpen);
  for (std::uint32_t s = 0; s < kOpen; ++s) {
    slots[s] = w.files++;
    w.events.push_back({Event::Kind::kOpen, slots[s], 0});
  }
  for (std::size_t i = 0; i < kAccesses; ++i) {
    if (i > 0 && i % kChurnEvery == 0) {
      const std::uint32_t s = below(random, kOpen);
      w.events.push_back({Event::Kind::kClose, slots[s], 0});
      slots[s] = w.files++;
      w.events.push_back({Event::Kind::kOpen, slots[s], 0});
    }
    const std::uint32_t file = slots[below(random, kOpen)];
    w.events.push_back({Event::Kind::kAccess, file, static_cast<PageId>(pagePick(random))});
  }
  return w;
}

struct Generator {
  const char* name;
  Workload (*make)();
};

const Generator kGenerators[] = {
    {"zipf-one-file", zipfOneFile},
    {"strided-wide", [] { return strided(20000, 1 << 22); }},  // pages up to 2^26
    {"strided-dense", [] { return strided(2000, 2000); }},     // pages up to 32,000, the same in every file
    {"dense-overlap", denseOverlap},
    {"engine-churn", engineChurn},
};

}  // namespace morvane::bench
