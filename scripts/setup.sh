# Shared by run.sh, test.sh and the scripts they call: installs the Debian
# packages that are missing and configures and builds a tree.
# Source it, then call ensure_packages NAME... and build_tree DIR [CMAKE OPTION]...
#
# LSYS_BUILD_DIR  the tree of run.sh and test.sh (default: build)
# LSYS_CONFIGURE_ONLY=1  configure the tree, build and start nothing
# LSYS_NO_INSTALL=1  install no package, whatever is missing

BUILD_PACKAGES=(
  g++ cmake make pkg-config
  gettext  # msgfmt: the renderer's Japanese catalogue; xgettext: the test that it is complete
  qt6-base-dev
  qt6-translations-l10n
  qt6-tools-dev qt6-l10n-tools  # Qt6LinguistTools for CMake, lrelease: the Japanese catalogue of the dialogs
  libfontconfig-dev  # the Latin face of the dialogs under any locale
  libjpeg62-turbo-dev
  libpng-dev
  libcairo2-dev
  libwebp-dev
  fonts-ipafont-gothic
  x11-utils  # xdpyinfo: scripts/start.sh asks whether the display answers
  qt6-wayland  # the window on a Wayland-only desktop
)
TEST_PACKAGES=(
  libgtest-dev
  libjpeg-turbo-progs
  libx11-dev
  xvfb xauth xdotool imagemagick
  chromium
  desktop-file-utils
  clang-14 libclang-rt-14-dev
  locales
  appstream  # appstreamcli validates the installed metainfo
)
# scripts/package.sh: the Debian package and its check.
PACKAGE_PACKAGES=(
  build-essential debhelper dpkg-dev lintian
)

missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$pkg"
    fi
  done
}

# Says what to do when the missing packages cannot be installed from here.
root_needed() {  # REASON PACKAGE...
  local reason=$1; shift
  cat >&2 <<MESSAGE
These Debian packages are missing: $*
Installing them needs root, and $reason. Either run, as root:
    apt-get install --no-install-recommends $*
(or give this user the right to use sudo), then run this script again; or
run this script itself as root.
MESSAGE
}

ensure_packages() {
  [ "${LSYS_NO_INSTALL:-0}" = 1 ] && return 0
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      root_needed "sudo is not installed" "${missing[@]}"
      return 1
    fi
    # Without a terminal sudo cannot ask for a password.
    if [ ! -t 0 ] && ! sudo -n true 2>/dev/null; then
      root_needed "sudo wants a password but there is no terminal to type it in" "${missing[@]}"
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}"
  if ! "${sudo[@]}" apt-get update -qq ||
     ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    [ ${#sudo[@]} -eq 0 ] || root_needed "sudo or apt-get refused (see above)" "${missing[@]}"
    return 1
  fi
}

# Configures DIR as a Release tree with the options given (a tree configured
# before keeps its other settings), then builds it unless LSYS_CONFIGURE_ONLY=1.
build_tree() {
  local dir=$1; shift
  if [ -e "$dir" ] && [ ! -w "$dir" ]; then
    echo "$dir was made by another user (a run as root?) and cannot be written:" >&2
    echo "remove it (sudo rm -rf $dir) or choose another tree with LSYS_BUILD_DIR=..." >&2
    return 1
  fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  [ "${LSYS_CONFIGURE_ONLY:-0}" = 1 ] && return 0
  cmake --build "$dir" -j"$(nproc)"
}
