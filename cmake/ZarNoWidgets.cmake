# zar_forbid_widgets(<target>)
# The target's own sources may not include a Qt Widgets header: every such
# header name (<QWidget>, <QtWidgets/QWidget>, <qwidget.h>, ...) resolves
# first to a file of the same name that stops the compile with an #error.
# The target must not reuse the shared precompiled header, which holds
# widget headers (zar_add_library's NO_WIDGETS sees to both). For libraries
# that hold data and rules without drawing (viewer_model): the compiler,
# not a review, keeps them free of widgets.

function(zar_widget_poison_dir out)
  set(dir ${PROJECT_BINARY_DIR}/zar_no_widgets)
  set(${out} ${dir} PARENT_SCOPE)
  if(EXISTS ${dir}/QtWidgets/QtWidgets)
    return()
  endif()
  set(widgetsDir "")
  set(otherDirs "")
  foreach(module Core Gui Xml Network Concurrent)
    list(APPEND otherDirs ${Qt5${module}_INCLUDE_DIRS})
  endforeach()
  foreach(inc IN LISTS Qt5Widgets_INCLUDE_DIRS)
    if(inc MATCHES "/QtWidgets/?$")
      set(widgetsDir ${inc})
    endif()
  endforeach()
  if(NOT widgetsDir)
    message(FATAL_ERROR "zar_forbid_widgets: no QtWidgets folder among ${Qt5Widgets_INCLUDE_DIRS}")
  endif()
  file(GLOB names LIST_DIRECTORIES false RELATIVE ${widgetsDir} ${widgetsDir}/*)
  foreach(name IN LISTS names)
    set(shared FALSE)
    foreach(other IN LISTS otherDirs)
      if(NOT other STREQUAL widgetsDir AND EXISTS ${other}/${name})
        set(shared TRUE)
      endif()
    endforeach()
    if(shared)
      continue()
    endif()
    set(text "#error \"${name} is a Qt Widgets header: this library is built without Qt Widgets\"\n")
    file(WRITE ${dir}/QtWidgets/${name} "${text}")
    file(WRITE ${dir}/${name} "${text}")
  endforeach()
endfunction()

function(zar_forbid_widgets target)
  zar_widget_poison_dir(dir)
  # -I comes before Qt's -isystem folders in the search order.
  target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
