# The application context: assets, permissions, icon, configuration. Plain unit tests.
file(GLOB context_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/context_*_test.cpp)
set(fixture_site ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/site)
set(fixture_assets ${CMAKE_CURRENT_BINARY_DIR}/fixture_assets.cpp)
nolt_embed_assets(${fixture_assets} fixture::site_assets ${fixture_site}
  FILES index.html about.html docs/index.html app.js ui.js styles.css logo.png data "a b.txt"
        note.txt
  HASH ui.js app.js)
add_executable(host_context_tests ${context_test_sources} ${fixture_assets})
target_link_libraries(host_context_tests PRIVATE nolt_host GTest::gtest_main)
target_compile_definitions(host_context_tests PRIVATE
  NOLT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NOLT_FIXTURE_SITE="${fixture_site}"
  NOLT_EMBED_TOOL="$<TARGET_FILE:nolt-embed>")
nolt_discover_tests(host_context_tests PROPERTIES LABELS unit)
