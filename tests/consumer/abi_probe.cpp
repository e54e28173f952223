// Records 100 pages through the archive's insert and finds each again, with
// its frame, through the caller's inline tryLookup, at chain counts of 1, 2,
// a small prime, the recommended count and the large prime 1,000,003. With
// an argument, also loads that shared object and runs its morvanePluginProbe
// (plugin.cpp), which must give frame 9. Exits 0 only if every step gave
// what it should; if loading fails, prints dlerror()'s text and exits 3.
//
// Built against one release's headers and linked with another's archive, it
// must fail to link where the two name different binary interfaces, and pass
// where they share one (tests/consumer/abi_check.sh).

#include <dlfcn.h>
#include <morvane/bufHashTbl.h>

#include <iostream>

int main(int argc, char** argv) {
  const morvane::File file("probe.db");
  for (const int chains : {1, 2, 7, morvane::BufHashTbl::bucketCountFor(100), 1000003}) {
    morvane::BufHashTbl table(chains);
    for (morvane::PageId page = 0; page < 100; ++page) table.insert(&file, page, 3 * page + 1000);
    for (morvane::PageId page = 0; page < 100; ++page) {
      morvane::FrameId frame = 0;
      if (!table.tryLookup(&file, page, frame) || frame != 3 * page + 1000) {
        std::cout << "probe FAILED: page " << page << " not found with its frame at " << chains << " chains\n";
        return 1;
      }
    }
  }
  if (argc > 1) {
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
      std::cout << dlerror() << '\n';
      return 3;
    }
    auto* probe = reinterpret_cast<long (*)()>(dlsym(plugin, "morvanePluginProbe"));
    const long frame = probe != nullptr ? probe() : -2;
    dlclose(plugin);
    if (frame != 9) {
      std::cout << "probe FAILED: the plugin gave " << frame << '\n';
      return 1;
    }
  }
  std::cout << "probe ok\n";
  return 0;
}
