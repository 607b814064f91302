# Checking builds, each meant for a build directory of its own (see scripts/check-*.sh).

option(TOLVAR_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOLVAR_FUZZ "Also build the libFuzzer target over config.ini (clang only; sanitized)" OFF)

if(TOLVAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLVAR_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Coverage feedback from the project's own code (Allegro's reader is not instrumented);
  # only the fuzz target links libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TOLVAR_SANITIZE OR TOLVAR_FUZZ)
  # No recovery: the first report ends the process with a failing status, so no test can
  # pass over one.
  set(_tolvar_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${_tolvar_sanitizers} -fno-omit-frame-pointer)
  add_link_options(${_tolvar_sanitizers})

  # Mesa unloads its software driver before the leak check at exit; the driver's own blocks
  # then show up as leaks of "<unknown module>" that no suppression can name. Linking the
  # driver into every sanitized executable (the game, and any that opens a display) keeps it
  # mapped, so its blocks are found from its data or reported under its name
  # (tests/sanitize/lsan.supp). Without the file, such reports still fail: nothing is hidden.
  find_file(TOLVAR_MESA_SWRAST swrast_dri.so
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(TOLVAR_MESA_SWRAST)
    # The loader looks the driver up by its soname, which is not its file name: link it
    # through a folder of the build holding that name.
    execute_process(COMMAND objdump -p "${TOLVAR_MESA_SWRAST}" OUTPUT_VARIABLE _tolvar_dump)
    get_filename_component(_tolvar_soname "${TOLVAR_MESA_SWRAST}" NAME)
    if(_tolvar_dump MATCHES "SONAME +([^ \n]+)")
      set(_tolvar_soname "${CMAKE_MATCH_1}")
    endif()
    set(_tolvar_dri "${CMAKE_BINARY_DIR}/mesa-driver")
    file(MAKE_DIRECTORY "${_tolvar_dri}")
    file(CREATE_LINK "${TOLVAR_MESA_SWRAST}" "${_tolvar_dri}/${_tolvar_soname}" SYMBOLIC)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--no-as-needed,\
${_tolvar_dri}/${_tolvar_soname},--as-needed,-rpath,${_tolvar_dri}>")
  endif()
endif()
