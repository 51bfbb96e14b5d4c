# The Debian package: `make package` (cpack -G DEB in a build tree) packs exactly what
# `cmake --install` lays out, with /usr as its prefix, plus the files Debian's policy asks of
# every package. Its version is project(VERSION); its dependencies are read off the shared
# libraries the programs actually link (dpkg-shlibdeps), so they follow the build machine.
include(GNUInstallDirs)

set(TONDOREEL_PACKAGE_MAINTAINER "Tondoreel <packages@tondoreel.org>"
    CACHE STRING "Maintainer field of the Debian package")

# Native package (no Debian revision): the changelog is changelog.gz. Its entry carries this
# version and the date of the newest release in the AppStream metadata, so that a new release
# is one edit of project(VERSION) and one <release> line.
set(package_dir ${PROJECT_SOURCE_DIR}/packaging/deb)
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tondoreel-pro)
file(READ ${PROJECT_SOURCE_DIR}/data/org.tondoreel.TondoreelPro.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"[^\"]+\" date=\"([0-9-]+)\"")
    message(FATAL_ERROR "metainfo.xml: the newest <release> needs a date for the changelog")
endif()
execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_1} 12:00"
                OUTPUT_VARIABLE TONDOREEL_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${package_dir}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

# Debian wants documentation and manual pages compressed with gzip -9, without the time stamp
# that would make two builds of the same sources differ.
function(tondoreel_gzip_n input output)
    add_custom_command(OUTPUT ${output}
                       COMMAND gzip -9n -c ${input} > ${output}
                       DEPENDS ${input} VERBATIM)
endfunction()

# The command's page takes its OPTIONS from the option table that --help prints, written by a
# small program of this build (src/cli/man_page.cpp); the rest of it, and the window's page,
# are written by hand. The program runs where it is built, which needs a native build; the
# Windows cross-build (TONDOREEL_PORTABLE_CORE) makes neither front end nor their pages.
set(man_pages_dir ${PROJECT_BINARY_DIR}/packaging/man)
add_custom_command(OUTPUT ${man_pages_dir}/tondoreel.1
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${man_pages_dir}
                   COMMAND tondoreel_man_page ${PROJECT_SOURCE_DIR}/data/man/tondoreel.1.in
                           ${man_pages_dir}/tondoreel.1
                   DEPENDS tondoreel_man_page ${PROJECT_SOURCE_DIR}/data/man/tondoreel.1.in
                   VERBATIM)
set(man_page_tondoreel ${man_pages_dir}/tondoreel.1)
set(man_page_tondoreel-pro ${PROJECT_SOURCE_DIR}/data/man/tondoreel-pro.1)

tondoreel_gzip_n(${PROJECT_BINARY_DIR}/packaging/changelog
                 ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
set(compressed_files ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
foreach(program tondoreel tondoreel-pro)
    tondoreel_gzip_n(${man_page_${program}} ${PROJECT_BINARY_DIR}/packaging/${program}.1.gz)
    list(APPEND compressed_files ${PROJECT_BINARY_DIR}/packaging/${program}.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(tondoreel_compressed_docs ALL DEPENDS ${compressed_files})

install(FILES ${package_dir}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${package_doc_dir})

# A stripped install (the package's, `cmake --install --strip`) also drops the compiler's
# version notes, as Debian's own packaging does: strip keeps them, and nothing reads them.
# This runs after the programs' own install rules, which are all declared before this file.
foreach(program tondoreel tondoreel-pro)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(
                COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tondoreel-pro)
set(CPACK_PACKAGE_VENDOR Tondoreel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn videos into circular colour-timeline images")
set(CPACK_PACKAGE_DESCRIPTION [[
Tondoreel Pro cuts the running time of a video into 360 wedges, reduces the
frames of each wedge to one colour with one of seven colour profiles, and
paints the colours as the sectors of a disc, saved as a PNG palette.

The window (tondoreel-pro) queues videos by drag and drop and processes them
on a background thread with a CPU limit; the tondoreel command runs the same
pipeline from a terminal, with JSON output for scripts.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TONDOREEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read off no linked library: Qt draws the window's SVG icon through a plugin it loads itself,
# and the window's status icons and labels (⏳ ✅ ❌ 🎬) are emoji that the desktop's usual
# fonts lack: without the emoji font a waiting, a finished and a failed row look the same.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-noto-color-emoji")
include(CPack)
