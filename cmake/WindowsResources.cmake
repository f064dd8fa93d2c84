# The Windows programs' icon (every size Windows asks for, drawn from the SVG
# at build time), version information and manifest, linked in as resources.
find_program(PD4SB_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PD4SB_ICOTOOL icotool REQUIRED)

set(PD4SB_ICON ${PROJECT_BINARY_DIR}/windows/pd4sb.ico)
set(pngs)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${PROJECT_BINARY_DIR}/windows/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${PD4SB_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/resources/pd4sb.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/pd4sb.svg VERBATIM)
  if(size EQUAL 256)
    # The largest stays PNG inside the icon, as Windows Vista on expects.
    list(APPEND pngs --raw=${png})
  else()
    list(APPEND pngs ${png})
  endif()
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${PD4SB_ICON}
  COMMAND ${PD4SB_ICOTOOL} -c -o ${PD4SB_ICON} ${pngs}
  DEPENDS ${icon_pngs} VERBATIM)
add_custom_target(pd4sb_icon DEPENDS ${PD4SB_ICON})

# target: the program; description: what Explorer shows of it, in Russian.
function(pd4sb_windows_resources target description)
  set(PD4SB_RC_NAME ${target})
  set(PD4SB_RC_FILE ${target}.exe)
  set(PD4SB_RC_DESCRIPTION "${description}")
  set(PD4SB_RC_ICON ${PD4SB_ICON})
  set(PD4SB_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/windows/pd4sb.manifest)
  # 1.0 is 1.0.0.0 to Windows.
  set(PD4SB_RC_MINOR 0)
  set(PD4SB_RC_PATCH 0)
  if(PROJECT_VERSION_MINOR)
    set(PD4SB_RC_MINOR ${PROJECT_VERSION_MINOR})
  endif()
  if(PROJECT_VERSION_PATCH)
    set(PD4SB_RC_PATCH ${PROJECT_VERSION_PATCH})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/pd4sb.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${PD4SB_ICON};${PD4SB_RC_MANIFEST}")
  add_dependencies(${target} pd4sb_icon)
endfunction()
