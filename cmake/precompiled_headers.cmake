# Precompiled headers for the targets whose sources mostly parse the same big third-party headers
# (GoogleTest for the unit tests, nlohmann-json for ekdiag): parsed once per build tree instead of once
# per source. Kept in CMake, not in the sources, so a new source needs nothing to use it and every
# source still compiles on its own includes.

# ek_precompile_headers(TARGET HEADER...): HEADER as target_precompile_headers takes it, e.g. <vector>.
function(ek_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # ccache caches a source compiled with a precompiled header only under this sloppiness (its
  # manual, "Precompiled headers"); without it every such source would compile uncached.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()
