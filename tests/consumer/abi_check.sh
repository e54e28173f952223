#!/usr/bin/env bash
# Objects built against one binary interface's headers must not link with
# another's archive: consumers compile the table's inline code, which would
# otherwise run against a layout the archive does not share. Builds the
# archive of the release whose commit is given (git archive, so nothing of
# this checkout changes) and of this tree, then:
#   - abi_probe.cpp, compiled against each tree's headers and linked with each
#     archive: across releases the link fails on an undefined morvane symbol;
#     with matching headers and archive it links and passes;
#   - plugin.cpp as a shared object, built against this tree's headers with
#     either archive linked in: with the other release's archive it still
#     links, as shared objects may leave symbols undefined, but a program
#     fails to load it, naming an undefined morvane symbol; with this tree's
#     archive it loads and passes.
#
#   abi_check.sh COMMIT
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: abi_check.sh COMMIT"; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
consumer=$root/tests/consumer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/old-tree"
git -C "$root" archive "$1" | tar -x -C "$work/old-tree"
for release in old new; do
  tree=$work/old-tree
  [ $release = new ] && tree=$root
  cmake -S "$tree" -B "$work/$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
    -DMORVANE_BUILD_DEMO=OFF -DMORVANE_INSTALL=OFF >/dev/null
  cmake --build "$work/$release" --target morvane_storage >/dev/null
  c++ -std=c++17 -c -I "$work/$release/include" -o "$work/probe-$release.o" "$consumer/abi_probe.cpp"
done
echo "built $(git -C "$root" rev-parse --short "$1")'s archive and this tree's"

for headers in old new; do
  for archive in old new; do
    what="headers of $headers, archive of $archive"
    if c++ -o "$work/probe" "$work/probe-$headers.o" "$work/$archive/src/libstorage.a" -ldl >"$work/link.log" 2>&1; then
      [ $headers = $archive ] || { echo "$what: linked, and must not"; exit 1; }
      "$work/probe" >/dev/null || { echo "$what: the probe failed"; exit 1; }
      printf '%-44s links and passes\n' "$what:"
    else
      [ $headers != $archive ] || { cat "$work/link.log"; echo "$what: does not link"; exit 1; }
      undefined=$(grep -m 1 -o "undefined reference to \`morvane::[^']*" "$work/link.log") ||
        { cat "$work/link.log"; echo "$what: failed to link, but not on an undefined morvane symbol"; exit 1; }
      printf '%-44s does not link: %s\n' "$what:" "${undefined#undefined reference to \`}"
    fi
  done
done

for archive in old new; do
  what="plugin of new headers, archive of $archive"
  c++ -std=c++17 -shared -fPIC -I "$work/new/include" -o "$work/plugin.so" "$consumer/plugin.cpp" \
    "$work/$archive/src/libstorage.a"
  status=0
  c++ -o "$work/probe" "$work/probe-new.o" "$work/new/src/libstorage.a" -ldl
  "$work/probe" "$work/plugin.so" >"$work/load.log" || status=$?
  if [ $archive = new ]; then
    [ $status -eq 0 ] || { cat "$work/load.log"; echo "$what: failed"; exit 1; }
    printf '%-44s loads and passes\n' "$what:"
  else
    symbol=$(grep -o 'undefined symbol: _Z[A-Z]*N7morvane[A-Za-z0-9_]*' "$work/load.log") && [ $status -eq 3 ] ||
      { cat "$work/load.log"; echo "$what: loaded (status $status), and must not"; exit 1; }
    printf '%-44s does not load: undefined %s\n' "$what:" "$(c++filt "${symbol#undefined symbol: }")"
  fi
done
