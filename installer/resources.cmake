# The Windows resources of our programs: icon (rendered from installer/icon.svg at build time),
# version information from the project's version, and the manifest. Windows builds only.
find_program(EK_RSVG_CONVERT rsvg-convert)
find_program(EK_ICOTOOL icotool)
if(NOT EK_RSVG_CONVERT OR NOT EK_ICOTOOL)
  message(FATAL_ERROR "rsvg-convert / icotool are missing: run scripts/install-deps")
endif()

set(EK_INSTALLER_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(EK_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")
set(EK_ICON_FILE "${EK_RESOURCE_DIR}/EkKullanici.ico")
set(EK_COPYRIGHT_YEAR 2026)
set(EK_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(EK_VERSION_QUAD_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

# One multi-size icon: 16, 24, 32 and 48 as bitmaps, 256 stored as PNG (as Windows Vista and later expect).
set(icon_sizes 16 24 32 48 256)
set(icon_pngs "")
foreach(size IN LISTS icon_sizes)
  set(png "${EK_RESOURCE_DIR}/icon-${size}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND "${EK_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${EK_INSTALLER_DIR}/icon.svg"
    DEPENDS "${EK_INSTALLER_DIR}/icon.svg" VERBATIM)
  list(APPEND icon_pngs "${png}")
endforeach()
list(POP_BACK icon_pngs icon_large)
add_custom_command(OUTPUT "${EK_ICON_FILE}"
  COMMAND "${EK_ICOTOOL}" -c -o "${EK_ICON_FILE}" ${icon_pngs} -r "${icon_large}"
  DEPENDS ${icon_pngs} "${icon_large}" VERBATIM)
add_custom_target(ek_icon DEPENDS "${EK_ICON_FILE}")

# ek_windows_resources(TARGET FILE_NAME DESCRIPTION): icon id 1, VERSIONINFO and manifest for TARGET.
function(ek_windows_resources target file_name description)
  set(EK_RESOURCE_FILE "${file_name}")
  set(EK_RESOURCE_NAME "${target}")
  set(EK_RESOURCE_DESCRIPTION "${description}")
  set(EK_MANIFEST_FILE "${EK_RESOURCE_DIR}/${target}.manifest")
  configure_file("${EK_INSTALLER_DIR}/app.manifest" "${EK_MANIFEST_FILE}" @ONLY)
  set(rc "${EK_RESOURCE_DIR}/${target}.rc")
  configure_file("${EK_INSTALLER_DIR}/resources.rc.in" "${rc}" @ONLY)
  # windres does not see that the .rc names the icon, so the dependency is stated here.
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${EK_ICON_FILE}")
  target_sources(${target} PRIVATE "${rc}")
  add_dependencies(${target} ek_icon)
endfunction()
