#!/usr/bin/env bash
# Builds the picture layer as a platform without the libvips trampolines builds it (libvips linked
# directly, -DTAVLEN_LAZY_VIPS=OFF) into build-pictures-direct/, and runs its tests there. Only the
# picture libraries and their tests are built; the rest of that build comes from ccache.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-pictures-direct"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$here" -B "$out" -G Ninja -DTAVLEN_LAZY_VIPS=OFF -DTAVLEN_WERROR=$werror -DTAVLEN_BENCH=OFF >/dev/null
cmake --build "$out" -j "${TAVLEN_JOBS:-$(nproc)}" --target picture_lookup_tests pictures_tests
# A trampoline left in would mean the option did not take.
if nm "$out/pictures/pictures_tests" | grep -q tavlen_vips_slot_; then
  echo "pictures-direct: the trampolines are still linked in" >&2
  exit 1
fi
status=0
for tests in picture_lookup_tests pictures_tests; do
  (cd "$out/pictures" && "./$tests" --gtest_brief=1) || status=1
done
exit $status
