# Checking builds, each meant for a build directory of its own (see scripts/check-*.sh).

option(TOLVAR_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOLVAR_FUZZ "Also build the libFuzzer target over config.ini (clang only; sanitized)" OFF)

if(TOLVAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLVAR_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Coverage feedback for the library code; only the fuzz target links libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(TOLVAR_SANITIZE OR TOLVAR_FUZZ)
  # No recovery: the first report ends the process with a failing status, so no test can
  # pass over one.
  set(_tolvar_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${_tolvar_sanitizers} -fno-omit-frame-pointer)
  add_link_options(${_tolvar_sanitizers})
endif()
