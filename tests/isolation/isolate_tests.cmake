# Run by ctest once it has read all other tests (see apply/CMakeLists.txt): gives each test in
# `tondoreel_isolated_tests` its folder under `tondoreel_test_homes` and points HOME and the XDG
# folders into it. The names carry a prefix because ctest reads every folder's test list in one
# scope.
foreach(tondoreel_test IN LISTS tondoreel_isolated_tests)
    # Readable, and short enough for any file system however long the test's name: the first
    # characters of the name and a hash of all of it.
    string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" tondoreel_folder "${tondoreel_test}")
    string(SUBSTRING "${tondoreel_folder}" 0 80 tondoreel_folder)
    string(MD5 tondoreel_hash "${tondoreel_test}")
    string(SUBSTRING "${tondoreel_hash}" 0 12 tondoreel_hash)
    string(APPEND tondoreel_folder "-${tondoreel_hash}")
    set(tondoreel_root "${tondoreel_test_homes}/${tondoreel_folder}")
    file(MAKE_DIRECTORY "${tondoreel_root}/home" "${tondoreel_root}/config"
         "${tondoreel_root}/data" "${tondoreel_root}/cache" "${tondoreel_root}/runtime")
    # The toolkit refuses a runtime folder that others may enter.
    file(CHMOD "${tondoreel_root}/runtime"
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_tests_properties("${tondoreel_test}" PROPERTIES ENVIRONMENT_MODIFICATION
        "HOME=set:${tondoreel_root}/home;XDG_CONFIG_HOME=set:${tondoreel_root}/config;XDG_DATA_HOME=set:${tondoreel_root}/data;XDG_CACHE_HOME=set:${tondoreel_root}/cache;XDG_RUNTIME_DIR=set:${tondoreel_root}/runtime")
endforeach()
