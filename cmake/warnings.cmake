# Warnings are errors in every build, native, cross and sanitizer alike.
add_library(ek_warnings INTERFACE)
target_compile_options(ek_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
# In a unity build every source but the first is an included file to GCC, which then takes a test
# fixture from a file's anonymous namespace, used as a base, for a header-defined type leaking an
# internal one. That is only so in the combined file; each source alone compiles without it.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ek_warnings INTERFACE -Wno-subobject-linkage)
endif()
