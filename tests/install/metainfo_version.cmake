# The newest release listed in the AppStream metadata must be the one being built, so that
# software centres show the number the programs report.
# Usage: cmake -DMETAINFO=FILE -DVERSION=X.Y.Z -P metainfo_version.cmake
file(READ "${METAINFO}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO}: no <release version=...> entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR
        "${METAINFO}: newest release is ${CMAKE_MATCH_1}, project(VERSION) is ${VERSION}")
endif()
