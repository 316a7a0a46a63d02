#!/usr/bin/env bash
# Builds the source release as a distribution would, in a clean Debian 12 root made with
# mmdebstrap (--variant=buildd) from the machine's own apt mirrors, and checks what comes out:
#  1. with only the packages a build without tests needs (the nocheck profile's Build-Depends),
#     none of GoogleTest, Google Benchmark, GLM, libpng and libXtst among them, the plain
#     `cmake -S . -B b -DBUILD_TESTING=OFF` configures and builds;
#  2. dpkg-source builds the source package, and dpkg-buildpackage -b -us -uc the binary ones with
#     dist/debian as debian/ and the tests that need no display, Wine, packaging tools or
#     network;
#  3. both packages install in that root: the program answers --version, the math library's
#     pkg-config file names /usr/include and the multiarch library folder, and its example
#     builds against the installed package and runs;
#  4. lintian -EvIL +pedantic finds no error, warning or pedantic tag on the source and binary
#     packages, hardening-check passes the packaged program (tests/install/check_hardening.cmake),
#     no ELF file of the packages keeps a .comment section, the program's debugging symbols are
#     a package of their own, and the licence is in the copyright file alone.
# Usage: debian_clean_root.sh <quorvel-X.Y.Z.tar.xz> <work folder>
# Needs root (mmdebstrap's root mode), mmdebstrap, lintian and hardening-check (Debian's
# devscripts) and a Debian 12 mirror. QUORVEL_DEBIAN_SOURCES names an apt sources file to use
# instead of the machine's.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <quorvel-X.Y.Z.tar.xz> <work folder>" >&2
    exit 2
fi
tarball=$1
work=$2
if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: making a Debian root needs root (mmdebstrap's root mode)"
    exit 0
fi
for tool in mmdebstrap lintian hardening-check dpkg-deb readelf objdump; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found: bash scripts/deps.sh test installs it" >&2
        exit 1
    fi
done
if [ ! -f "$tarball" ]; then
    echo "$tarball is missing (package.source_release makes it)" >&2
    exit 1
fi

sources=${QUORVEL_DEBIAN_SOURCES:-}
if [ -z "$sources" ]; then
    for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        if [ -s "$candidate" ]; then
            sources=$candidate
            break
        fi
    done
fi
if [ -z "$sources" ]; then
    echo "no apt sources file found: set QUORVEL_DEBIAN_SOURCES to one that names a Debian 12" \
         "mirror" >&2
    exit 1
fi

name=$(basename "$tarball" .tar.xz)
version=${name#quorvel-}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
root=$work/root
out=$work/out
# A root left by an interrupted run may still have its file systems mounted: never delete
# through them.
if [ -d "$root" ] && grep -q " $(realpath "$root")/" /proc/mounts; then
    echo "$root still has file systems mounted from an earlier run; unmount them first" >&2
    exit 1
fi
rm -rf "$work"
mkdir -p "$out"
cleanup() {
    if ! grep -q " $(realpath "$root" 2>/dev/null)/" /proc/mounts; then
        rm -rf "$root"
    fi
}
trap cleanup EXIT

# What runs inside the root, as root, in /build.
cat >"$work/inside.sh" <<EOF
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
cd /build
tar -xf $name.tar.xz
cd $name
cp -a dist/debian debian

echo "== the packages of a build without tests"
apt-get build-dep -y -q --no-install-recommends --build-profiles=nocheck ./
present=""
for p in libgtest-dev libgmock-dev googletest libbenchmark-dev libglm-dev libpng-dev libxtst-dev; do
    if dpkg-query -W -f='\${Status}' "\$p" 2>/dev/null | grep -q 'install ok installed'; then
        present="\$present \$p"
    fi
done
if [ -n "\$present" ]; then
    echo "the build without tests pulled in\$present" >&2
    exit 1
fi
echo "== the plain build without tests"
cmake -S . -B /build/plain -DBUILD_TESTING=OFF
cmake --build /build/plain -j $jobs
cmake --install /build/plain --prefix /build/plain-prefix
# A packager's test step with the tests off finds its target, and passes.
cmake --build /build/plain --target test

echo "== the source package"
(cd /build && dpkg-source --build $name)

echo "== the binary packages, with their tests"
apt-get build-dep -y -q --no-install-recommends ./
DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc

echo "== installing the packages"
apt-get install -y -q --no-install-recommends /build/quorvel_${version}_*.deb \
    /build/libquorvel-math-dev_${version}_*.deb
quorvel --version
# The library's pkg-config file names the system's folders plainly, and its example builds
# against the installed package and runs.
for var in includedir:/usr/include libdir:/usr/lib/\$(dpkg-architecture -qDEB_HOST_MULTIARCH); do
    got=\$(pkg-config --variable=\${var%%:*} quorvel-math)
    if [ "\$got" != "\${var#*:}" ]; then
        echo "quorvel-math.pc's \${var%%:*} is \$got, not \${var#*:}" >&2
        exit 1
    fi
done
cmake -S /usr/share/doc/libquorvel-math-dev/examples -B /build/example
cmake --build /build/example
/build/example/math_example
mkdir /build/out
cp /build/*.deb /build/*.dsc /build/*.buildinfo /build/*.changes /build/quorvel_$version.tar.xz \
   /build/out/
EOF

# The build's output is long: it goes to a log, whose end is shown when it fails.
log=$work/build.log
echo "== a clean Debian root from $sources, the builds and their tests (log: $log)"
if ! mmdebstrap --variant=buildd --mode=root \
    --customize-hook='mkdir -p "$1/build"' \
    --customize-hook="upload $tarball /build/$name.tar.xz" \
    --customize-hook="upload $work/inside.sh /build/inside.sh" \
    --customize-hook='chroot "$1" sh /build/inside.sh' \
    --customize-hook="sync-out /build/out $out" \
    bookworm "$root" "$sources" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "PROBLEM: the build in the clean root failed (the whole log: $log)" >&2
    exit 1
fi
grep -E '^(==|100% tests passed|[0-9]+% tests passed)' "$log" || true

cd "$out"
problems=0
fail() {
    echo "PROBLEM: $*" >&2
    problems=1
}

echo "== lintian"
# --allow-root: the check runs as root; lintian only reads the packages.
lintian_out=$work/lintian.txt
if ! lintian --allow-root -EvIL +pedantic --fail-on error,warning,pedantic \
        "quorvel_${version}.dsc" ./*.deb >"$lintian_out" 2>&1; then
    fail "lintian reports errors, warnings or pedantic tags"
fi
cat "$lintian_out"

echo "== the packages' files"
mkdir -p "$work/unpacked"
for deb in ./*.deb; do
    dpkg-deb -x "$deb" "$work/unpacked"
done
program=$work/unpacked/usr/bin/quorvel
if ! cmake -DPROGRAM="$program" -DHARDENING_CHECK="$(command -v hardening-check)" \
        -DOBJDUMP="$(command -v objdump)" -DCF_PROTECTION=ON \
        -P "$(dirname "$0")/../install/check_hardening.cmake"; then
    fail "the packaged program is not hardened"
fi
# (The debugging symbols' .debug files keep every section that is not loaded, as objcopy
# --only-keep-debug makes them; they are for debuggers.)
while IFS= read -r -d '' file; do
    if readelf -S -W "$file" 2>/dev/null | grep -q ' \.comment '; then
        fail "${file#"$work/unpacked"} has a .comment section"
    fi
done < <(find "$work/unpacked" -type f -not -path '*/usr/lib/debug/*' \
              \( -name '*.a' -o -perm -u+x \) -print0)
if find "$work/unpacked/usr/share/doc" -iname 'licen[cs]e*' | grep .; then
    fail "a licence file beside the copyright file"
fi
if ! ls "$out"/quorvel-dbgsym_"${version}"_*.deb >/dev/null 2>&1; then
    fail "no quorvel-dbgsym package with the program's debugging symbols"
fi
if ! find "$work/unpacked/usr/lib/debug/.build-id" -name '*.debug' | grep -q .; then
    fail "the debugging symbols are not under /usr/lib/debug/.build-id"
fi

if [ "$problems" != 0 ]; then
    exit 1
fi
echo "The source release builds in a clean Debian root; its packages pass lintian and" \
     "hardening-check: $(cd "$out" && echo ./*.deb)"
