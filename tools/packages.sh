# The Debian packages the build and the tests need, and an installer that asks apt-get
# only for the missing ones. Sourced by run.sh and test.sh.
RUN_PACKAGES=(cmake make g++ pkg-config libpng-dev libgif-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libx11-dev libxcb1-dev libxext-dev libxfixes-dev libxrandr-dev
  libwayland-dev wayland-protocols qt6-wayland)
# End-to-end: a real X server (Xvfb, and Xorg's dummy driver for two monitors), input,
# screenshots and a window manager; the 32- and 64-bit Windows builds, Wine of both kinds to
# run them (32-bit Wine needs the i386 architecture), the installer's compiler and a reader
# of Windows resources; clang and its libFuzzer runtime for the fuzz targets; the screen-saver
# hosts that run veltrane as a hack; the install and package checks: desktop-file-validate,
# xmllint, man, dpkg-shlibdeps and file (for CPack), lintian, appstreamcli, rpmbuild and
# rpmlint; xmatrix, the peer of the measuring script; headless sway (its background from
# swaybg), grim and wtype for the Wayland tests, Xwayland for the Wayland measuring script;
# clang-format and clang-tidy for the checks of test.sh, gcovr for the coverage preset.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" xvfb xauth xdotool imagemagick openbox x11-utils x11-xserver-utils
  xserver-xorg-core xserver-xorg-video-dummy g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32 wine64
  nsis icoutils clang libclang-rt-14-dev xscreensaver xsecurelock util-linux
  desktop-file-utils libxml2-utils man-db dpkg-dev file lintian xscreensaver-data-extra appstream rpm rpmlint cpio
  sway swaybg grim wtype xwayland clang-format clang-tidy gcovr)

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  if [[ " ${missing[*]} " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  # Wait for another apt run (a parallel build, unattended upgrades) instead of failing.
  local lock=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" apt-get "${lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq "${missing[@]}"
}
