# Which Allegro the project links, as one interface target: tolvar_allegro.
#
# Allegro 5.2.8 to 5.2.10 crash inside the library when a monitor is switched off while a
# program runs (the X11 monitor query follows the output's CRTC, gone once the output is off;
# 5.2.11 checks it). Debian 12 ships 5.2.8, so by default a system older than 5.2.11 gets the
# release kept under third_party/allegro, built once as a static library into a cache folder
# that every build directory of the checkout shares (see tolvar_build_bundled_allegro).
#
#   auto     the system's Allegro (pkg-config) if it is 5.2.11 or newer, else the bundled one
#   system   the system's Allegro, whatever its version
#   bundled  the bundled one
#
# On Windows, auto means bundled without asking pkg-config, which a Windows build need not
# have: the bundled Allegro is built there with the bundled FreeType (third_party/freetype)
# for its TTF add-on, both static, so the program imports system DLLs only.

set(TOLVAR_ALLEGRO auto CACHE STRING "Allegro to build against: auto, system or bundled")
set_property(CACHE TOLVAR_ALLEGRO PROPERTY STRINGS auto system bundled)
if(NOT TOLVAR_ALLEGRO MATCHES "^(auto|system|bundled)$")
  message(FATAL_ERROR "TOLVAR_ALLEGRO is '${TOLVAR_ALLEGRO}'; use auto, system or bundled")
endif()
set(TOLVAR_ALLEGRO_CACHE_DIR "${PROJECT_SOURCE_DIR}/build-allegro" CACHE PATH
  "Where the bundled Allegro is built, once per source and compiler")

set(_tolvar_allegro_fixed 5.2.11)
set(_tolvar_allegro_modules
  allegro-5 allegro_primitives-5 allegro_image-5 allegro_font-5 allegro_ttf-5 allegro_memfile-5
  allegro_audio-5 allegro_acodec-5)

# The release as the library itself reports it: ALLEGRO_VERSION_STR gives x.y.z and
# ALLEGRO_RELEASE_NUMBER is one more than the fourth number (x.y.z.3 is release 4; 0 is git).
function(tolvar_allegro_header_version include_dir out)
  file(STRINGS "${include_dir}/allegro5/base.h" _lines
    REGEX "^#define ALLEGRO_(VERSION_STR|RELEASE_NUMBER) ")
  set(_str "")
  set(_release "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "VERSION_STR +\"([^\"]+)\"")
      set(_str "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "RELEASE_NUMBER +([0-9]+)")
      set(_release "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(_release STREQUAL "" OR _release EQUAL 0)
    set(${out} "${_str}" PARENT_SCOPE)
  else()
    math(EXPR _fourth "${_release} - 1")
    set(${out} "${_str}.${_fourth}" PARENT_SCOPE)
  endif()
endfunction()

# One step of the bundled build, its output kept in <root>/<name>.log; a failure shows the
# log's end and stops the configuration.
function(_tolvar_allegro_step name root)
  execute_process(COMMAND ${ARGN}
    OUTPUT_FILE "${root}/${name}.log" ERROR_FILE "${root}/${name}.log" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    file(STRINGS "${root}/${name}.log" _log)
    list(LENGTH _log _n)
    if(_n GREATER 40)
      math(EXPR _from "${_n} - 40")
      list(SUBLIST _log ${_from} 40 _log)
    endif()
    list(JOIN _log "\n" _log)
    message(FATAL_ERROR "${_log}\nThe bundled Allegro failed to ${name} (${_rc}); "
      "log: ${root}/${name}.log. Its build dependencies: scripts/deps.sh build")
  endif()
endfunction()

# One line per file of a bundled source tree but its ORIGIN.md and the files matching the
# optional regular expression: sha256 and path.
function(_tolvar_source_manifest src out)
  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${src}" "${src}/*")
  list(REMOVE_ITEM _files ORIGIN.md)
  if(ARGC GREATER 2)
    list(FILTER _files EXCLUDE REGEX "${ARGV2}")
  endif()
  list(SORT _files)
  set(_manifest "")
  foreach(_f IN LISTS _files)
    file(SHA256 "${src}/${_f}" _h)
    string(APPEND _manifest "${_h}  ${_f}\n")
  endforeach()
  set(${out} "${_manifest}" PARENT_SCOPE)
endfunction()

# The cache slot of a bundled build, for the calling function (a macro: its return and its
# lock are the caller's). Ends the manifest with each compiler's first --version line, so a
# new compiler builds anew; sets _root, _prefix, _jobs, _clean_env and the out variable to the
# install prefix. Returns from the caller when the slot is complete already; otherwise holds
# the slot's lock until the caller returns and leaves the slot empty for the build.
macro(_tolvar_cache_slot what manifest out_prefix)
  foreach(_cc IN ITEMS ${ARGN})
    execute_process(COMMAND "${_cc}" --version OUTPUT_VARIABLE _v ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" _v "${_v}")
    string(APPEND ${manifest} "compiler: ${_cc}: ${_v}\n")
  endforeach()
  string(SHA256 _key "${${manifest}}")
  string(SUBSTRING "${_key}" 0 16 _key)
  set(_root "${TOLVAR_ALLEGRO_CACHE_DIR}/${_key}")
  set(_prefix "${_root}/prefix")
  set(${out_prefix} "${_prefix}" PARENT_SCOPE)
  # A deleted cache makes the next build configure again, which rebuilds it.
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_root}/manifest.txt")
  if(EXISTS "${_root}/manifest.txt")
    return()
  endif()
  # Two build directories configured at once: the second waits and then finds the result.
  file(MAKE_DIRECTORY "${TOLVAR_ALLEGRO_CACHE_DIR}")
  file(LOCK "${_root}.lock" GUARD FUNCTION TIMEOUT 3600)
  if(EXISTS "${_root}/manifest.txt")
    return()
  endif()
  message(STATUS "Allegro: building ${what} in ${_root}, once for this source and compiler")
  file(REMOVE_RECURSE "${_root}")
  file(MAKE_DIRECTORY "${_root}")
  include(ProcessorCount)
  ProcessorCount(_jobs)
  if(_jobs EQUAL 0)
    set(_jobs 2)
  endif()
  # The build directory's compilers and flags (CC=clang-14, sanitizer flags) stay out.
  set(_clean_env ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS
    --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)
endmacro()

# Of the names given, those that the C header text does not #define.
function(_tolvar_missing_defines text out)
  set(_missing "")
  foreach(_name IN LISTS ARGN)
    if(NOT text MATCHES "(^|\n)#define ${_name}([ \t\n]|$)")
      list(APPEND _missing "${_name}")
    endif()
  endforeach()
  set(${out} "${_missing}" PARENT_SCOPE)
endfunction()

# Configures, builds and installs one bundled CMake project into the calling build function's
# cache slot (its _root, _prefix, _jobs, _clean_env, _generator, _common and _config), the
# logs in <name>-configure.log, -build.log and -install.log (Allegro's: configure.log,
# build.log, install.log). With REQUIRE, the configuration headers Allegro generated must
# define each name given: Allegro leaves out a driver or codec whose library it does not find
# with only a warning in its log, which would leave the game silent at run time.
#   _tolvar_bundled_cmake(<name> <source> [<option>...] [REQUIRE <define>...])
function(_tolvar_bundled_cmake name src)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "REQUIRE")
  set(_log "${name}-")
  if(name STREQUAL "allegro")
    set(_log "")
  endif()
  set(_build "${_root}/build-${name}")
  _tolvar_allegro_step(${_log}configure "${_root}" ${_clean_env} ${CMAKE_COMMAND}
    -S "${src}" -B "${_build}" ${_generator} ${_arg_UNPARSED_ARGUMENTS} ${_common}
    "-DCMAKE_INSTALL_PREFIX=${_prefix}")
  if(_arg_REQUIRE)
    file(GLOB _headers "${_build}/include/allegro5/internal/aintern_*_cfg.h"
      "${_build}/include/allegro5/platform/alplatf.h")
    set(_text "")
    foreach(_h IN LISTS _headers)
      file(READ "${_h}" _t)
      string(APPEND _text "${_t}\n")
    endforeach()
    _tolvar_missing_defines("${_text}" _missing ${_arg_REQUIRE})
    if(_missing)
      list(JOIN _missing ", " _missing)
      file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${src}")
      message(FATAL_ERROR "The bundled ${_rel} was configured without ${_missing}: a library "
        "of a wanted driver or codec was not found (log: ${_root}/${_log}configure.log). Its "
        "build dependencies: scripts/deps.sh build")
    endif()
  endif()
  _tolvar_allegro_step(${_log}build "${_root}" ${_clean_env} ${CMAKE_COMMAND}
    --build "${_build}" --config ${_config} --parallel ${_jobs})
  _tolvar_allegro_step(${_log}install "${_root}" ${_clean_env} ${CMAKE_COMMAND}
    --install "${_build}" --config ${_config})
  # The objects are not needed once installed; the logs stay for reference.
  file(REMOVE_RECURSE "${_build}")
endfunction()

# Sound in every bundled build: WAV (Allegro's own reader), Ogg Vorbis (libvorbis) and MP3
# (minimp3, header-only, from third_party/minimp3); the other codecs off, as no game of the
# shell ships them. OpenAL and OpenSL off: each platform has its own driver, set below.
# Allegro has no WANT_ACODEC: its acodec add-on is built whenever the audio one is.
set(_tolvar_allegro_audio_options
  -DWANT_AUDIO=ON -DWANT_VORBIS=ON -DWANT_TREMOR=OFF -DWANT_MP3=ON -DWANT_FLAC=OFF
  -DWANT_OPUS=OFF -DWANT_DUMB=OFF -DWANT_OPENMPT=OFF -DWANT_ACODEC_DYNAMIC_LOAD=OFF
  -DWANT_OPENAL=OFF -DWANT_OPENSL=OFF)
# What the configuration headers must define for them (_tolvar_bundled_cmake's REQUIRE).
set(_tolvar_allegro_codec_defines ALLEGRO_CFG_ACODEC_VORBIS ALLEGRO_CFG_ACODEC_MP3)
# The add-ons every platform leaves out.
set(_tolvar_allegro_common_options
  -DWANT_DOCS=OFF -DWANT_EXAMPLES=OFF -DWANT_TESTS=OFF -DWANT_DEMO=OFF
  -DWANT_VIDEO=OFF -DWANT_PHYSFS=OFF -DWANT_NATIVE_DIALOG=OFF)

# The options of one bundled library for a platform, in the calling function's _opt_<step>,
# and what the later steps are given to find it, in _use_<step> (install paths, not hashed).
macro(_tolvar_bundled_step_options step)
  set(_l "${_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}")
  set(_a "${CMAKE_STATIC_LIBRARY_SUFFIX}")
  set(_i "${_prefix}/include")
  if("${step}" STREQUAL "sdl2")
    # Threads off: the page runs without SharedArrayBuffer, which needs cross-origin isolation
    # headers that a game page's host may not send.
    set(_opt_sdl2 -DCMAKE_BUILD_TYPE=${_config} -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
      -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF)
    set(_use_sdl2 "-DSDL2_INCLUDE_DIR=${_i}/SDL2" "-DSDL2_LIBRARY=${_l}SDL2${_a}")
  elseif("${step}" STREQUAL "freetype")
    # FreeType without the compressed-font, PNG-glyph and shaping libraries it can use: none
    # of them exists for the target, and a TrueType file needs none.
    set(_opt_freetype -DCMAKE_BUILD_TYPE=${_config} -DBUILD_SHARED_LIBS=OFF
      -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE
      -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE)
    set(_use_freetype "-DFREETYPE_INCLUDE_DIR_ft2build=${_i}/freetype2"
      "-DFREETYPE_INCLUDE_DIR_freetype2=${_i}/freetype2" "-DFREETYPE_LIBRARY=${_l}freetype${_a}")
  elseif("${step}" STREQUAL "ogg" OR "${step}" STREQUAL "vorbis")
    set(_opt_${step} -DCMAKE_BUILD_TYPE=${_config} -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
      -DINSTALL_DOCS=OFF)
    if("${step}" STREQUAL "ogg")
      set(_use_ogg "-DOGG_INCLUDE_DIR=${_i}" "-DOGG_LIBRARY=${_l}ogg${_a}")
    else()
      set(_use_vorbis "-DVORBIS_INCLUDE_DIR=${_i}" "-DVORBIS_LIBRARY=${_l}vorbis${_a}"
        "-DVORBISFILE_LIBRARY=${_l}vorbisfile${_a}")
    endif()
  elseif("${step}" STREQUAL "zlib")
    # zlib and libpng static only, without their programs, tests and manual pages.
    set(_opt_zlib -DCMAKE_BUILD_TYPE=${_config} -DZLIB_BUILD_EXAMPLES=OFF -DSKIP_INSTALL_FILES=ON)
    set(_use_zlib "-DZLIB_INCLUDE_DIR=${_i}" "-DZLIB_LIBRARY=${_l}z${_a}")
  elseif("${step}" STREQUAL "libpng")
    set(_opt_libpng -DCMAKE_BUILD_TYPE=${_config} -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
      -DPNG_TOOLS=OFF -DPNG_FRAMEWORK=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_FILES=ON)
    set(_use_libpng "-DPNG_PNG_INCLUDE_DIR=${_i}" "-DPNG_LIBRARY=${_l}png16${_a}")
  endif()
endmacro()

# Builds third_party/allegro (core, primitives, image, font, TTF, memfile, audio and acodec
# add-ons; static) for one platform, after the bundled libraries that platform lacks, all into
# one prefix, unless a build of the same sources, options and compilers is already in the cache,
# and returns the prefix. The key is a hash of all three, so the plain, sanitized, fuzzing,
# Debug and analysis build directories share one build: the libraries are C, built the same way
# for all (uninstrumented, as the system's would be), and each of them only links them.
#   linux    Allegro alone, on the system's X11, sound, image and Vorbis libraries, with the
#            system's default compilers, never the build directory's, for the same reason
#   windows  third_party/freetype (the TTF add-on's font engine), libogg and libvorbis first
#   web      third_party/sdl2 (Allegro runs on its SDL backend there; Emscripten's own SDL2 port
#            downloads at build time), freetype, libogg, libvorbis, and zlib and libpng for PNG
#            images (Emscripten's ports of those download too); sound through SDL's audio,
#            which plays on Web Audio
# On Windows and the web the compilers are the build directory's own (its toolchain file's):
# they are the target's, and there is no system default to prefer.
function(tolvar_build_bundled_allegro out_prefix platform)
  set(_tp "${PROJECT_SOURCE_DIR}/third_party")
  set(_src "${_tp}/allegro")
  set(_mp3_src "${_tp}/minimp3")
  set(_hashed_files "")
  set(_step_cflags_sdl2 "")
  set(_step_cflags_freetype "")
  set(_extra_cflags "")
  set(_size_options "")
  if(platform STREQUAL "linux")
    set(_what "the bundled one")
    set(_config RelWithDebInfo)
    set(_steps allegro)
    # The Windows and SDL sources, which an X11 build does not read, stay out of its key.
    set(_exclude "^src/(win|sdl)/")
    # The features of Debian's own Allegro build, without the add-ons the game does not use.
    # The X11 video-mode and screen-saver extensions are off, as in Debian's, so the result
    # does not depend on which of their development packages happen to be installed. Sound
    # through PulseAudio or ALSA, Ogg Vorbis from Debian's libvorbis; OSS off, which a desktop
    # of today does not have.
    set(_opt_allegro
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHARED=OFF ${_tolvar_allegro_common_options}
      -DWANT_MEMFILE=ON -DWANT_COLOR=OFF -DWANT_IMAGE_FREEIMAGE=OFF
      -DWANT_X11_XF86VIDMODE=OFF -DWANT_X11_XSCREENSAVER=OFF
      ${_tolvar_allegro_audio_options} -DWANT_PULSEAUDIO=ON -DWANT_ALSA=ON -DWANT_OSS=OFF)
    set(_require ALLEGRO_CFG_KCM_PULSEAUDIO ALLEGRO_CFG_KCM_ALSA)
    find_program(TOLVAR_ALLEGRO_C_COMPILER NAMES cc gcc clang REQUIRED
      DOC "C compiler of the bundled Allegro")
    find_program(TOLVAR_ALLEGRO_CXX_COMPILER NAMES c++ g++ clang++ REQUIRED
      DOC "C++ compiler the bundled Allegro's configuration asks for (it compiles no C++ on X11)")
    set(_cc "${TOLVAR_ALLEGRO_C_COMPILER}")
    set(_cxx "${TOLVAR_ALLEGRO_CXX_COMPILER}")
    set(_toolchain "")
  elseif(platform STREQUAL "windows")
    set(_what "the bundled one, FreeType, Ogg and Vorbis for Windows")
    set(_config RelWithDebInfo)
    set(_steps freetype ogg vorbis allegro)
    set(_exclude "^src/sdl/")
    # Static with a static C/C++ runtime; both display drivers (Direct3D is the library's
    # default); images through the system's GDI+ instead of the format libraries; sound
    # through DirectSound.
    set(_opt_allegro
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHARED=OFF -DWANT_STATIC_RUNTIME=ON
      -DWANT_D3D=ON -DWANT_OPENGL=ON -DWANT_NATIVE_IMAGE_LOADER=ON
      -DWANT_IMAGE_PNG=OFF -DWANT_IMAGE_JPG=OFF -DWANT_IMAGE_WEBP=OFF -DWANT_IMAGE_FREEIMAGE=OFF
      ${_tolvar_allegro_common_options}
      -DWANT_MEMFILE=ON -DWANT_COLOR=OFF ${_tolvar_allegro_audio_options} -DWANT_DSOUND=ON)
    set(_require ALLEGRO_CFG_KCM_DSOUND)
    set(_cc "${CMAKE_C_COMPILER}")
    set(_cxx "${CMAKE_CXX_COMPILER}")
    set(_toolchain "${CMAKE_TOOLCHAIN_FILE}")
  elseif(platform STREQUAL "web")
    set(_what "the bundled one, SDL2, FreeType, Ogg, Vorbis, zlib and libpng for the web")
    set(_config Release)
    set(_steps sdl2 freetype ogg vorbis zlib libpng allegro)
    set(_exclude "^src/(win|x|linux|unix)/")
    # Every library optimized for size, and as LLVM bitcode, optimized again with the program
    # when it links (link-time optimization): the page downloads all of it.
    set(_size_options "-DCMAKE_C_FLAGS_RELEASE=-Oz -flto -DNDEBUG"
      "-DCMAKE_CXX_FLAGS_RELEASE=-Oz -flto -DNDEBUG")
    # SDL 2.30 and newer mark their JavaScript's dependencies with EM_JS_DEPS, which Emscripten
    # before 3.1.32 (Debian 12 has 3.1.6) does not define.
    set(_em_js_deps "${PROJECT_SOURCE_DIR}/cmake/web/em_js_deps.h")
    set(_step_cflags_sdl2 "-include ${_em_js_deps}")
    # FreeType's drivers cut to what reads a TrueType font (freetype-ftmodule.h).
    set(_ft_modules "${PROJECT_SOURCE_DIR}/cmake/web/freetype-modules.h")
    set(_step_cflags_freetype "-include ${_ft_modules} -I${PROJECT_SOURCE_DIR}/cmake/web")
    list(APPEND _hashed_files "${_em_js_deps}" "${_ft_modules}"
      "${PROJECT_SOURCE_DIR}/cmake/web/freetype-ftmodule.h")
    set(_opt_allegro
      -DCMAKE_BUILD_TYPE=Release -DSHARED=OFF -DALLEGRO_SDL=ON
      -DWANT_IMAGE_PNG=ON -DWANT_IMAGE_JPG=OFF -DWANT_IMAGE_WEBP=OFF -DWANT_IMAGE_FREEIMAGE=OFF
      ${_tolvar_allegro_common_options}
      -DWANT_MEMFILE=ON -DWANT_COLOR=OFF ${_tolvar_allegro_audio_options})
    set(_require ALLEGRO_SDL ALLEGRO_CFG_IIO_SUPPORT_PNG)
    set(_cc "${CMAKE_C_COMPILER}")
    set(_cxx "${CMAKE_CXX_COMPILER}")
    set(_toolchain "${CMAKE_TOOLCHAIN_FILE}")
  else()
    message(FATAL_ERROR "tolvar_build_bundled_allegro: no platform '${platform}'")
  endif()
  # The install prefix is the slot's, known only once the key is: the options come first with
  # a placeholder, which only the unhashed paths use.
  set(_prefix "@prefix@")
  foreach(_step IN LISTS _steps)
    if(NOT _step STREQUAL "allegro")
      _tolvar_bundled_step_options(${_step})
    endif()
    list(APPEND _opt_${_step} ${_size_options})
  endforeach()
  # libogg picks its integer types with check_type_size, which reads the size from the test
  # program it links, there a .js whose numbers are in the .wasm beside it: it finds none and
  # stops. The sizes are WebAssembly's, given as the answers.
  if(platform STREQUAL "web")
    foreach(_type_size IN ITEMS INT16_SIZE=2 UINT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 INT64_SIZE=8)
      string(REPLACE "=" ";" _pair "${_type_size}")
      list(GET _pair 0 _var)
      list(APPEND _opt_ogg "-DHAVE_${_var}=TRUE" "-D${_type_size}")
    endforeach()
  endif()

  _tolvar_source_manifest("${_src}" _manifest "${_exclude}")
  foreach(_step IN LISTS _steps ITEMS minimp3)
    if(_step STREQUAL "allegro")
      continue()
    endif()
    set(_dir "${_step}")
    if(_step STREQUAL "ogg" OR _step STREQUAL "vorbis")
      set(_dir "lib${_step}")
    endif()
    set(_dir_${_step} "${_dir}")
    _tolvar_source_manifest("${_tp}/${_dir}" _m)
    string(APPEND _manifest "${_dir}:\n${_m}")
  endforeach()
  foreach(_f IN LISTS _hashed_files)
    file(SHA256 "${_f}" _h)
    get_filename_component(_n "${_f}" NAME)
    string(APPEND _manifest "${_n}: ${_h}\n")
  endforeach()
  # Each distinct set of options once (libogg's and libvorbis's are one on Windows).
  set(_seen "")
  foreach(_step IN LISTS _steps)
    string(SHA256 _h "${_opt_${_step}}")
    if(NOT _h IN_LIST _seen)
      list(APPEND _seen "${_h}")
      string(APPEND _manifest "options: ${_opt_${_step}}\n")
    endif()
  endforeach()
  set(_common "-DCMAKE_C_COMPILER=${_cc}" "-DCMAKE_CXX_COMPILER=${_cxx}")
  if(_toolchain)
    file(SHA256 "${_toolchain}" _h)
    string(APPEND _manifest "toolchain: ${_h}\n")
    list(APPEND _common "-DCMAKE_TOOLCHAIN_FILE=${_toolchain}")
  endif()
  set(_generator -G "${CMAKE_GENERATOR}")
  if(CMAKE_GENERATOR_PLATFORM)
    list(APPEND _generator -A "${CMAKE_GENERATOR_PLATFORM}")
  endif()
  _tolvar_cache_slot("${_what}" _manifest ${out_prefix} "${_cc}" "${_cxx}")
  # Installed with tolvar's package, the libraries' debug information names no folder of
  # this machine (GCC and Clang only).
  set(_map "")
  if(NOT MSVC)
    set(_map "-ffile-prefix-map=${_tp}/= -ffile-prefix-map=${_root}=allegro")
  endif()
  set(_uses "")
  foreach(_step IN LISTS _steps)
    string(REPLACE "@prefix@" "${_prefix}" _args "${_opt_${_step}};${_uses}")
    string(STRIP "${_map} ${_step_cflags_${_step}}" _flags)
    if(_flags)
      list(APPEND _args "-DCMAKE_C_FLAGS=${_flags}" "-DCMAKE_CXX_FLAGS=${_flags}")
    endif()
    if(_step STREQUAL "allegro")
      _tolvar_bundled_cmake(allegro "${_src}" ${_args} "-DMINIMP3_INCLUDE_DIRS=${_mp3_src}"
        REQUIRE ${_tolvar_allegro_codec_defines} ${_require})
    else()
      if(_step STREQUAL "libpng")
        # libpng's configuration header the prebuilt one (its generation needs awk and runs
        # the compiler's preprocessor on scripts this tree does not keep).
        list(APPEND _args "-DPNG_LIBCONF_HEADER=${_tp}/libpng/scripts/pnglibconf.h.prebuilt")
      endif()
      set(_all_jobs ${_jobs})
      if(_step STREQUAL "zlib")
        # Where no shared library is built (Emscripten), zlib's shared and static targets both
        # write libz.a: one at a time, or one removes the other's archive mid-write.
        set(_jobs 1)
      endif()
      _tolvar_bundled_cmake(${_step} "${_tp}/${_dir_${_step}}" ${_args})
      set(_jobs ${_all_jobs})
      string(REPLACE "@prefix@" "${_prefix}" _u "${_use_${_step}}")
      list(APPEND _uses ${_u})
    endif()
  endforeach()
  # Written last: its presence means the prefix is complete.
  file(WRITE "${_root}/manifest.txt" "${_manifest}")
endfunction()

set(_tolvar_allegro_use "${TOLVAR_ALLEGRO}")
set(_tolvar_allegro_why "")
if(WIN32 AND TOLVAR_ALLEGRO STREQUAL "auto")
  set(_tolvar_allegro_use bundled)
  set(_tolvar_allegro_why "auto: on Windows, with the bundled FreeType")
elseif(EMSCRIPTEN)
  if(TOLVAR_ALLEGRO STREQUAL "system")
    message(FATAL_ERROR "TOLVAR_ALLEGRO=system: a WebAssembly build has no system Allegro")
  endif()
  set(_tolvar_allegro_use bundled)
  set(_tolvar_allegro_why "for the web, on SDL2 with the bundled FreeType")
elseif(NOT TOLVAR_ALLEGRO STREQUAL "bundled")
  if(NOT PKG_CONFIG_FOUND)
    find_package(PkgConfig REQUIRED)
  endif()
  if(TOLVAR_ALLEGRO STREQUAL "system")
    set(_required REQUIRED)
  else()
    set(_required QUIET)
  endif()
  pkg_check_modules(TOLVAR_SYSTEM_ALLEGRO ${_required} IMPORTED_TARGET ${_tolvar_allegro_modules})
  set(_system_version "${TOLVAR_SYSTEM_ALLEGRO_allegro-5_VERSION}")
  if(TOLVAR_ALLEGRO STREQUAL "auto")
    if(NOT TOLVAR_SYSTEM_ALLEGRO_FOUND)
      set(_tolvar_allegro_use bundled)
      set(_tolvar_allegro_why "auto: no system Allegro with all its add-ons")
    elseif(_system_version VERSION_LESS _tolvar_allegro_fixed)
      set(_tolvar_allegro_use bundled)
      set(_tolvar_allegro_why
        "auto: the system's is ${_system_version}, older than ${_tolvar_allegro_fixed}")
    else()
      set(_tolvar_allegro_use system)
      set(_tolvar_allegro_why "auto: ${_tolvar_allegro_fixed} or newer")
    endif()
  endif()
endif()

add_library(tolvar_allegro INTERFACE)
if(_tolvar_allegro_use STREQUAL "system")
  target_link_libraries(tolvar_allegro INTERFACE PkgConfig::TOLVAR_SYSTEM_ALLEGRO)
  # The installed package finds the same modules again (cmake/tolvarConfig.cmake.in).
  set(TOLVAR_ALLEGRO_MODULES ${_tolvar_allegro_modules})
  set(TOLVAR_ALLEGRO_PC_INSTALL_DIR "")
  tolvar_allegro_header_version("${TOLVAR_SYSTEM_ALLEGRO_allegro-5_INCLUDEDIR}" _version)
  if(_system_version VERSION_LESS _tolvar_allegro_fixed)
    set(_tolvar_allegro_why
      "switching off the monitor the window opened on crashes inside this version")
  endif()
else()
  if(EMSCRIPTEN)
    enable_language(C)
    tolvar_build_bundled_allegro(_prefix web)
  elseif(WIN32)
    # Both libraries are C; the C compiler is the target's, as the game's is.
    enable_language(C)
    tolvar_build_bundled_allegro(_prefix windows)
  else()
    tolvar_build_bundled_allegro(_prefix linux)
  endif()
  # A build directory keeps the package folder it found last (Allegro_DIR); after the sources or
  # options change, the cache slot is another, and the old one may be gone or lack add-ons.
  unset(Allegro_DIR CACHE)
  find_package(Allegro ${_tolvar_allegro_fixed} CONFIG REQUIRED PATHS "${_prefix}" NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
  # The exported core target also names the source folder it was built from; only the
  # installed headers are meant.
  set_property(TARGET Allegro::allegro PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include")
  target_link_libraries(tolvar_allegro INTERFACE Allegro::allegro_primitives
    Allegro::allegro_image Allegro::allegro_font Allegro::allegro_ttf Allegro::allegro_memfile
    Allegro::allegro_acodec Allegro::allegro_audio Allegro::allegro)
  if(WIN32)
    # Without it Allegro's headers declare its functions as imported from its DLLs.
    target_compile_definitions(tolvar_allegro INTERFACE ALLEGRO_STATICLINK)
    if(MINGW)
      # The C++ runtime and winpthreads linked in too: the program imports system DLLs only.
      target_link_options(tolvar_allegro INTERFACE -static)
    endif()
  endif()
  tolvar_allegro_header_version("${_prefix}/include" _version)
  # Installed along with tolvar (cmake/Install.cmake) into a folder of tolvar's own, where it
  # cannot meet another Allegro of the prefix, found there through its static pkg-config
  # modules.
  set(TOLVAR_ALLEGRO_BUNDLED_PREFIX "${_prefix}")
  string(REPLACE "-5" "-static-5" TOLVAR_ALLEGRO_MODULES "${_tolvar_allegro_modules}")
  set(TOLVAR_ALLEGRO_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/tolvar/allegro")
  set(TOLVAR_ALLEGRO_PC_INSTALL_DIR "${TOLVAR_ALLEGRO_INSTALL_DIR}/lib/pkgconfig")
  # The licence of each library a program then holds, for a game's archives
  # (cmake/TolvarGame.cmake): "<name in licenses/>|<file>|<line of licenses/README.txt>".
  set(_tp "${PROJECT_SOURCE_DIR}/third_party")
  list(APPEND TOLVAR_LINKED_LICENSES "Allegro-LICENSE.txt|${_tp}/allegro/LICENSE.txt|The Allegro \
game library 5.2.11.3 (https://liballeg.org), under the zlib licence")
  if(WIN32 OR EMSCRIPTEN)
    list(APPEND TOLVAR_LINKED_LICENSES "FreeType-FTL.txt|${_tp}/freetype/docs/FTL.TXT|The \
FreeType font engine 2.14.3, under the FreeType Licence. Portions of this software are \
copyright © 2026 The FreeType Project (https://freetype.org).  All rights reserved.")
  endif()
  # MP3 decodes through minimp3 everywhere, compiled into the acodec add-on.
  list(APPEND TOLVAR_LINKED_LICENSES "minimp3-LICENSE.txt|${_tp}/minimp3/LICENSE|The minimp3 \
MP3 decoder (https://github.com/lieff/minimp3), under CC0 1.0")
  if(WIN32 OR EMSCRIPTEN)
    # Ogg Vorbis is the system's on Linux, bundled and static here.
    list(APPEND TOLVAR_LINKED_LICENSES "libogg-COPYING.txt|${_tp}/libogg/COPYING|The Ogg \
container library libogg 1.3.6 (https://xiph.org), under the BSD licence")
    list(APPEND TOLVAR_LINKED_LICENSES "libvorbis-COPYING.txt|${_tp}/libvorbis/COPYING|The \
Vorbis audio codec libvorbis 1.3.7 (https://xiph.org), under the BSD licence")
  endif()
  if(EMSCRIPTEN)
    list(APPEND TOLVAR_LINKED_LICENSES "SDL2-LICENSE.txt|${_tp}/sdl2/LICENSE.txt|SDL 2.32.10 \
(https://libsdl.org), under the zlib licence")
    # zlib's and libpng's, linked for PNG in the browser too: cmake/Png.cmake names them.
  endif()
endif()
if(NOT _tolvar_allegro_why STREQUAL "")
  set(_tolvar_allegro_why " (${_tolvar_allegro_why})")
endif()
message(STATUS "Allegro: ${_tolvar_allegro_use} ${_version}${_tolvar_allegro_why}")
set(TOLVAR_ALLEGRO_VERSION "${_version}")
