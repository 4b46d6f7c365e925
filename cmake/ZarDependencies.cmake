# Every third-party package the suite uses, found once for all folders.

find_program(ZAR_CCACHE ccache)
if(ZAR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # A second clone of the same commit in another folder hits the cache: paths
  # below the folder that holds both the sources and the build are hashed
  # relative to it (CCACHE_BASEDIR), and the working folder is not hashed.
  # Precompiled headers need the sloppiness settings, or ccache misses every
  # time.
  set(ZAR_CCACHE_BASEDIR ${PROJECT_SOURCE_DIR})
  cmake_path(IS_PREFIX ZAR_CCACHE_BASEDIR ${PROJECT_BINARY_DIR} NORMALIZE zar_base_holds_build)
  while(NOT zar_base_holds_build)
    cmake_path(GET ZAR_CCACHE_BASEDIR PARENT_PATH ZAR_CCACHE_BASEDIR)
    cmake_path(IS_PREFIX ZAR_CCACHE_BASEDIR ${PROJECT_BINARY_DIR} NORMALIZE zar_base_holds_build)
  endwhile()
  set(ZAR_CCACHE_ENV
      "CCACHE_BASEDIR=${ZAR_CCACHE_BASEDIR}"
      CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${ZAR_CCACHE_ENV} ${ZAR_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml Network Charts Concurrent Test)
# Qt's test target defines the build folder (QT_TESTCASE_BUILDDIR) for
# QFINDTESTDATA, which our tests do not use (ZarTest::SourceDir does the
# job); the define would make every test compilation differ between clones.
get_target_property(zar_qttest_defs Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
if(zar_qttest_defs)
  list(FILTER zar_qttest_defs EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
  set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${zar_qttest_defs}")
endif()
# rcc writes each file's modification time into the generated source: every
# target runs it through a wrapper that fixes the date (ZarRcc.sh.in).
get_target_property(ZAR_QT_RCC Qt5::rcc IMPORTED_LOCATION)
set(ZAR_RCC ${PROJECT_BINARY_DIR}/zar-rcc.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZarRcc.sh.in ${ZAR_RCC} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
find_package(TCL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmpxx gmp)
find_package(qtadvanceddocking REQUIRED)

# Tcl has no imported target in CMake's module.
if(NOT TARGET Zar::Tcl)
  add_library(Zar::Tcl INTERFACE IMPORTED)
  set_target_properties(Zar::Tcl PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${TCL_INCLUDE_PATH}"
    INTERFACE_LINK_LIBRARIES "${TCL_LIBRARY}")
endif()

get_target_property(ZAR_GRPC_CPP_PLUGIN gRPC::grpc_cpp_plugin LOCATION)
