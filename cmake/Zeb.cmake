# zeb_add_test(NAME LABEL <label> SOURCES <files...> LIBS <libs...>)
# A GoogleTest executable registered with CTest under one label
# (unit, scenario, interop or slow).
function(zeb_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEB_TESTS)
    return()
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test names are the suites' own generated names; the parameter's bytes
  # would only make the lines unreadable.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zeb_add_fuzzer(NAME SOURCES <files...> LIBS <libs...>)
# A libFuzzer target, built only with ZEB_FUZZ=ON (clang). Each gets a
# seed corpus directory <source dir>/fuzz/<name> when one exists.
function(zeb_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEB_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZEB_FUZZERS ${name})
endfunction()

# zeb_module(NAME LIBS <libs...>)
# The usual shape of a source folder, found by file name so that adding a file
# needs no edit here:
#   *.cpp                 the library zeb_NAME (all but the files below)
#   *_test.cpp            NAME_test, label unit
#   *_scenario_test.cpp   NAME_scenario_test, label scenario
#   *_interop_test.cpp    NAME_interop_test, label interop
#   *_slow_test.cpp       NAME_slow_test, label slow
#   *_fuzz.cpp            one libFuzzer target each, named after its file
#   main.cpp              not taken; the folder adds its program itself
function(zeb_module name)
  cmake_parse_arguments(M "" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources ${all})
  list(FILTER lib_sources EXCLUDE REGEX "(_test|_fuzz|/main)\\.cpp$")
  if(lib_sources)
    add_library(zeb_${name} STATIC ${lib_sources})
    target_include_directories(zeb_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(zeb_${name} PUBLIC ${M_LIBS})
  else()
    add_library(zeb_${name} INTERFACE)
    target_include_directories(zeb_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(zeb_${name} INTERFACE ${M_LIBS})
  endif()

  foreach(kind scenario interop slow)
    set(sources ${all})
    list(FILTER sources INCLUDE REGEX "_${kind}_test\\.cpp$")
    if(sources)
      zeb_add_test(${name}_${kind}_test LABEL ${kind} TIMEOUT 1200
        SOURCES ${sources} LIBS zeb_${name} ${M_TEST_LIBS})
    endif()
  endforeach()
  set(sources ${all})
  list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_(scenario|interop|slow)_test\\.cpp$")
  if(sources)
    zeb_add_test(${name}_test LABEL unit SOURCES ${sources} LIBS zeb_${name} ${M_TEST_LIBS})
  endif()

  set(fuzzers ${all})
  list(FILTER fuzzers INCLUDE REGEX "_fuzz\\.cpp$")
  foreach(f ${fuzzers})
    get_filename_component(fname ${f} NAME_WE)
    zeb_add_fuzzer(${fname} SOURCES ${f} LIBS zeb_${name} ${M_TEST_LIBS})
  endforeach()
endfunction()

# zeb_add_subfolders()
# Adds every folder below the current one that holds a CMakeLists.txt, so that
# a new tool or scenario group needs no edit here.
function(zeb_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
