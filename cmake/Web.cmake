# The browser build's page of a program, all in the target's build folder:
#   index.html                 the page (app/web/index.html)
#   <target>.js, .wasm         the program
#   <target>-files.js, .data   config.ini, the font and the icon, packed for the program's file
#                              system, at its root where the program reads them
#   icon.png                   the page's icon (tolvar's)
# Served from any web server as they are, or from the web zip (scripts/release.sh). The files
# are packed apart from the program, so another config.ini needs no new link: a game page (or
# a test) packs its own with Emscripten's file_packager.py and keeps the program.
#
#   tolvar_web_page(<target> <config.ini>)
function(tolvar_web_page target config)
  # The loop blocks as on the desktop and yields to the browser once a frame (Asyncify); the
  # runtime can end, with its exit handlers, when the program does (tolvar::exitStatus). No
  # threads, so the page needs no cross-origin isolation from its server. The file system's
  # whole interface stays in, for the packed files' loader. Allegro draws from vertex arrays
  # in the program's memory, which WebGL lacks: Emscripten copies them into buffers (FULL_ES2).
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
    -sFULL_ES2=1)
  get_target_property(_dir ${target} BINARY_DIR)
  set(_font "${tolvar_DATA_DIR}/assets/fonts/DejaVuSans.ttf")
  set(_icon "${tolvar_DATA_DIR}/assets/icon/tolvar.png")
  get_filename_component(_emscripten "${CMAKE_C_COMPILER}" DIRECTORY)
  find_file(TOLVAR_FILE_PACKAGER file_packager.py PATHS "${_emscripten}/tools"
    "${EMSCRIPTEN_ROOT_PATH}/tools" /usr/share/emscripten/tools NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT "${_dir}/${target}-files.data" "${_dir}/${target}-files.js"
    COMMAND Python3::Interpreter "${TOLVAR_FILE_PACKAGER}" "${target}-files.data"
      --preload "${config}@/config.ini" "${_font}@/assets/fonts/DejaVuSans.ttf"
        "${_icon}@/assets/icon/tolvar.png"
      "--js-output=${target}-files.js"
    DEPENDS "${config}" "${_font}" "${_icon}" WORKING_DIRECTORY "${_dir}" VERBATIM)
  add_custom_target(${target}_files ALL DEPENDS "${_dir}/${target}-files.data")
  add_dependencies(${target} ${target}_files)
  set(TOLVAR_WEB_PROGRAM ${target})
  configure_file("${tolvar_DATA_DIR}/app/web/index.html" "${_dir}/index.html" @ONLY)
  configure_file("${_icon}" "${_dir}/icon.png" COPYONLY)
endfunction()
