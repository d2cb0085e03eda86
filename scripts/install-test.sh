#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what a user gets:
# the files and their validity, the run path of the installed executables,
# the installed program against simulated devices (loading the installed
# device libraries), and the Debian package made by cpack, which lintian
# accepts without an error or a warning.
#
#   scripts/install-test.sh [BUILD_DIR]     (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath "${1:-build}")
[ -f "$build/CMakeCache.txt" ] || {
    echo "install-test: $build is no build folder" >&2
    exit 2
}

started=$SECONDS
tmp=$(mktemp -d)
tmp=$(realpath "$tmp")
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

step() { printf '== %s\n' "$*"; }
fail() {
    printf 'install-test: FAILED: %s\n' "$*" >&2
    exit 1
}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

version=$(cache_value CMAKE_PROJECT_VERSION)
libdir=$(cache_value CMAKE_INSTALL_LIBDIR)
app_id=com.norvel.RemoteDeviceConfiguration
[ -n "$version" ] && [ -n "$libdir" ] || fail "no version or library folder in $build/CMakeCache.txt"
case $libdir in /*) fail "CMAKE_INSTALL_LIBDIR is absolute ($libdir); the test wants it relative" ;; esac

# What an installation holds, relative to its prefix.
binaries=(bin/norvel-config bin/norvelctl bin/norvel-devsim)
libraries=("$libdir/norvel-config/librevavi.so" "$libdir/norvel-config/libbuslib32.so")
expected=(
    "${binaries[@]}" "${libraries[@]}"
    share/norvel-config/help/index.html
    "share/applications/$app_id.desktop"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    "share/metainfo/$app_id.metainfo.xml"
    share/man/man1/norvel-config.1.gz share/man/man1/norvelctl.1.gz share/man/man1/norvel-devsim.1.gz
    share/bash-completion/completions/norvelctl
    share/doc/norvel-config/norvelctl.md
    share/doc/norvel-config/copyright share/doc/norvel-config/changelog.gz
)

step "cmake --install $build --prefix <temporary>"
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
# The help topics came along, not only the contents page.
[ "$(find "$prefix/share/norvel-config/help" -name '*.html' | wc -l)" = \
    "$(find "$source/help" -name '*.html' | wc -l)" ] || fail "help topics missing"
installed_bin=$(cd "$prefix/bin" && ls)
[ "$installed_bin" = "$(printf '%s\n' norvel-config norvel-devsim norvelctl)" ] ||
    fail "bin/ holds more than the three programs: $(echo $installed_bin)"
! grep -rqs --binary-files=text -F "$build" "$prefix/share" || fail "a data file names the build folder"

step "desktop entry, metainfo"
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstream=$(appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $appstream"
! grep -Eq '^[EW]: ' <<<"$appstream" || fail "appstreamcli validate: $appstream"
grep -Fq "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo does not name release $version"

step "manual pages"
for page in norvel-config norvelctl norvel-devsim; do
    file=$prefix/share/man/man1/$page.1.gz
    gzip -t "$file"
    warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page(1): $warnings"
    shown=$(MANWIDTH=80 MANPAGER=cat man -l "$file" 2>&1) || fail "man -l $page.1.gz: $shown"
    grep -q "^NAME" <<<"$shown" && grep -q "^ *$page - " <<<"$shown" || fail "$page(1) shows no NAME"
    ! grep -q "@[A-Z_]*@" <<<"$shown" || fail "$page(1) holds an unreplaced @VARIABLE@"
done

step "copyright and changelog"
doc=$prefix/share/doc/norvel-config
[ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright is not in Debian's machine-readable format"
gzip -t "$doc/changelog.gz"
newest=$(zcat "$doc/changelog.gz" | head -n 1)
[[ $newest == "norvel-config ($version) "* ]] || fail "the changelog's newest entry is not $version: $newest"

step "run path of the installed executables"
private_libdir=$(realpath "$prefix/$libdir/norvel-config")
for binary in "${binaries[@]}"; do
    dynamic=$(readelf -d "$prefix/$binary")
    rpath=$(sed -n 's/.*(RPATH).*Library rpath: \[\(.*\)\]/\1/p' <<<"$dynamic")
    ! grep -q "(RUNPATH)" <<<"$dynamic" || fail "$binary has a RUNPATH instead of an RPATH"
    [ -n "$rpath" ] || fail "$binary has no RPATH"
    case $rpath in
    *"$build"* | *"$source"*) fail "$binary's RPATH points into the build tree: $rpath" ;;
    '$ORIGIN/'*) ;;
    *) fail "$binary's RPATH is not relative to the executable: $rpath" ;;
    esac
    [ "$(realpath -m "$prefix/bin/${rpath#'$ORIGIN/'}")" = "$private_libdir" ] ||
        fail "$binary's RPATH $rpath does not lead to $libdir/norvel-config"
done
for library in "${libraries[@]}"; do
    ! readelf -d "$prefix/$library" | grep -Eq "\((RPATH|RUNPATH)\)" ||
        fail "$library has a run path of its own"
done

# A fresh world of simulated devices and folders of its own, no display.
mkdir -m 0700 "$tmp/devsim" "$tmp/runtime" "$tmp/data" "$tmp/home" "$tmp/run"
run_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH -u LD_PRELOAD
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache"
    XDG_STATE_HOME="$tmp/home/.local/state" XDG_RUNTIME_DIR="$tmp/runtime"
    XDG_DATA_HOME="$tmp/data" NORVEL_DEVSIM_HOME="$tmp/devsim" LC_ALL=C.UTF-8)

step "norvel-config --version and --help without a display"
out=$(cd "$tmp/run" && "${run_env[@]}" "$prefix/bin/norvel-config" --version)
[ "$out" = "norvel-config $version" ] || fail "--version printed: $out"
out=$(cd "$tmp/run" && "${run_env[@]}" "$prefix/bin/norvel-config" --help)
grep -q "^Usage: norvel-config" <<<"$out" || fail "--help printed: $out"

step "the installed norvel-config against the simulated devices"
trace=$tmp/trace.txt
(cd "$tmp/run" && exec "${run_env[@]}" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
    "$prefix/bin/norvel-config" -usechannel=0 -debug -dumpconfig 2>"$trace" >/dev/null) &
program_pid=$!
# The first reading of the live link follows the filling of the editor
# with what was read from the device (connect_sequence.cpp).
filled=""
for _ in $(seq 1 600); do
    if grep -q "addrType .*, addr: " "$trace"; then
        filled=yes
        break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$filled" ] || fail "the editor was not filled within 60 s; the trace:
$(tail -n 30 "$trace")"
maps=$(cat "/proc/$program_pid/maps")
for library in "${libraries[@]}"; do
    name=${library##*/}
    loaded=$(awk '{print $6}' <<<"$maps" | grep "/$name\$" | sort -u || true)
    [ "$loaded" = "$private_libdir/$name" ] || fail "$name was loaded from '${loaded:-nowhere}'"
done
! grep -Fq "$build/" <<<"$maps" || fail "the program maps a file of the build tree"
grep -q "<NORVEL" "$trace" || fail "no configuration in the trace of -dumpconfig"
# The default world's wireless passphrase of device 10001 stays masked.
! grep -Fq "norvel-lab-2024" "$trace" || fail "a secret reached the trace"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""

step "the installed norvelctl and norvel-devsim"
"${run_env[@]}" "$prefix/bin/norvel-devsim" list >/dev/null
out=$("${run_env[@]}" LD_DEBUG=libs "$prefix/bin/norvelctl" show 10001 2>"$tmp/ld.txt") ||
    fail "norvelctl show 10001: $out"
grep -Eq "^serial: +10001$" <<<"$out" && grep -Eq "^link: +Connected$" <<<"$out" ||
    fail "norvelctl show 10001 printed: $out"
for library in "${libraries[@]}"; do
    name=${library##*/}
    loaded=$(sed -n "s|.*calling init: \(.*/$name\)\$|\1|p" "$tmp/ld.txt" | sort -u)
    [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$private_libdir/$name" ] ||
        fail "norvelctl loaded $name from '${loaded:-nowhere}'"
done

step "bash completion of norvelctl"
mkdir -p "$tmp/data/norvel-config/history/10001"
touch "$tmp/data/norvel-config/history/10001/20261215T101010123Z.json" "$tmp/run/bench.xml"
completed=$(cd "$tmp/run" && XDG_DATA_HOME="$tmp/data" bash -c '
    source "$1"
    try() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _norvelctl; echo "${COMPREPLY[*]}"; }
    try norvelctl re
    try norvelctl apply be
    try norvelctl apply bench.xml --d
    try norvelctl restore 10001 ""
' bash "$prefix/share/bash-completion/completions/norvelctl")
[ "$completed" = "$(printf '%s\n' "reset restore request-reset" bench.xml "--dry-run --debug" 20261215T101010123Z)" ] ||
    fail "completion gave: $completed"

step "Debian package (cpack -G DEB)"
(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.txt" 2>&1) || fail "cpack: $(cat "$tmp/cpack.txt")"
debs=("$tmp/package"/norvel-config_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: $(ls "$tmp/package")"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = norvel-config ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libqt6widgets6' <<<"$depends" || fail "Depends does not name Qt 6 widgets: '$depends'"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in "${expected[@]}"; do
    grep -qx "\./usr/$file" <<<"$listing" || fail "not in the package: /usr/$file"
done
[ "$(grep -c '^\./usr/bin/.' <<<"$listing")" = 3 ] || fail "the package's bin/ holds more than the three programs"
[ "$(grep -c "^\./usr/$libdir/norvel-config/." <<<"$listing")" = 2 ] ||
    fail "the package's private library folder holds more than the two device libraries"
dpkg-deb -x "$deb" "$tmp/deb-root"
rpath=$(readelf -d "$tmp/deb-root/usr/bin/norvel-config" | sed -n 's/.*Library rpath: \[\(.*\)\]/\1/p')
[ "$rpath" = "\$ORIGIN/../$libdir/norvel-config" ] || fail "the packaged program's RPATH is $rpath"


step "lintian"
# Overrides, if the package ever needs one, each give their reason in a
# comment line right above.
overrides=$tmp/deb-root/usr/share/lintian/overrides/norvel-config
if [ -f "$overrides" ]; then
    unexplained=$(awk '!/^#/ && NF && prev !~ /^#/ {print} {prev = $0}' "$overrides")
    [ -z "$unexplained" ] || fail "lintian overrides without a reason above them: $unexplained"
fi
lintian_out=$(lintian --fail-on error,warning --display-info "$deb" 2>"$tmp/lintian.txt") ||
    fail "lintian reports errors or warnings:
$lintian_out$(grep -v 'running with root privileges' "$tmp/lintian.txt")"
# Information tags are not faults; name them so that a new one is seen.
info=$(sed -n 's/^I: [^ ]* \([^ ]*\).*/\1/p' <<<"$lintian_out" | sort | uniq -c | awk '{printf " %s (%s)", $2, $1}')

printf '%s\n' "Package: ${deb##*/}" "Depends: $depends" "lintian: no errors, no warnings; information:${info:- none}"
printf 'install-test: passed in %d s\n' $((SECONDS - started))
