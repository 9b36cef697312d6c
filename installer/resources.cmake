# The Windows resources of our programs: icons (rendered from the SVG drawings here at build time),
# version information from the project's version, and the manifest. Windows builds only.
find_program(EK_RSVG_CONVERT rsvg-convert)
find_program(EK_ICOTOOL icotool)
if(NOT EK_RSVG_CONVERT OR NOT EK_ICOTOOL)
  message(FATAL_ERROR "rsvg-convert / icotool are missing: run scripts/install-deps")
endif()

set(EK_INSTALLER_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(EK_RESOURCE_DIR "${CMAKE_BINARY_DIR}/resources")
set(EK_COPYRIGHT_YEAR 2026)
set(EK_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(EK_VERSION_QUAD_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

# ek_icon(NAME SVG): one multi-size icon, EK_RESOURCE_DIR/NAME.ico, built by target ek_icon_NAME:
# 16, 24, 32 and 48 as bitmaps, 256 stored as PNG (as Windows Vista and later expect).
function(ek_icon name svg)
  set(icon_sizes 16 24 32 48 256)
  set(icon_pngs "")
  foreach(size IN LISTS icon_sizes)
    set(png "${EK_RESOURCE_DIR}/${name}-${size}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND "${EK_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${svg}"
      DEPENDS "${svg}" VERBATIM)
    list(APPEND icon_pngs "${png}")
  endforeach()
  list(POP_BACK icon_pngs icon_large)
  set(ico "${EK_RESOURCE_DIR}/${name}.ico")
  add_custom_command(OUTPUT "${ico}"
    COMMAND "${EK_ICOTOOL}" -c -o "${ico}" ${icon_pngs} -r "${icon_large}"
    DEPENDS ${icon_pngs} "${icon_large}" VERBATIM)
  add_custom_target(ek_icon_${name} DEPENDS "${ico}")
endfunction()
# The program's icon (also the installer's, scripts/package) and the diagnosis tool's own, so that
# its Start-menu shortcut can be told from the program's.
ek_icon(EkKullanici "${EK_INSTALLER_DIR}/icon.svg")
ek_icon(ekdiag "${EK_INSTALLER_DIR}/doctor_icon.svg")

# ek_windows_resources(TARGET FILE_NAME DESCRIPTION ICON): icon id 1 (ICON, a name given to ek_icon),
# VERSIONINFO and manifest for TARGET.
function(ek_windows_resources target file_name description icon)
  set(EK_ICON_FILE "${EK_RESOURCE_DIR}/${icon}.ico")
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
  add_dependencies(${target} ek_icon_${icon})
endfunction()
