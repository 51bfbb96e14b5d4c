# Debian's build flags, as `dpkg-buildflags` gives them with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): a stack protector, fortified libc calls, format
# checks, and relocations made read-only and bound at start (relro, now). Added the way CMake
# takes CPPFLAGS/CXXFLAGS/LDFLAGS from the environment, before the build type's own flags, so
# the build type still sets the optimisation, and before the project's compile options, so
# -ffp-contract=off still has the last word. The release, check and bench presets turn this
# on: what is packaged, tested and measured is the same code.
find_program(TONDOREEL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(tondoreel_debian_flags name out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${TONDOREEL_DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # -ffile-prefix-map names the folder of this checkout, so that every checkout's objects
    # would differ and a shared compiler cache would serve none of them; the paths it rewrites
    # only reach debug information, which the package strips.
    list(FILTER flags EXCLUDE REGEX "^-ffile-prefix-map=")
    # The colour arithmetic is specified bit for bit: refuse anything that reorders or fuses
    # floating-point operations, wherever the environment may have added it (DEB_*_APPEND).
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-(ffast-math|Ofast|funsafe-math-optimizations|fassociative-math|ffp-contract=fast)$")
            message(FATAL_ERROR "dpkg-buildflags --get ${name} gives ${flag}, which would change the colours")
        endif()
    endforeach()
    list(JOIN flags " " flags)
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()

tondoreel_debian_flags(CPPFLAGS debian_cppflags)
tondoreel_debian_flags(CXXFLAGS debian_cxxflags)
tondoreel_debian_flags(LDFLAGS debian_ldflags)
string(PREPEND CMAKE_CXX_FLAGS "${debian_cppflags} ${debian_cxxflags} ")
foreach(kind EXE SHARED MODULE)
    string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${debian_ldflags} ")
endforeach()
message(STATUS "Debian build flags: ${debian_cppflags} ${debian_cxxflags} | ${debian_ldflags}")
