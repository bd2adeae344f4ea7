# The application context's data: the page files (Brotli, perfect-hash table), the bridge scripts,
# the icon and the configuration, each turned into a generated source by nolt-embed.
# On Windows the icon comes from the program's resources and the pages are never decoded.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLI_DECODER REQUIRED IMPORTED_TARGET libbrotlidec)
  find_package(PNG REQUIRED)
  target_link_libraries(nolt_host PUBLIC PkgConfig::BROTLI_DECODER PNG::PNG)
endif()
find_package(nlohmann_json REQUIRED)
target_link_libraries(nolt_host PUBLIC nlohmann_json::nlohmann_json)

set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${generated})

# nolt_embed_assets(OUT FUNCTION ROOT FILES... HASH names...): the page files under ROOT as the
# table returned by FUNCTION.
function(nolt_embed_assets out function root)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FILES;HASH")
  set(inputs "")
  foreach(name ${arg_FILES})
    list(APPEND inputs ${root}/${name})
  endforeach()
  set(hash_options "")
  foreach(name ${arg_HASH})
    list(APPEND hash_options --script-hash ${name})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND nolt-embed assets --out ${out} --function ${function} --root ${root} ${hash_options}
            ${arg_FILES}
    DEPENDS nolt-embed ${inputs}
    COMMENT "Embedding page files into ${out}" VERBATIM)
endfunction()

# nolt_embed_raw(OUT FUNCTION FILE): the file's bytes returned by FUNCTION.
function(nolt_embed_raw out function file)
  add_custom_command(OUTPUT ${out}
    COMMAND nolt-embed raw --out ${out} --function ${function} ${file}
    DEPENDS nolt-embed ${file} VERBATIM)
endfunction()

# The page files and the scripts to hash come from config/assets.json.
set(config_dir ${PROJECT_SOURCE_DIR}/config)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${config_dir}/assets.json)
file(READ ${config_dir}/assets.json assets_json)
set(ui_dir ${PROJECT_SOURCE_DIR}/ui)
function(json_list json key out)
  string(JSON count LENGTH "${json}" ${key})
  set(items "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${json}" ${key} ${i})
      list(APPEND items ${item})
    endforeach()
  endif()
  set(${out} ${items} PARENT_SCOPE)
endfunction()
json_list("${assets_json}" files page_files)
json_list("${assets_json}" scriptHashes hashed_scripts)
foreach(name ${page_files})
  if(NOT EXISTS ${ui_dir}/${name})
    message(FATAL_ERROR "ui/${name} is missing: config/assets.json lists it as a page file")
  endif()
endforeach()
nolt_embed_assets(${generated}/embedded_assets.cpp host::embedded_assets ${ui_dir}
  FILES ${page_files} HASH ${hashed_scripts})

set(compiled_sources ${generated}/embedded_assets.cpp)
function(nolt_compile_file function path)
  string(REGEX REPLACE ".*::" "" stem ${function})
  set(out ${generated}/${stem}.cpp)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing")
  endif()
  nolt_embed_raw(${out} ${function} ${path})
  set(compiled_sources ${compiled_sources} ${out} PARENT_SCOPE)
endfunction()
if(NOT WIN32)
  nolt_compile_file(host::compiled_window_icon ${PROJECT_SOURCE_DIR}/icons/icon.ico)
endif()
nolt_compile_file(host::compiled_core_bridge ${CMAKE_CURRENT_SOURCE_DIR}/bridge/core.js)
nolt_compile_file(host::compiled_dialog_bridge ${CMAKE_CURRENT_SOURCE_DIR}/bridge/dialog.js)
nolt_compile_file(host::compiled_program_config ${config_dir}/program.json)
nolt_compile_file(host::compiled_window_config ${config_dir}/window.json)
nolt_compile_file(host::compiled_permission_catalogue ${config_dir}/permissions.json)
target_sources(nolt_host PRIVATE ${compiled_sources})
