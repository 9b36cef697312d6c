# One precompiled header per unit-test target: GoogleTest and the standard headers the tests share are
# parsed once per build tree instead of once per test source. It lives here, not in the sources, so a
# new test file needs nothing to use it (and still compiles on its own includes without it).

function(ek_precompile_test_headers target)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <filesystem> <optional> <string> <string_view> <system_error>
    <thread> <vector>)
  # ccache caches a source compiled with a precompiled header only under this sloppiness (its
  # manual, "Precompiled headers"); without it every test source would compile uncached.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()
