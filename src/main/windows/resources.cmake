# The Windows program file's resources (icon group 32512, version information, manifest), made
# by windres from config/program.json and icons/icon.ico. nolt_add_program_resources(TARGET) adds
# them to an executable.
set(config_file ${PROJECT_SOURCE_DIR}/config/program.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${config_file})
file(READ ${config_file} program_json)
string(JSON NOLT_PRODUCT GET "${program_json}" name)
string(JSON NOLT_VERSION_TEXT GET "${program_json}" version)
string(JSON authors GET "${program_json}" package authors)
string(TOLOWER "${authors}" NOLT_COMPANY)
if(NOT NOLT_VERSION_TEXT MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "config/program.json: version ${NOLT_VERSION_TEXT} is no semantic version")
endif()
set(NOLT_NUMERIC_VERSION "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(NOLT_ICON_FILE ${PROJECT_SOURCE_DIR}/icons/icon.ico)
set(NOLT_MANIFEST_FILE ${CMAKE_CURRENT_LIST_DIR}/nolt-bootstrapper.manifest)
set(NOLT_RESOURCE_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/nolt-bootstrapper.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nolt-bootstrapper.rc.in ${NOLT_RESOURCE_SCRIPT} @ONLY)
set_source_files_properties(${NOLT_RESOURCE_SCRIPT} PROPERTIES
  OBJECT_DEPENDS "${NOLT_ICON_FILE};${NOLT_MANIFEST_FILE}")

set_property(GLOBAL PROPERTY NOLT_RESOURCE_SCRIPT ${NOLT_RESOURCE_SCRIPT})
function(nolt_add_program_resources target)
  get_property(script GLOBAL PROPERTY NOLT_RESOURCE_SCRIPT)
  target_sources(${target} PRIVATE ${script})
endfunction()
