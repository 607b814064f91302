# The PNG reader the window's icon is decoded with (game/Icon.cpp), for tolvar_core:
#
#   Linux    Debian's libpng16 (pkg-config libpng, in TOLVAR_X11_MODULES), the very library
#            the system's and the bundled Allegro link for their image add-on: a second copy
#            linked statically beside it would interpose its symbols on Allegro's.
#   Windows  Allegro reads images with GDI+ there and holds no libpng: third_party/zlib and
#            third_party/libpng compiled into tolvar_core itself (an object library), so the
#            static library a game links needs nothing more.
#   web      the bundled Allegro's image add-on links third_party/libpng and zlib, built into
#            its cache prefix (cmake/Allegro.cmake): the same ones, their headers there too.
#
# Sets TOLVAR_PNG_LICENSES, the entries of TOLVAR_LINKED_LICENSES for the bundled zlib and
# libpng, which a program holds on Windows and in the browser.

set(TOLVAR_PNG_LICENSES "")
if(WIN32 OR EMSCRIPTEN)
  set(_tp "${PROJECT_SOURCE_DIR}/third_party")
  list(APPEND TOLVAR_PNG_LICENSES "zlib-LICENSE.txt|${_tp}/zlib/LICENSE|The zlib \
compression library 1.3.1 (https://zlib.net), under the zlib licence")
  list(APPEND TOLVAR_PNG_LICENSES "libpng-LICENSE.txt|${_tp}/libpng/LICENSE|The PNG \
reference library libpng 1.6.58 (http://www.libpng.org), under the PNG Reference Library \
License version 2")
endif()
if(WIN32)
  enable_language(C)
  set(_tp "${PROJECT_SOURCE_DIR}/third_party")
  set(_gen "${CMAKE_CURRENT_BINARY_DIR}/tolvar_png")
  # The configuration headers their own CMake builds would write: libpng's prebuilt one
  # (every feature the reader uses), zlib's without a prefix on its names.
  configure_file("${_tp}/libpng/scripts/pnglibconf.h.prebuilt" "${_gen}/pnglibconf.h" COPYONLY)
  set(Z_PREFIX OFF)
  set(Z_HAVE_UNISTD_H OFF)
  configure_file("${_tp}/zlib/zconf.h.cmakein" "${_gen}/zconf.h" @ONLY)
  # Every source of both, as their own builds compile them (libpng's simplified API refers to
  # its write half, which refers to zlib's compressor).
  file(GLOB _png_sources "${_tp}/libpng/png*.c")
  file(GLOB _zlib_sources "${_tp}/zlib/*.c")
  add_library(tolvar_png_objects OBJECT ${_zlib_sources} ${_png_sources})
  target_include_directories(tolvar_png_objects PUBLIC "${_gen}" "${_tp}/libpng" "${_tp}/zlib")
  # No hardware-specific filters: their sources are not bundled.
  target_compile_definitions(tolvar_png_objects PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0
    PNG_POWERPC_VSX_OPT=0 PNG_MIPS_MSA_OPT=0 PNG_MIPS_MMI_OPT=0 PNG_LOONGARCH_LSX_OPT=0
    PNG_RISCV_RVV_OPT=0)
  # Their code, unmodified, is not held to the project's warnings.
  target_compile_options(tolvar_png_objects PRIVATE -w)
endif()

# Gives tolvar_core the reader's headers and code.
function(tolvar_link_png target)
  if(WIN32)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tolvar_png_objects>)
    target_include_directories(${target} PRIVATE
      $<BUILD_INTERFACE:$<TARGET_PROPERTY:tolvar_png_objects,INTERFACE_INCLUDE_DIRECTORIES>>)
  endif()
endfunction()
