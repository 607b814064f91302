# Windows (MinGW-w64): the system DLLs a program imports that are not among Windows' KnownDLLs
# (opengl32, winmm, gdiplus, dsound: Allegro's OpenGL driver, image loader and sound driver,
# the shell's timer period) are delay-loaded. The loader resolves a program's ordinary imports before any of its
# code runs, searching the program's folder first, where a planted copy would win; a
# delay-loaded one is loaded at its first call, by name, after tolvar::loadSystemDllsOnly has
# limited the search to the system folder.
#
# For each, a delay-import library of the same name (lib<name>.a, made with dlltool -y from
# the exports of MinGW-w64's import library) in TOLVAR_DELAY_IMPORTS_DIR; the link searches
# that folder first (tolvar_core's link directory, in the build and in the installed package),
# so Allegro's and tolvar's -l<name> take it and the program imports nothing of that DLL.
set(TOLVAR_DELAYED_DLLS opengl32 winmm gdiplus dsound)
set(TOLVAR_DELAY_IMPORTS_DIR "${PROJECT_BINARY_DIR}/delay-imports")

function(tolvar_make_delay_imports)
  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
    message(FATAL_ERROR "delay imports: MinGW-w64's dlltool and nm are needed (CMAKE_DLLTOOL "
      "'${CMAKE_DLLTOOL}', CMAKE_NM '${CMAKE_NM}')")
  endif()
  file(MAKE_DIRECTORY "${TOLVAR_DELAY_IMPORTS_DIR}")
  foreach(_dll IN LISTS TOLVAR_DELAYED_DLLS)
    find_library(TOLVAR_IMPORT_LIB_${_dll} NAMES lib${_dll}.a NO_CACHE REQUIRED)
    execute_process(COMMAND "${CMAKE_NM}" --defined-only "${TOLVAR_IMPORT_LIB_${_dll}}"
      OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "delay imports: nm ${TOLVAR_IMPORT_LIB_${_dll}} failed: ${_err}")
    endif()
    # Each export's import-address symbol: "<address> I __imp_<name>".
    string(REGEX MATCHALL "[\r\n][0-9a-fA-F]+ I __imp_[^\r\n]+" _imports "\n${_symbols}")
    list(TRANSFORM _imports REPLACE "^[\r\n][0-9a-fA-F]+ I __imp_" "")
    list(REMOVE_DUPLICATES _imports)
    list(SORT _imports)
    list(LENGTH _imports _count)
    if(_count EQUAL 0)
      message(FATAL_ERROR "delay imports: no exports found in ${TOLVAR_IMPORT_LIB_${_dll}}")
    endif()
    list(JOIN _imports "\n" _exports)
    set(_def "${TOLVAR_DELAY_IMPORTS_DIR}/${_dll}.def")
    file(WRITE "${_def}.new" "LIBRARY ${_dll}.dll\nEXPORTS\n${_exports}\n")
    file(COPY_FILE "${_def}.new" "${_def}" ONLY_IF_DIFFERENT)
    set(_lib "${TOLVAR_DELAY_IMPORTS_DIR}/lib${_dll}.a")
    if(NOT EXISTS "${_lib}" OR "${_def}" IS_NEWER_THAN "${_lib}")
      # Relative names: dlltool names its symbols after the library's path, which would put
      # this build's folder into the program.
      execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def "${_dll}.def" --dllname "${_dll}.dll"
        --output-delaylib "lib${_dll}.a" WORKING_DIRECTORY "${TOLVAR_DELAY_IMPORTS_DIR}"
        RESULT_VARIABLE _rc ERROR_VARIABLE _err)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "delay imports: dlltool for ${_dll}.dll failed: ${_err}")
      endif()
    endif()
  endforeach()
endfunction()
tolvar_make_delay_imports()

# Allegro's image and audio add-ons name MinGW-w64's GDI+ and DirectSound import libraries by
# their paths: by name instead, so the folder above supplies them.
foreach(_tolvar_addon IN ITEMS image audio)
  if(TARGET Allegro::allegro_${_tolvar_addon})
    get_target_property(_tolvar_libs Allegro::allegro_${_tolvar_addon} INTERFACE_LINK_LIBRARIES)
    list(TRANSFORM _tolvar_libs REPLACE "^.*/lib(gdiplus|dsound)\\.a$" "\\1")
    set_target_properties(Allegro::allegro_${_tolvar_addon} PROPERTIES
      INTERFACE_LINK_LIBRARIES "${_tolvar_libs}")
  endif()
endforeach()
