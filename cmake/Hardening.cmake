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
    # The driver's soname is not a file name the loader can find without a search path, and
    # a search path into the build tree fails wherever the build is not readable by all (the
    # end-to-end suite runs the game as an unprivileged user too). So the executables name
    # the driver by its absolute path: they link an empty library whose soname is that path.
    # The empty library is needed only while linking, and adds no search path.
    set(_tolvar_dri "${CMAKE_BINARY_DIR}/mesa-driver/libtolvar-mesa-driver.so")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/mesa-driver")
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -shared -nostdlib -x c /dev/null -o "${_tolvar_dri}"
        "-Wl,-soname,${TOLVAR_MESA_SWRAST}"
      RESULT_VARIABLE _tolvar_rc ERROR_VARIABLE _tolvar_err)
    if(NOT _tolvar_rc EQUAL 0)
      message(FATAL_ERROR "cannot make the library that names the Mesa driver: ${_tolvar_err}")
    endif()
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--no-as-needed,\
${_tolvar_dri},--as-needed>")
  endif()
endif()
