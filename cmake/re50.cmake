# Helpers shared by every folder under src/.
include(GoogleTest)

set(RE50_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# re50_library(name SOURCES ... LINKS ...)
# One library target per folder; headers are included as "<folder>/<file>.h".
function(re50_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  target_compile_options(${name} PRIVATE ${RE50_WARNINGS})
  target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
endfunction()

# re50_interface_library(name LINKS ...)
# A folder of headers only.
function(re50_interface_library name)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} INTERFACE ${A_LINKS})
endfunction()

# re50_tests(name SOURCES ... LINKS ...)
# One GoogleTest executable per folder, run headless through CTest.
function(re50_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${RE50_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    RE50_FIXTURES_DIR="${RE50_FIXTURES_DIR}"
    RE50_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RE50_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
