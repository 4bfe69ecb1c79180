# Shared by run.sh and test.sh: installs the Debian packages that are missing.
# Source it, then call ensure_packages NAME...

BUILD_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev
  libjpeg62-turbo-dev
  libpng-dev
  fonts-ipafont-gothic
)
TEST_PACKAGES=(
  libgtest-dev
  libjpeg-turbo-progs
  xvfb xdotool imagemagick
  clang-14 libclang-rt-14-dev
  locales
)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" -j"$(nproc)"
}
