# A game's release archive (the <target>_release target of cmake/TolvarGame.cmake, run as
# cmake -P): the component's install into an empty folder, then archived from there. -D:
#   TOLVAR_RELEASE_BUILD      the build tree           TOLVAR_RELEASE_COMPONENT  the game
#   TOLVAR_RELEASE_NAME       <target>-<version>-<platform>, the archive's and folder's name
#   TOLVAR_RELEASE_DIST       where the archive goes   TOLVAR_RELEASE_STRIP      ON: strip it
#   TOLVAR_RELEASE_ROOT       folder: one folder of that name in it, as a .tar.gz on Linux
#                             and a .zip elsewhere; contents: the files at the zip's root
#                             (a web game's page, as game sites take an upload)
#   TOLVAR_RELEASE_CONFIG     the build configuration (multi-configuration generators)
#   TOLVAR_RELEASE_SOURCE     the game's sources (their commit's time stamps the entries)
#   TOLVAR_RELEASE_PYTHON     the Python that runs archive.py
cmake_minimum_required(VERSION 3.25)
# The same bytes from the same commit (cmake/game/archive.py): every time stamp
# SOURCE_DATE_EPOCH, from the environment, else the time of the commit the game's sources are
# at, else the earliest a zip can hold.
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(_from "SOURCE_DATE_EPOCH")
if(_epoch STREQUAL "")
  find_program(_git git)
  if(_git)
    execute_process(COMMAND "${_git}" -C "${TOLVAR_RELEASE_SOURCE}" log -1 --format=%ct
      OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      set(_epoch "")
    endif()
    set(_from "the commit's time")
  endif()
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  set(_epoch 315532800)
  set(_from "no SOURCE_DATE_EPOCH and no git commit in ${TOLVAR_RELEASE_SOURCE}: 1980-01-01")
endif()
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
# Windows' strip writes the time it runs into the program's header unless given this one.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${_epoch}"
  "${CMAKE_COMMAND}" ${_args} OUTPUT_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "release: installing ${TOLVAR_RELEASE_COMPONENT} into ${_folder} failed")
endif()

file(MAKE_DIRECTORY "${TOLVAR_RELEASE_DIST}")
if(TOLVAR_RELEASE_ROOT STREQUAL "contents")
  set(_kind zip)
  set(_prefix "")
elseif(TOLVAR_RELEASE_NAME MATCHES "-linux-")
  set(_kind tar.gz)
  set(_prefix "${TOLVAR_RELEASE_NAME}")
else()
  set(_kind zip)
  set(_prefix "${TOLVAR_RELEASE_NAME}")
endif()
set(_archive "${TOLVAR_RELEASE_DIST}/${TOLVAR_RELEASE_NAME}.${_kind}")
file(REMOVE "${_archive}")
execute_process(COMMAND "${TOLVAR_RELEASE_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/archive.py" ${_kind}
  "${_archive}" "${_folder}" ${_epoch} ${_prefix} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "release: archiving ${_folder} into ${_archive} failed")
endif()
message(STATUS "release: ${_archive} (times: ${_from}, ${_epoch})")
