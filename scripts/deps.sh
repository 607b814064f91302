#!/usr/bin/env bash
# Installs the Debian packages a step needs, only those that are missing.
# Usage: scripts/deps.sh build|test|bench|static|fuzz|valgrind|windows|web
set -euo pipefail

# The system's Allegro (TOLVAR_ALLEGRO=system, or auto where it is 5.2.11 or newer), and what
# the bundled one needs to build where it is older (cmake/Allegro.cmake): X11 with XRandR,
# Xinerama and Xcursor, OpenGL with GLU, and the image formats and FreeType of Debian's build;
# its sound through PulseAudio or ALSA, and Ogg Vorbis (MP3 is the bundled minimp3); libpng is
# also the icon's decoder (cmake/Png.cmake). The
# system's audio and acodec add-ons too, which tolvar links as it does the bundled ones.
build_pkgs=(cmake g++ make pkg-config liballegro5-dev liballegro-ttf5-dev liballegro-image5-dev
  liballegro-audio5-dev liballegro-acodec5-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libglu1-mesa-dev
  libpng-dev libjpeg-dev libwebp-dev libfreetype-dev
  libpulse-dev libasound2-dev libvorbis-dev libogg-dev)
test_pkgs=(googletest libgtest-dev python3
  # Node.js runs the web benchmark's unit test (bench/web/summary_test.mjs).
  nodejs xserver-xorg-core xserver-xorg-video-dummy openbox
  xdotool x11-utils x11-xserver-utils x11-apps libgl1-mesa-dri wmctrl
  # The window managers of XFCE, GNOME and KDE (with its own frames), and their session bus.
  xfwm4 mutter kwin-x11 kwin-style-breeze dbus-daemon
  # Their Wayland sessions and sway, through XWayland; gdbus and kscreen-doctor change outputs,
  # grim takes sway's screenshots, setpriv runs sway as another user than root.
  xwayland kwin-wayland libkf5screen-bin qtwayland5 libglib2.0-bin sway grim util-linux
  # A tiling window manager on Xorg (sway tiles too, configured so).
  i3-wm
  # The benchmark's side-by-side SDL2 program (bench/sdl_frame.cpp): the test command builds it
  # (TOLVAR_BENCH_SDL) and its smoke pass runs it. SFML for its paced comparison
  # (bench/sfml_frame.cpp, TOLVAR_BENCH_PEERS), which the static checks compile too.
  libsdl2-dev libsdl2-ttf-dev libsfml-dev
  # skiff's sound cases: a PulseAudio server of their own with a null sink, recorded with parec.
  pulseaudio pulseaudio-utils)
# Tools of the checking scripts (scripts/check-*.sh), on top of what they build and run with.
static_pkgs=(clang-14 clang-tidy-14 clang-format-14 cppcheck
  # The Windows target's compile database (scripts/check-static.sh) and the C++ headers clang
  # checks its sources with: MinGW-w64's, as the Windows build has them.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
fuzz_pkgs=(clang-14 libclang-rt-14-dev)
valgrind_pkgs=(valgrind libc6-dbg)
# The Windows build, cross-compiled with MinGW-w64 (the -posix compilers) and run under Wine;
# googletest's sources for its unit tests; zip and unzip for the release archives, and
# desktop-file-validate for the Linux one's desktop entry.
windows_pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools wine wine64 zip unzip googletest desktop-file-utils)
# The browser build (cmake --preset web) with Debian's Emscripten, and its tests in Debian's
# headless Chromium, driven from Node.js (tests/web/, whose npm packages come from the lock file).
web_pkgs=(emscripten chromium nodejs python3 zip unzip)
# The benchmark's plots and the OpenGL driver's version in its report (glxinfo), bench/run.sh;
# its SDL2 and SFML programs' packages are the tests'. raylib is built from its source archive
# (bench/CMakeLists.txt). The music comparison's sound server with its null sink, and parec
# that reads the sink back (bench/sound.py).
bench_pkgs=(gnuplot-nox python3-matplotlib mesa-utils pulseaudio pulseaudio-utils)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  static) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${static_pkgs[@]}") ;;
  fuzz) wanted=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  valgrind) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${valgrind_pkgs[@]}") ;;
  windows) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}" "${windows_pkgs[@]}") ;;
  web)
    wanted=("${web_pkgs[@]}")
    # Debian's nodejs ships npm apart; NodeSource's (this machine's) holds it and conflicts with it.
    command -v npm >/dev/null || wanted+=(npm) ;;
  *) echo "usage: $0 build|test|bench|static|fuzz|valgrind|windows|web" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
