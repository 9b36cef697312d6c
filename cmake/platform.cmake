# Platform choice: EK_PLATFORM picks the *_posix.cpp or *_win.cpp half of each module.
if(WIN32)
  set(EK_PLATFORM win)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  # One self-contained exe: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  if(CMAKE_CROSSCOMPILING)
    # Tests and tools run through Wine, each build with a prefix of its own.
    set(EK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix used to run the Windows build")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run;${EK_WINEPREFIX}")
  endif()
else()
  set(EK_PLATFORM posix)
endif()


# Every module of a layer folder: name.cpp always, name_posix.cpp or name_win.cpp by platform.
# New files join the build on their own (CONFIGURE_DEPENDS), so a module never needs a list edit.
function(ek_layer_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(EK_PLATFORM STREQUAL "win")
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
