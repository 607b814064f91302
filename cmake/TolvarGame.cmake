# A game on tolvar in one call: its files carried into every build, its Windows resources, and
# its release archive. Included by tolvar's own CMakeLists.txt and by the installed package's
# tolvarConfig.cmake, so a game's CMake is the same either way:
#
#   tolvar_game(<target> CONFIG <config.ini>
#     [DATA <folder> | <path>@<dest> ...]   the game's files (a folder: its contents)
#     [TOLVAR_FONT]                         tolvar's DejaVu Sans at assets/fonts/DejaVuSans.ttf
#     [ICON <png>] [ICO <ico>]              the program's icon (the .ico made from the PNG
#                                           when not given)
#     [TITLE <text>] [VERSION <x.y.z>]      default: the target's name, the project's version
#     [LICENSES <file>...])                 the game's own, shipped in licenses/
#
# The game opens every file by a path relative to its working directory ("config.ini",
# "assets/...") on every platform: each build puts config.ini and the DATA there, keeping their
# relative paths: beside the executable on the desktop (its build folder; the archive's folder,
# where the player starts it), at the root of the browser's file system (packed once, with
# Emscripten's file_packager, into <target>-files.data beside the page).
#
# The target <target>_release makes the build's archive in TOLVAR_DIST_DIR (default
# <build>/dist): <target>-<version>-linux-<cpu>.tar.gz (with <target>.desktop and
# <target>.png), -windows-<cpu>.zip (one folder of that name) or -web.zip (index.html at its
# root), each with licenses/: the licence of every library the program holds, the game's own,
# and a README.txt naming them. The same files install as the component <target>:
# `cmake --install <build> --component <target> --prefix <folder>`.

# Where the templates are (cmake/game/ here, lib/cmake/tolvar/game/ in the package); a global
# property, since functions run in the caller's scope.
set_property(GLOBAL PROPERTY TOLVAR_GAME_FILES "${CMAKE_CURRENT_LIST_DIR}/game")
# The program's resource script, where there is one: enable_language runs at file scope only.
if(WIN32 AND NOT CMAKE_SCRIPT_MODE_FILE)
  enable_language(RC)
endif()

set(TOLVAR_DIST_DIR "${CMAKE_BINARY_DIR}/dist" CACHE PATH
  "Where the <game>_release targets write the archives")

# Linux programs hardened as Debian builds its packages (dpkg-buildflags with hardening=+all):
# a stack protector, fortified C library calls, position-independent, with the relocations
# read-only once resolved at start (full RELRO). tolvar's own targets and every game's
# (tolvar_game) take them; TOLVAR_HARDENING=OFF builds without. Not with the sanitizers,
# which replace the same checks, and not elsewhere (MinGW-w64's and Emscripten's runtimes
# differ).
option(TOLVAR_HARDENING "Build Linux programs with Debian's hardening flags" ON)
function(tolvar_harden target)
  if(NOT TOLVAR_HARDENING OR WIN32 OR EMSCRIPTEN OR TOLVAR_SANITIZE OR TOLVAR_FUZZ
      OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  # The fortified calls need the optimiser: glibc warns, and -Werror fails, without it.
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -pie LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()

# The archive's name part after <target>-<version>-.
function(tolvar_game_platform out)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _cpu)
  if(_cpu STREQUAL "amd64")
    set(_cpu x86_64)
  endif()
  if(EMSCRIPTEN)
    set(${out} web PARENT_SCOPE)
  elseif(WIN32)
    set(${out} windows-${_cpu} PARENT_SCOPE)
  else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}" _system)
    set(${out} ${_system}-${_cpu} PARENT_SCOPE)
  endif()
endfunction()

# "<source>|<dest>" pairs of the game's files: CONFIG at config.ini, each DATA folder's files
# at their paths inside it, each <path>@<dest> at dest (a folder's files below it).
function(tolvar_game_file_pairs out config)
  set(_pairs "")
  get_filename_component(_config "${config}" ABSOLUTE)
  if(NOT EXISTS "${_config}" OR IS_DIRECTORY "${_config}")
    message(FATAL_ERROR "tolvar_game: CONFIG ${config} is no file")
  endif()
  list(APPEND _pairs "${_config}|config.ini")
  foreach(_entry IN LISTS ARGN)
    set(_dest "")
    if(_entry MATCHES "^(.+)@(.+)$")
      set(_entry "${CMAKE_MATCH_1}")
      set(_dest "${CMAKE_MATCH_2}")
    endif()
    get_filename_component(_path "${_entry}" ABSOLUTE)
    if(NOT EXISTS "${_path}")
      message(FATAL_ERROR "tolvar_game: DATA ${_entry} does not exist")
    endif()
    if(IS_DIRECTORY "${_path}")
      file(GLOB_RECURSE _files LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE "${_path}"
        "${_path}/*")
      list(SORT _files)
      foreach(_f IN LISTS _files)
        if(_dest STREQUAL "")
          list(APPEND _pairs "${_path}/${_f}|${_f}")
        else()
          list(APPEND _pairs "${_path}/${_f}|${_dest}/${_f}")
        endif()
      endforeach()
    elseif(_dest STREQUAL "")
      get_filename_component(_name "${_path}" NAME)
      list(APPEND _pairs "${_path}|${_name}")
    else()
      list(APPEND _pairs "${_path}|${_dest}")
    endif()
  endforeach()
  # One file per place: a later entry that lands on an earlier one's place is a mistake.
  set(_seen "")
  foreach(_pair IN LISTS _pairs)
    string(REGEX REPLACE "^.*\\|" "" _dest "${_pair}")
    string(REGEX REPLACE "^/+" "" _dest "${_dest}")
    if(_dest IN_LIST _seen)
      message(FATAL_ERROR "tolvar_game: two files for ${_dest} in DATA")
    endif()
    list(APPEND _seen "${_dest}")
  endforeach()
  set(${out} "${_pairs}" PARENT_SCOPE)
endfunction()

# SDL 2.32's Web Audio callback calls dynCall('vp', ...) (and autoResumeAudioContext), which
# Emscripten 3.1.6 gets wrong twice, so every callback throws and the game is silent
# (tests/web/run.mjs, cases sound_and_png and skiff_sound, hear it; tests/package/check_web.py
# on a game built from the installed package):
# - SDL asks for both with EM_JS_DEPS, which 3.1.6 lacks (cmake/web/em_js_deps.h makes it
#   empty), and 3.1.6 includes dynCall by default only where DYNCALLS was set before ASYNCIFY
#   turns it on: "dynCall is not defined". Both are named to the link from a file
#   (game/sdl2-audio-js-deps.txt): a '$' in a link option reaches emcc doubled by the Makefile
#   generator.
# - With ASYNCIFY (DYNCALLS), dynCall goes through the exports dynCall_<signature>, and 3.1.6
#   knows no 'p' (pointer) there: dynCall_vp is missing. It is dynCall_vi on wasm32
#   (game/sdl2-audio-dyncall.js).
# tolvar_game gives it to every game; a program on Allegro's audio without it calls it itself.
function(tolvar_web_audio target)
  get_property(_templates GLOBAL PROPERTY TOLVAR_GAME_FILES)
  target_link_options(${target} PRIVATE
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_templates}/sdl2-audio-js-deps.txt"
    "SHELL:--pre-js ${_templates}/sdl2-audio-dyncall.js")
endfunction()

function(tolvar_game target)
  cmake_parse_arguments(PARSE_ARGV 1 _g "TOLVAR_FONT" "CONFIG;ICON;ICO;TITLE;VERSION"
    "DATA;LICENSES")
  if(_g_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tolvar_game: unknown arguments ${_g_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT _g_CONFIG)
    message(FATAL_ERROR "tolvar_game(${target}): CONFIG <config.ini> is required")
  endif()
  if(NOT _g_TITLE)
    set(_g_TITLE "${target}")
  endif()
  if(NOT _g_VERSION)
    set(_g_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT _g_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "tolvar_game(${target}): VERSION '${_g_VERSION}' is not x.y.z (give "
      "VERSION or project(... VERSION x.y.z))")
  endif()
  set(TOLVAR_GAME_VERSION "${_g_VERSION}")
  set(TOLVAR_GAME_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3}")
  set(TOLVAR_GAME_TITLE "${_g_TITLE}")
  set(TOLVAR_GAME_TARGET "${target}")
  get_property(_templates GLOBAL PROPERTY TOLVAR_GAME_FILES)
  get_property(_tolvar_data GLOBAL PROPERTY TOLVAR_DATA_DIR)
  get_property(_linked GLOBAL PROPERTY TOLVAR_LINKED_LICENSES)
  foreach(_v IN ITEMS ICON ICO)
    if(_g_${_v})
      get_filename_component(_g_${_v} "${_g_${_v}}" ABSOLUTE)
      if(NOT EXISTS "${_g_${_v}}")
        message(FATAL_ERROR "tolvar_game(${target}): ${_v} ${_g_${_v}} does not exist")
      endif()
    endif()
  endforeach()

  set(_data ${_g_DATA})
  # "<name in licenses/>|<file>|<line of licenses/README.txt>": the libraries the program
  # holds, then tolvar's font, then the game's own.
  set(_licences ${_linked})
  if(_g_TOLVAR_FONT)
    list(APPEND _data "${_tolvar_data}/assets/fonts/DejaVuSans.ttf@assets/fonts/DejaVuSans.ttf")
    list(APPEND _licences "DejaVu-LICENSE.txt|${_tolvar_data}/assets/fonts/LICENSE-DejaVu.txt|\
The font DejaVu Sans (https://dejavu-fonts.github.io), under the Bitstream Vera and DejaVu \
licence")
  endif()
  foreach(_l IN LISTS _g_LICENSES)
    get_filename_component(_path "${_l}" ABSOLUTE)
    get_filename_component(_name "${_l}" NAME)
    if(NOT EXISTS "${_path}")
      message(FATAL_ERROR "tolvar_game(${target}): LICENSES ${_l} does not exist")
    endif()
    list(APPEND _licences "${_name}|${_path}|The game's own")
  endforeach()
  tolvar_game_file_pairs(_pairs "${_g_CONFIG}" ${_data})

  get_target_property(_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT _dir)
    get_target_property(_dir ${target} BINARY_DIR)
  endif()
  set(_sources "")
  set(_outputs "")
  foreach(_pair IN LISTS _pairs)
    string(REPLACE "|" ";" _pair "${_pair}")
    list(GET _pair 0 _src)
    list(GET _pair 1 _dest)
    list(APPEND _sources "${_src}")
    list(APPEND _outputs "${_dest}")
  endforeach()

  tolvar_harden(${target})
  set(_install COMPONENT ${target} EXCLUDE_FROM_ALL)
  if(EMSCRIPTEN)
    # The loop blocks as on the desktop and yields to the browser once a frame (Asyncify);
    # the runtime can end, with its exit handlers, when the program does
    # (tolvar::exitStatus). No threads, so the page needs no cross-origin isolation from its
    # server. The file system's whole interface stays in, for the packed files' loader.
    # Allegro draws from vertex arrays in the program's memory, which WebGL lacks: Emscripten
    # copies them into buffers (FULL_ES2).
    # Asyncify instruments every function that may be on the stack when the loop yields, the
    # game's own included. Allegro and SDL yield in their waits and swap, but the font, image and
    # sound libraries never do and call no code that does, and neither do Allegro's software
    # rasterizer and image loaders, SDL's surface blitters or libc's formatting: those stay as
    # compiled (asyncify-remove.txt). A wrong entry traps in scripts/check-asyncify.sh, the web
    # test on a build with Binaryen's Asyncify assertions. Optimized for size at the link.
    # WebGL's extensions are left off when the context is made, where Emscripten would turn on
    # every one the browser has, each a wait on the GPU process (20-40 ms before the first
    # frame in headless Chromium): Allegro's WebGL 1 drawing uses none of them. A game that
    # calls an extension's functions turns it on (emscripten_webgl_enable_extension).
    target_link_options(${target} PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
      -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sFULL_ES2=1 -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -Oz
      "-sASYNCIFY_REMOVE=@${_templates}/asyncify-remove.txt")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
      "${_templates}/asyncify-remove.txt")
    tolvar_web_audio(${target})
    # Allegro's per-frame WebGL queries answered without waiting for the GPU process.
    target_link_options(${target} PRIVATE "SHELL:--js-library ${_templates}/webgl-sync.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_templates}/webgl-sync.js")
    get_filename_component(_emscripten "${CMAKE_C_COMPILER}" DIRECTORY)
    if(NOT _emscripten)
      get_filename_component(_emscripten "${CMAKE_CXX_COMPILER}" DIRECTORY)
    endif()
    find_file(TOLVAR_FILE_PACKAGER file_packager.py PATHS "${_emscripten}/tools"
      "${EMSCRIPTEN_ROOT_PATH}/tools" /usr/share/emscripten/tools NO_DEFAULT_PATH
      NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # Packed apart from the program: another config.ini or sprite needs no new link.
    set(_preload "")
    foreach(_src _dest IN ZIP_LISTS _sources _outputs)
      list(APPEND _preload "${_src}@/${_dest}")
    endforeach()
    add_custom_command(OUTPUT "${_dir}/${target}-files.data" "${_dir}/${target}-files.js"
      COMMAND Python3::Interpreter "${TOLVAR_FILE_PACKAGER}" "${target}-files.data"
        --preload ${_preload} "--js-output=${target}-files.js"
      COMMAND ${CMAKE_COMMAND} "-DTOLVAR_PACKAGE_DATA=${_dir}/${target}-files.data"
        "-DTOLVAR_PACKAGE_JS=${_dir}/${target}-files.js" -P "${_templates}/package_uuid.cmake"
      DEPENDS ${_sources} "${_templates}/package_uuid.cmake" WORKING_DIRECTORY "${_dir}"
      VERBATIM)
    add_custom_target(${target}_files DEPENDS "${_dir}/${target}-files.data")
    add_dependencies(${target} ${target}_files)
    set(TOLVAR_GAME_ICON_LINK "")
    set(_page "${_dir}/index.html" "${_dir}/${target}.js" "${_dir}/${target}.wasm"
      "${_dir}/${target}-files.js" "${_dir}/${target}-files.data")
    if(_g_ICON)
      set(TOLVAR_GAME_ICON_LINK "<link rel=\"icon\" type=\"image/png\" href=\"icon.png\">")
      configure_file("${_g_ICON}" "${_dir}/icon.png" COPYONLY)
      list(APPEND _page "${_dir}/icon.png")
    endif()
    configure_file("${_templates}/index.html" "${_dir}/index.html" @ONLY)
    # The page's script and style in files of their own: a host's Content-Security-Policy may
    # forbid inline ones.
    configure_file("${_templates}/page.js" "${_dir}/${target}-page.js" COPYONLY)
    configure_file("${_templates}/page.css" "${_dir}/${target}-page.css" COPYONLY)
    list(APPEND _page "${_dir}/${target}-page.js" "${_dir}/${target}-page.css")
    install(FILES ${_page} DESTINATION . ${_install})
  else()
    # Beside the executable, where it runs from in its build folder.
    set(_copies "")
    set(_built "")
    foreach(_src _dest IN ZIP_LISTS _sources _outputs)
      list(APPEND _copies COMMAND ${CMAKE_COMMAND} -E copy "${_src}" "${_dir}/${_dest}")
      list(APPEND _built "${_dir}/${_dest}")
      get_filename_component(_sub "${_dest}" DIRECTORY)
      get_filename_component(_name "${_dest}" NAME)
      install(FILES "${_src}" DESTINATION "./${_sub}" RENAME "${_name}" ${_install})
    endforeach()
    add_custom_command(OUTPUT ${_built} ${_copies} DEPENDS ${_sources} VERBATIM)
    add_custom_target(${target}_files DEPENDS ${_built})
    add_dependencies(${target} ${target}_files)
    install(TARGETS ${target} RUNTIME DESTINATION . ${_install})
  endif()

  if(WIN32)
    # Started from Explorer, a game opens no console window; its log still goes to a
    # standard output that the caller redirected (app/Log.cpp).
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    if(MINGW)
      # No link time in the header: the same program from the same sources.
      target_link_options(${target} PRIVATE LINKER:--no-insert-timestamp)
    endif()
    if(MSVC)
      # The GUI subsystem's default entry point is WinMain; the game has main().
      target_link_options(${target} PRIVATE /ENTRY:mainCRTStartup)
    endif()
    set(TOLVAR_GAME_ICON_LINE "")
    set(_ico "${_g_ICO}")
    if(NOT _ico AND _g_ICON)
      find_package(Python3 REQUIRED COMPONENTS Interpreter)
      set(_ico "${CMAKE_CURRENT_BINARY_DIR}/${target}.ico")
      add_custom_command(OUTPUT "${_ico}"
        COMMAND Python3::Interpreter "${_templates}/ico.py" "${_g_ICON}" "${_ico}"
        DEPENDS "${_g_ICON}" "${_templates}/ico.py" VERBATIM)
    endif()
    if(_ico)
      set(TOLVAR_GAME_ICON_LINE "1 ICON \"${_ico}\"")
    endif()
    set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    configure_file("${_templates}/game.rc.in" "${_rc}" @ONLY)
    target_sources(${target} PRIVATE "${_rc}")
    if(_ico)
      set_property(SOURCE "${_rc}" APPEND PROPERTY OBJECT_DEPENDS "${_ico}")
    endif()
  elseif(NOT EMSCRIPTEN)
    # A desktop entry that starts the game in its folder, and the icon it names.
    set(_entry "${CMAKE_CURRENT_BINARY_DIR}/${target}.desktop")
    configure_file("${_templates}/game.desktop.in" "${_entry}" @ONLY)
    install(FILES "${_entry}" DESTINATION . ${_install})
    if(_g_ICON)
      install(FILES "${_g_ICON}" DESTINATION . RENAME "${target}.png" ${_install})
    endif()
  endif()

  # licenses/: each file, and README.txt naming them.
  set(_readme "${TOLVAR_GAME_TITLE} ${TOLVAR_GAME_VERSION}\n\nLicences of what it holds, each \
in a file of this folder:\n")
  foreach(_l IN LISTS _licences)
    string(REPLACE "|" ";" _l "${_l}")
    list(GET _l 0 _name)
    list(GET _l 1 _file)
    list(GET _l 2 _line)
    install(FILES "${_file}" DESTINATION licenses RENAME "${_name}" ${_install})
    string(APPEND _readme "\n${_line}: ${_name}\n")
  endforeach()
  set(_readme_file "${CMAKE_CURRENT_BINARY_DIR}/${target}-licenses/README.txt")
  file(WRITE "${_readme_file}.new" "${_readme}")
  file(COPY_FILE "${_readme_file}.new" "${_readme_file}" ONLY_IF_DIFFERENT)
  install(FILES "${_readme_file}" DESTINATION licenses ${_install})

  tolvar_game_platform(_platform)
  set(_name "${target}-${TOLVAR_GAME_VERSION}-${_platform}")
  set(_strip OFF)
  if(NOT EMSCRIPTEN AND CMAKE_STRIP)
    set(_strip ON)
  endif()
  # The archive's entries, modes and times made the same on every machine (game/archive.py).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_target(${target}_release
    COMMAND ${CMAKE_COMMAND} "-DTOLVAR_RELEASE_BUILD=${CMAKE_BINARY_DIR}"
      "-DTOLVAR_RELEASE_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}"
      "-DTOLVAR_RELEASE_PYTHON=$<TARGET_FILE:Python3::Interpreter>"
      "-DTOLVAR_RELEASE_COMPONENT=${target}" "-DTOLVAR_RELEASE_NAME=${_name}"
      "-DTOLVAR_RELEASE_DIST=${TOLVAR_DIST_DIR}" "-DTOLVAR_RELEASE_STRIP=${_strip}"
      "-DTOLVAR_RELEASE_ROOT=$<IF:$<BOOL:${EMSCRIPTEN}>,contents,folder>"
      "-DTOLVAR_RELEASE_CONFIG=$<CONFIG>"
      -P "${_templates}/release.cmake"
    VERBATIM)
  add_dependencies(${target}_release ${target} ${target}_files)
endfunction()
