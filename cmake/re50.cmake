# Helpers shared by every folder under src/.
include(GoogleTest)

set(RE50_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=unused-result)

# The layers are enforced by the include path: each library sees only the headers of the
# libraries it names (and theirs), through a folder of its own under build/include/<library>/
# that holds links to its own headers as "<folder>/<file>.h". A header of a higher layer is not
# on the path of a lower one, so including it does not compile.
function(_re50_header_folder name out)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(inc "${CMAKE_BINARY_DIR}/include/${name}")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(REMOVE_RECURSE "${inc}")
  file(MAKE_DIRECTORY "${inc}/${folder}")
  foreach(h IN LISTS headers)
    get_filename_component(n "${h}" NAME)
    file(CREATE_LINK "${h}" "${inc}/${folder}/${n}" SYMBOLIC)
  endforeach()
  # Every include folder this library sees, for the layer check of the top-level list.
  set(all "${inc}")
  foreach(l IN LISTS ARGN)
    get_property(sub GLOBAL PROPERTY RE50_INCLUDES_${l})
    list(APPEND all ${sub})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set_property(GLOBAL PROPERTY RE50_INCLUDES_${name} "${all}")
  set(${out} "${inc}" PARENT_SCOPE)
endfunction()

# re50_library(name SOURCES ... LINKS ...)
# One library target per folder; headers are included as "<folder>/<file>.h".
function(re50_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  _re50_header_folder(${name} inc ${A_LINKS})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${inc}")
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  target_compile_options(${name} PRIVATE ${RE50_WARNINGS})
  target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
endfunction()

# re50_interface_library(name LINKS ...)
# A folder of headers only.
function(re50_interface_library name)
  cmake_parse_arguments(A "" "" "LINKS" ${ARGN})
  _re50_header_folder(${name} inc ${A_LINKS})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE "${inc}")
  target_link_libraries(${name} INTERFACE ${A_LINKS})
endfunction()

# re50_tests(name SOURCES ... LINKS ...)
# One GoogleTest executable per folder, run headless through CTest.
function(re50_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${RE50_TEST_INCLUDE}")
  target_compile_options(${name} PRIVATE ${RE50_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    RE50_FIXTURES_DIR="${RE50_FIXTURES_DIR}"
    RE50_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RE50_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# re50_check_layer(library header EXPECT COMPILES|FAILS)
# Compiles, at configure time, a file that includes header with exactly the include path of
# library, and stops the configuration when the outcome is not the expected one.
function(re50_check_layer library header expect)
  get_property(incs GLOBAL PROPERTY RE50_INCLUDES_${library})
  get_target_property(qt Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  string(MAKE_C_IDENTIFIER "${library}_${header}" id)
  set(src "${CMAKE_BINARY_DIR}/layercheck/${id}.cpp")
  file(WRITE "${src}" "#include ${header}\nint re50_layer_check() { return 0; }\n")
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(compiled "${CMAKE_BINARY_DIR}/layercheck/${id}"
    SOURCES "${src}"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${incs};${qt}"
    COMPILE_DEFINITIONS -fPIC
    CXX_STANDARD 20
    OUTPUT_VARIABLE log)
  if(expect STREQUAL "COMPILES" AND NOT compiled)
    message(FATAL_ERROR "layer check: ${library} must be able to include ${header}:\n${log}")
  elseif(expect STREQUAL "FAILS" AND compiled)
    message(FATAL_ERROR "layer check: ${library} can include ${header}, which lies above it")
  endif()
endfunction()
