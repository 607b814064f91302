# A game's release archive (the <target>_release target of cmake/TolvarGame.cmake, run as
# cmake -P): the component's install into an empty folder, then archived from there. -D:
#   TOLVAR_RELEASE_BUILD      the build tree           TOLVAR_RELEASE_COMPONENT  the game
#   TOLVAR_RELEASE_NAME       <target>-<version>-<platform>, the archive's and folder's name
#   TOLVAR_RELEASE_DIST       where the archive goes   TOLVAR_RELEASE_STRIP      ON: strip it
#   TOLVAR_RELEASE_ROOT       folder: one folder of that name in it, as a .tar.gz on Linux
#                             and a .zip elsewhere; contents: the files at the zip's root
#                             (a web game's page, as game sites take an upload)
#   TOLVAR_RELEASE_CONFIG     the build configuration (multi-configuration generators)
cmake_minimum_required(VERSION 3.25)
set(_stage "${TOLVAR_RELEASE_BUILD}/release-stage/${TOLVAR_RELEASE_COMPONENT}")
set(_folder "${_stage}/${TOLVAR_RELEASE_NAME}")
file(REMOVE_RECURSE "${_stage}")
set(_args --install "${TOLVAR_RELEASE_BUILD}" --component "${TOLVAR_RELEASE_COMPONENT}"
  --prefix "${_folder}")
if(TOLVAR_RELEASE_CONFIG)
  list(APPEND _args --config "${TOLVAR_RELEASE_CONFIG}")
endif()
if(TOLVAR_RELEASE_STRIP)
  list(APPEND _args --strip)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${_args} OUTPUT_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "release: installing ${TOLVAR_RELEASE_COMPONENT} into ${_folder} failed")
endif()

file(MAKE_DIRECTORY "${TOLVAR_RELEASE_DIST}")
# The same bytes from the same files: entries sorted, one time stamp for all.
set(_tar "${CMAKE_COMMAND}" -E tar)
set(_stamp "--mtime=1970-01-01 00:00:00 UTC")
if(TOLVAR_RELEASE_ROOT STREQUAL "contents")
  set(_archive "${TOLVAR_RELEASE_DIST}/${TOLVAR_RELEASE_NAME}.zip")
  set(_in "${_folder}")
  file(GLOB_RECURSE _entries LIST_DIRECTORIES false RELATIVE "${_folder}" "${_folder}/*")
  set(_format --format=zip)
  set(_mode cf)
else()
  set(_in "${_stage}")
  file(GLOB_RECURSE _entries LIST_DIRECTORIES false RELATIVE "${_stage}" "${_folder}/*")
  if(TOLVAR_RELEASE_NAME MATCHES "-linux-")
    set(_archive "${TOLVAR_RELEASE_DIST}/${TOLVAR_RELEASE_NAME}.tar.gz")
    set(_format --format=gnutar)
    set(_mode czf)
  else()
    set(_archive "${TOLVAR_RELEASE_DIST}/${TOLVAR_RELEASE_NAME}.zip")
    set(_format --format=zip)
    set(_mode cf)
  endif()
endif()
list(SORT _entries)
file(REMOVE "${_archive}")
execute_process(COMMAND ${_tar} ${_mode} "${_archive}" ${_format} "${_stamp}" -- ${_entries}
  WORKING_DIRECTORY "${_in}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "release: archiving ${_in} into ${_archive} failed")
endif()
message(STATUS "release: ${_archive}")
