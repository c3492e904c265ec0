# Shared build helpers: warning flags and the way libraries, test suites and benchmarks are declared.

set(GC_WARNING_FLAGS -Wall -Wextra)
if(GC_WERROR)
  list(APPEND GC_WARNING_FLAGS -Werror)
endif()

function(gc_warnings target)
  target_compile_options(${target} PRIVATE ${GC_WARNING_FLAGS})
endfunction()

# gc_sources(<out-var> <dir>...): every C/C++ source below the given folders.
function(gc_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# gc_test_suite(<name> DIRS <dir>... LIBS <lib>... [PROPERTIES <name> <value>...]): one GoogleTest
# executable from every source below DIRS; each test runs as its own CTest test, so process-wide
# singletons start fresh. PROPERTIES are further CTest properties of every test (a TIMEOUT, LABELS).
function(gc_test_suite name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;PROPERTIES" ${ARGN})
  gc_sources(srcs ${ARG_DIRS})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  gc_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock gc_test_support)
  target_compile_definitions(${name} PRIVATE
    GC_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    GC_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    # ENVIRONMENT last: its list value would swallow the properties after it.
    PROPERTIES ${ARG_PROPERTIES} ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy"
    DISCOVERY_TIMEOUT 60)
endfunction()

# gc_benchmark(<name> SOURCES <src>... LIBS <lib>...)
function(gc_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  gc_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE GC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# gc_library(<name> DIRS <dir>... PUBLIC_LIBS <lib>... INCLUDES <dir>...): a static library of every
# source below DIRS (an interface library while the folders hold no source yet).
function(gc_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LIBS;INCLUDES" ${ARGN})
  gc_sources(srcs ${ARG_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    gc_warnings(${name})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
