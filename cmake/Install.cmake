# `cmake --install <build> --prefix P` lays out the package a game's project finds with
# find_package(tolvar 0.3 CONFIG REQUIRED):
#   P/bin/tolvar                            the shell's own program (not in a web package)
#   P/lib/libtolvar.a                       tolvar::tolvar
#   P/include/tolvar/{app,game,window}/     its public headers, included as <tolvar/game/Game.h>
#   P/lib/cmake/tolvar/                     package config, version file, exported target,
#                                           a game's functions (TolvarGame.cmake, game/),
#                                           the MinGW-w64 toolchain file
#   P/share/tolvar/                         config.ini, assets/fonts/ and assets/icon/ (each
#                                           with its licence), licenses/ (those of the
#                                           libraries a game's program holds)
#   P/lib/tolvar/allegro/                   the bundled Allegro, when tolvar builds its own:
#                                           include/, lib/ (static), lib/pkgconfig/, LICENSE.txt
#                                           and the bundled codecs' licences
# Every path inside is relative to P, so the prefix can be moved.
include(CMakePackageConfigHelpers)

set(TOLVAR_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tolvar")
set(TOLVAR_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/tolvar")
# Where an Allegro installed with tolvar keeps its pkg-config files, relative to the prefix;
# empty while tolvar links the system's (cmake/Allegro.cmake).
if(NOT DEFINED TOLVAR_ALLEGRO_PC_INSTALL_DIR)
  set(TOLVAR_ALLEGRO_PC_INSTALL_DIR "")
endif()

# The bundled Allegro goes into a folder of its own under the prefix, laid out as its own
# prefix (include/, lib/, lib/pkgconfig/), where neither a compiler nor pkg-config meets it
# unless told to: an Allegro installed system-wide in the same prefix stays untouched. Its
# pkg-config files are rewritten to find the rest relative to themselves, so the prefix still
# moves as a whole.
if(TOLVAR_ALLEGRO_BUNDLED_PREFIX)
  install(DIRECTORY "${TOLVAR_ALLEGRO_BUNDLED_PREFIX}/include/"
    DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}/include")
  file(GLOB _tolvar_allegro_libs "${TOLVAR_ALLEGRO_BUNDLED_PREFIX}/lib/*.a")
  install(FILES ${_tolvar_allegro_libs} DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}/lib")
  file(GLOB _tolvar_allegro_pcs "${TOLVAR_ALLEGRO_BUNDLED_PREFIX}/lib/pkgconfig/*.pc")
  file(RELATIVE_PATH _tolvar_pc_to_prefix "/${TOLVAR_ALLEGRO_PC_INSTALL_DIR}"
    "/${TOLVAR_ALLEGRO_INSTALL_DIR}")
  foreach(_tolvar_pc IN LISTS _tolvar_allegro_pcs)
    file(READ "${_tolvar_pc}" _tolvar_text)
    string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/${_tolvar_pc_to_prefix}"
      _tolvar_text "${_tolvar_text}")
    get_filename_component(_tolvar_name "${_tolvar_pc}" NAME)
    file(WRITE "${PROJECT_BINARY_DIR}/allegro-pkgconfig/${_tolvar_name}" "${_tolvar_text}")
    install(FILES "${PROJECT_BINARY_DIR}/allegro-pkgconfig/${_tolvar_name}"
      DESTINATION ${TOLVAR_ALLEGRO_PC_INSTALL_DIR})
  endforeach()
  install(FILES "${PROJECT_SOURCE_DIR}/third_party/allegro/LICENSE.txt"
    DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}")
  # minimp3 is compiled into the acodec add-on of every bundled build.
  install(FILES "${PROJECT_SOURCE_DIR}/third_party/minimp3/LICENSE"
    DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}/minimp3")
  if(WIN32)
    # The bundled FreeType, Ogg and Vorbis are in that prefix too, linked into every program
    # built on it.
    install(FILES "${PROJECT_SOURCE_DIR}/third_party/freetype/LICENSE.TXT"
      "${PROJECT_SOURCE_DIR}/third_party/freetype/docs/FTL.TXT"
      DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}/freetype")
    foreach(_tolvar_codec IN ITEMS libogg libvorbis)
      install(FILES "${PROJECT_SOURCE_DIR}/third_party/${_tolvar_codec}/COPYING"
        DESTINATION "${TOLVAR_ALLEGRO_INSTALL_DIR}/${_tolvar_codec}")
    endforeach()
  endif()
endif()

# The delay-import libraries a Windows program on the package links first
# (cmake/DelayImports.cmake), where tolvar_core's installed link directory names them.
if(TOLVAR_DELAY_IMPORTS_DIR)
  foreach(_tolvar_dll IN LISTS TOLVAR_DELAYED_DLLS)
    install(FILES "${TOLVAR_DELAY_IMPORTS_DIR}/lib${_tolvar_dll}.a"
      DESTINATION "${CMAKE_INSTALL_LIBDIR}/tolvar/delay-imports")
  endforeach()
endif()

# Debug information names sources relative to the source root, not by this machine's paths
# (the build folder maps last, so it wins when it lies inside the sources). GCC and Clang.
if(NOT MSVC)
  foreach(_tolvar_target IN ITEMS tolvar_core tolvar_scene tolvar)
    target_compile_options(${_tolvar_target} PRIVATE
      "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
  endforeach()
endif()

install(TARGETS tolvar_core tolvar_scene EXPORT tolvarTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(EMSCRIPTEN)
  # A web package is for a game's build only: the shell's own page is the game's archive.
  set(_tolvar_program "")
else()
  set(_tolvar_program tolvar)
endif()
# No run-time search path: tolvar and its Allegro link statically or come from the system. An
# install one would also make CMake pad the build tree's with empty entries to rewrite in
# place, which the loader reads as the working directory, and would go into the release
# archive's program (made from a build with TOLVAR_INSTALL on) as a folder beside the one the
# player unpacked.
if(_tolvar_program)
  install(TARGETS tolvar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The public headers only; the private ones beside the sources are no part of the interface.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tolvar/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tolvar
  FILES_MATCHING PATTERN "*.h")

install(FILES ${PROJECT_SOURCE_DIR}/config.ini DESTINATION ${TOLVAR_DATA_INSTALL_DIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVuSans.ttf
  ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE-DejaVu.txt
  DESTINATION ${TOLVAR_DATA_INSTALL_DIR}/assets/fonts)
# The icon the installed config.ini names.
install(FILES
  ${PROJECT_SOURCE_DIR}/assets/icon/tolvar.png
  ${PROJECT_SOURCE_DIR}/assets/icon/LICENSE-icon.txt
  DESTINATION ${TOLVAR_DATA_INSTALL_DIR}/assets/icon)

# A game's CMake functions and their templates (cmake/TolvarGame.cmake), and the toolchain
# file a Windows game cross-builds with.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/TolvarGame.cmake ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
  DESTINATION ${TOLVAR_CMAKE_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cmake/game/ DESTINATION ${TOLVAR_CMAKE_INSTALL_DIR}/game
  USE_SOURCE_PERMISSIONS)
# The licence of each library a game's program holds, for its archive: the same entries as the
# source tree's, the files under share/tolvar/licenses/.
set(TOLVAR_PACKAGE_LICENSES_QUOTED "")
foreach(_tolvar_entry IN LISTS TOLVAR_LINKED_LICENSES)
  string(REPLACE "|" ";" _tolvar_parts "${_tolvar_entry}")
  list(GET _tolvar_parts 0 _tolvar_name)
  list(GET _tolvar_parts 1 _tolvar_file)
  list(GET _tolvar_parts 2 _tolvar_line)
  install(FILES "${_tolvar_file}" DESTINATION ${TOLVAR_DATA_INSTALL_DIR}/licenses
    RENAME "${_tolvar_name}")
  string(APPEND TOLVAR_PACKAGE_LICENSES_QUOTED
    "\n  \"${_tolvar_name}|\${PACKAGE_PREFIX_DIR}/${TOLVAR_DATA_INSTALL_DIR}/licenses/${_tolvar_name}|${_tolvar_line}\"")
endforeach()

string(REPLACE ";" " " TOLVAR_ALLEGRO_MODULES_TEXT "${TOLVAR_ALLEGRO_MODULES}")
string(REPLACE ";" " " TOLVAR_X11_MODULES_TEXT "${TOLVAR_X11_MODULES}")
install(EXPORT tolvarTargets NAMESPACE tolvar:: DESTINATION ${TOLVAR_CMAKE_INSTALL_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tolvarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tolvarConfig.cmake
  INSTALL_DESTINATION ${TOLVAR_CMAKE_INSTALL_DIR}
  PATH_VARS TOLVAR_DATA_INSTALL_DIR)
# Before 1.0 a minor version may change the interface: 0.3 accepts 0.3.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tolvarConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tolvarConfig.cmake ${PROJECT_BINARY_DIR}/tolvarConfigVersion.cmake
  DESTINATION ${TOLVAR_CMAKE_INSTALL_DIR})
