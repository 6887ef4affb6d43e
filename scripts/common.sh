# Shared steps of scripts/test and scripts/run: install missing Debian packages, configure and build.
# Sourced, not executed; expects `set -euo pipefail` from the caller.

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${REPO_ROOT}/build"

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install_missing_packages() {
    local missing=()
    if ! is_installed build-essential && ! is_installed g++; then
        missing+=(g++)
    fi
    local package
    for package in python3 cmake ninja-build ccache libgtest-dev googletest libbenchmark-dev libboost-dev liblz4-dev \
            libpng-dev libfreetype-dev fonts-freefont-ttf qt6-base-dev libcurl4-openssl-dev nlohmann-json3-dev \
            xvfb xauth; do
        is_installed "${package}" || missing+=("${package}")
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
    cmake -S "${REPO_ROOT}" -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "${BUILD_DIR}" -j "$(nproc)"
}
