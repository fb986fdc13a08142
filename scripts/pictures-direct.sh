#!/usr/bin/env bash
# Runs the picture layer's tests as a platform without the libvips trampolines builds it: libvips
# linked directly, as -DTAVLEN_LAZY_VIPS=OFF links it. The code is compiled alike either way, so
# the main build links the direct form from its own objects (pictures_tests_direct); only the
# link differs. Expects a build in build/ (scripts/build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build"
# Where the main build itself links libvips directly (no trampolines on that platform), its own
# picture tests are the direct form.
direct=pictures_tests_direct
grep -q '^TAVLEN_LAZY_VIPS:BOOL=OFF$' "$out/CMakeCache.txt" && direct=pictures_tests
cmake --build "$out" -j "${TAVLEN_JOBS:-$(nproc)}" --target picture_lookup_tests "$direct"
# A trampoline left in would mean the direct link did not take. The lookup tests link no libvips
# in either form.
for tests in picture_lookup_tests "$direct"; do
  if nm "$out/pictures/$tests" | grep -q tavlen_vips_slot_; then
    echo "pictures-direct: the trampolines are still linked into $tests" >&2
    exit 1
  fi
done
status=0
for tests in picture_lookup_tests "$direct"; do
  (cd "$out/pictures" && "./$tests" --gtest_brief=1) || status=1
done
exit $status
