# Warnings are errors in every build, native, cross and sanitizer alike.
add_library(ek_warnings INTERFACE)
target_compile_options(ek_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
