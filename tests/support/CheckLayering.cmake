# Fails when an include runs against the layering: platform < Services < UI < app, Xlib and xcb only inside
# src/platform/x11, the X11 implementations reached only by the start-up code (src/app/main.cpp) and by each
# other, widgets never in Services, and the UI's shared Widgets room never reaching into the others.
# Run with -DSOURCE_DIR=<checkout>; prints every violation and how many there were.
set(failures "")

# rule: <folder below src> <regex of forbidden include targets> <why>
set(rules
  "platform|^(Services|UI|app)/|the platform layer stands below every other"
  "Services|^(UI|app)/|services stand below the UI and the application"
  "UI|^app/|the UI stands below the application"
  "UI/Widgets|^UI/(Panel|Palette|Preferences|Windows)/|shared widgets serve every room and know none")

function(check_includes folder pattern why)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" target "${line}")
      if(target MATCHES "${pattern}")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
        list(APPEND failures "${rel}: includes ${target} (${why})")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts -1 why)
  # The pattern itself holds "|": it is everything between the first and the last field.
  string(REGEX REPLACE "^[^|]*\\|(.*)\\|[^|]*$" "\\1" pattern "${rule}")
  check_includes("${folder}" "${pattern}" "${why}")
endforeach()

file(GLOB_RECURSE service_files "${SOURCE_DIR}/src/Services/*")
foreach(f ${service_files})
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets/|QWidget|QApplication|QDialog|QMainWindow|QMessageBox|QMenu|QLabel|QPushButton|QLineEdit|QFileIconProvider|QSystemTrayIcon)")
  if(hits)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    list(APPEND failures "${rel}: includes a widget header (services have no widgets): ${hits}")
  endif()
endforeach()

file(GLOB_RECURSE src_files "${SOURCE_DIR}/src/*")
foreach(f ${src_files})
  if(f MATCHES "/src/platform/x11/")
    continue()
  endif()
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](X11/|xcb/)")
  if(hits)
    list(APPEND failures "${rel}: includes Xlib or xcb (only src/platform/x11 may): ${hits}")
  endif()
  # Everything else reaches X11 through the platform layer's facilities, which start-up hands their X11
  # implementations.
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/x11/")
  if(hits AND NOT rel STREQUAL "src/app/main.cpp")
    list(APPEND failures "${rel}: includes the X11 platform code (only start-up and src/platform/x11 may): ${hits}")
  endif()
endforeach()

list(LENGTH failures count)
if(count GREATER 0)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Layering broken, ${count} violation(s):\n${text}")
endif()
message(STATUS "layering ok")
