# Third-party code from Debian packages: nlohmann-json (header only) and GoogleTest (built from source here).
#
# The cross compiler must never see /usr/include (the host's libc headers break it), so only the
# nlohmann folder is exposed, through a symlink inside the build tree.
set(EK_THIRD_PARTY_INCLUDE "${CMAKE_BINARY_DIR}/third_party/include")
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann-json3-dev is missing: run scripts/test, which installs it")
endif()
file(MAKE_DIRECTORY "${EK_THIRD_PARTY_INCLUDE}")
file(CREATE_LINK "/usr/include/nlohmann" "${EK_THIRD_PARTY_INCLUDE}/nlohmann" SYMBOLIC)
add_library(ek_json INTERFACE)
target_include_directories(ek_json SYSTEM INTERFACE "${EK_THIRD_PARTY_INCLUDE}")
target_compile_definitions(ek_json INTERFACE JSON_NOEXCEPTION=1)

# One GoogleTest source for both platforms, compiled with the project's own compiler and flags.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
