# Shared target set-up: one static library per subsystem folder, one test
# executable per folder, every target on the same precompiled Qt headers.

include(ZarNoWidgets)

add_library(zar_qt INTERFACE)
target_link_libraries(zar_qt INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Xml Qt5::Network Qt5::Concurrent Threads::Threads)
target_include_directories(zar_qt INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# gRPC's targets compile with -pthread (which defines _REENTRANT); every
# target gets it so that all of them can share one precompiled header.
target_compile_options(zar_qt INTERFACE -pthread)
target_link_options(zar_qt INTERFACE -pthread)
target_compile_definitions(zar_qt INTERFACE
  QT_NO_KEYWORDS QT_DEPRECATED_WARNINGS QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

# The precompiled header is built once and reused by every target, which
# keeps a clean build affordable on a 2-core machine.
add_library(zar_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/ZarPch.cpp)
target_link_libraries(zar_pch PUBLIC zar_qt)
# Named as an include, not by its absolute path, so that the generated
# header (and the compiled one) are the same in every clone.
target_precompile_headers(zar_pch PRIVATE [["cmake/ZarPch.h"]])
set_target_properties(zar_pch PROPERTIES AUTOMOC OFF)

function(zar_use_pch target)
  target_precompile_headers(${target} REUSE_FROM zar_pch)
endfunction()

# Libraries and programs are compiled in batches of sources (unity build):
# the Qt and gRPC headers are parsed once per batch instead of once per file.
# File-local names must therefore be unique within a folder. Test suites are
# compiled file by file (their helpers repeat freely, and they change most).
option(ZAR_UNITY_BUILD "Compile libraries and programs in batches" ON)
function(zar_unity target)
  if(ZAR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# zar_target_defaults(<target> [NO_PCH])
function(zar_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(NOT "NO_PCH" IN_LIST ARGN)
    zar_use_pch(${target})
  endif()
  set_target_properties(${target} PROPERTIES AUTORCC_EXECUTABLE ${ZAR_RCC})
endfunction()

# The level of library zar_<name> in ZAR_LIBRARY_LEVELS (1 is the lowest),
# or 0 when it has none.
function(zar_library_level name out)
  set(number 0)
  foreach(level IN LISTS ZAR_LIBRARY_LEVELS)
    math(EXPR number "${number} + 1")
    string(REPLACE " " ";" names "${level}")
    if(name IN_LIST names)
      set(${out} ${number} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} 0 PARENT_SCOPE)
endfunction()

# Stops the configure when library zar_<name> has no level, or names a
# library of the suite on its own level or above.
function(zar_check_levels name)
  zar_library_level(${name} own)
  if(own EQUAL 0)
    message(FATAL_ERROR "zar_${name} has no library level: add \"${name}\" to ZAR_LIBRARY_LEVELS "
                        "in the top-level CMakeLists.txt.")
  endif()
  foreach(dep IN LISTS ARGN)
    if(NOT dep MATCHES "^zar_(.+)$" OR dep STREQUAL "zar_qt")
      continue()
    endif()
    set(depName ${CMAKE_MATCH_1})
    zar_library_level(${depName} level)
    if(level EQUAL 0)
      message(FATAL_ERROR "zar_${name} links zar_${depName}, which has no library level: add "
                          "\"${depName}\" to ZAR_LIBRARY_LEVELS in the top-level CMakeLists.txt.")
    elseif(NOT level LESS own)
      message(FATAL_ERROR "zar_${name} (library level ${own}) may not link zar_${depName} (level ${level}): "
                          "a library links only libraries of lower levels (ZAR_LIBRARY_LEVELS in the "
                          "top-level CMakeLists.txt).")
    endif()
  endforeach()
endfunction()

# zar_add_library(<folder> [NO_WIDGETS] SOURCES ... [DEPS ...])
# Creates the static library zar_<folder>, which may link only libraries of
# lower levels. With NO_WIDGETS its sources cannot include a Qt Widgets
# header (zar_forbid_widgets, without the shared precompiled header).
function(zar_add_library name)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  zar_check_levels(${name} ${ARG_DEPS})
  add_library(zar_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(zar_${name} PUBLIC zar_qt ${ARG_DEPS})
  if(ARG_NO_WIDGETS)
    zar_target_defaults(zar_${name} NO_PCH)
    zar_forbid_widgets(zar_${name})
  else()
    zar_target_defaults(zar_${name})
  endif()
  zar_unity(zar_${name})
endfunction()

# zar_add_program(<target> SOURCES ... [DEPS ...])
function(zar_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zar_qt ${ARG_DEPS})
  zar_target_defaults(${name})
  zar_unity(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# zar_add_test_suite(<folder> SOURCES ... [LIBS ...] [ENV ...])
# One executable per folder; every class registered with ZAR_TEST(Class)
# becomes its own CTest case, so failures are named and cases run in parallel.
function(zar_add_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  set(exe tst_${name})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE zar_testsupport Qt5::Test ${ARG_LIBS})
  zar_target_defaults(${exe})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(classes "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    file(STRINGS ${abs} lines REGEX "^ZAR_TEST\\([A-Za-z_0-9]+\\)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^ZAR_TEST\\(([A-Za-z_0-9]+)\\).*" "\\1" cls "${line}")
      list(APPEND classes ${cls})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
  endforeach()
  if(NOT classes)
    message(FATAL_ERROR "Test suite ${name} registers no test class")
  endif()
  foreach(cls IN LISTS classes)
    add_test(NAME ${name}.${cls} COMMAND ${exe} ${cls})
    set_tests_properties(${name}.${cls} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZAR_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}")
  endforeach()
endfunction()

# zar_add_proto_library(<target> PROTOS ...)
# Compiles .proto files into a static library of messages and gRPC stubs.
# Generated headers are heavy: include them only in .cpp files.
function(zar_add_proto_library target)
  cmake_parse_arguments(ARG "" "" "PROTOS" ${ARGN})
  add_library(${target} STATIC ${ARG_PROTOS})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf gRPC::grpc++)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  protobuf_generate(TARGET ${target} LANGUAGE cpp
    IMPORT_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
    PROTOC_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  protobuf_generate(TARGET ${target} LANGUAGE grpc
    GENERATE_EXTENSIONS .grpc.pb.h .grpc.pb.cc
    PLUGIN "protoc-gen-grpc=${ZAR_GRPC_CPP_PLUGIN}"
    IMPORT_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
    PROTOC_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
