# Every third-party package the suite uses, found once for all folders.

find_program(ZAR_CCACHE ccache)
if(ZAR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Precompiled headers need the sloppiness settings, or ccache misses every time.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${ZAR_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml Network Charts Concurrent Test)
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
