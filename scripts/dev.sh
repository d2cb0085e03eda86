#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and starts the program or runs the tests.
#
#   scripts/dev.sh start [program arguments]   build and start against the simulated devices
#   scripts/dev.sh test                        build and run every test, headless (the fuzz run apart)
#   scripts/dev.sh fuzz                        the bounded fuzz runs of the configuration reader
#                                              and of the check of a document as it is given
#   scripts/dev.sh tidy                        clang-tidy with the committed .clang-tidy over src/
#   scripts/dev.sh test-asan                   the tests under AddressSanitizer + UBSan
#   scripts/dev.sh test-tsan                   the threading tests under ThreadSanitizer
#   scripts/dev.sh install-test                install into a temporary prefix, run the installed
#                                              program, build and check the Debian package
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev fonts-dejavu-core
    libxml2-dev libssl-dev nlohmann-json3-dev libsqlite3-dev libfontconfig-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    desktop-file-utils appstream dpkg-dev file man-db lintian
    xvfb libx11-dev
    ansible-core prometheus
)

install_packages() {
    local missing=() package
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir"
}

run_tests() {
    local dir=$1
    shift
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

command=${1:-}
shift || true
case "$command" in
start)
    install_packages
    build build
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        cat >&2 <<'TXT'
The program is built (build/bin/norvel-config), but this session has no display.
Start it from a desktop session, or under a virtual display:
    sudo apt-get install xvfb && xvfb-run -a build/bin/norvel-config
or run the headless test suite instead:
    scripts/dev.sh test
TXT
        exit 2
    fi
    exec build/bin/norvel-config "$@"
    ;;
test)
    install_packages
    build build -DNORVEL_WERROR=ON
    run_tests build -LE fuzz
    ;;
fuzz)
    install_packages
    build build -DNORVEL_WERROR=ON
    run_tests build -L fuzz
    ;;
tidy)
    install_packages
    build build -DNORVEL_WERROR=ON
    run-clang-tidy -p build -quiet -j "$(nproc)" "$PWD/src/"
    ;;
test-asan)
    install_packages
    build build-asan -DNORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    ;;
test-tsan)
    install_packages
    build build-tsan -DNORVEL_TSAN=ON -DCMAKE_BUILD_TYPE=Debug
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" run_tests build-tsan -L threads
    ;;
install-test)
    install_packages
    build build -DNORVEL_WERROR=ON
    scripts/install-test.sh build
    ;;
*)
    echo "usage: $0 start|test|fuzz|tidy|test-asan|test-tsan|install-test [arguments]" >&2
    exit 64
    ;;
esac
