# Third-party code from Debian packages: nlohmann-json (header only) and GoogleTest.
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

# GoogleTest: the Linux trees link Debian's libgtest (the same 1.12 source, built by the same g++),
# which saves compiling it in three trees; nothing of it needs the sanitizers' instrumentation, since
# the code under test is in the project's own libraries. The cross compiler has no such package, so
# the Windows tree compiles the source with its own compiler and flags.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  # Nobody steps through GoogleTest in a debugger; without -g it builds faster.
  target_compile_options(gtest PRIVATE -g0)
  target_compile_options(gtest_main PRIVATE -g0)
else()
  find_package(GTest 1.12 REQUIRED CONFIG)
endif()
