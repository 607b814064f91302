# Emscripten 3.1.6's file_packager gives each package a random uuid (its key in the browser's
# preload cache, which the game does not use), so the same files would pack into another
# <target>-files.js each time. This puts one made from the packed data's SHA-256 in its
# place: the same files, the same bytes. cmake -P, with -D:
#   TOLVAR_PACKAGE_DATA  <target>-files.data      TOLVAR_PACKAGE_JS  <target>-files.js
cmake_minimum_required(VERSION 3.25)
file(SHA256 "${TOLVAR_PACKAGE_DATA}" _h)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" _uuid
  "${_h}")
file(READ "${TOLVAR_PACKAGE_JS}" _js)
string(REGEX REPLACE "\"package_uuid\": \"[0-9a-f-]+\"" "\"package_uuid\": \"${_uuid}\"" _new
  "${_js}")
if(_new STREQUAL _js AND NOT _js MATCHES "\"package_uuid\": \"${_uuid}\"")
  message(FATAL_ERROR "package_uuid: no package_uuid found in ${TOLVAR_PACKAGE_JS}")
endif()
file(WRITE "${TOLVAR_PACKAGE_JS}" "${_new}")
