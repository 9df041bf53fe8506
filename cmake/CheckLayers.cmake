# Checks the include lines of src/ against the allowed arrows between the
# layers; run by the test Layers.Includes:
#
#   cmake -DSOURCE_DIR=<checkout> -DQT_HEADERS=<Qt's include folder> -P CheckLayers.cmake
#
# A header is found beside the including file first, then under src/; the
# folder it lies in is the layer it belongs to (src/parser/schema is part of
# the parser). Any other header is a system header; the Qt ones are sorted by
# the module folder that holds them.
#
# The arrows (keep the README's layout table in step):
#   lib         lib                                     QtCore only
#   parser      parser, lib                             QtCore only
#   syntaxer    syntaxer                                no Qt
#   components  components, lib                         no Qt Gui or Widgets
#   db          db, components, parser, lib             no Qt Gui or Widgets
#   ui          ui, lib, syntaxer/syntaxer.h            any Qt
#   editor, dba, datagen, diagram   the windows, ui, db and below, syntaxer/syntaxer.h
#   app         everything
# A folder that is not listed is held to the windows' arrows.

cmake_minimum_required(VERSION 3.25)

set(windows dba datagen diagram editor ui db components parser lib)
set(allowed_lib lib)
set(allowed_parser parser lib)
set(allowed_syntaxer syntaxer)
set(allowed_components components lib)
set(allowed_db db components parser lib)
set(allowed_ui ui parser lib)
set(allowed_windows ${windows})
set(allowed_app app ${windows})

set(qt_lib core)
set(qt_parser core)
set(qt_syntaxer none)
set(qt_components nogui)
set(qt_db nogui)

# The one header of Syntaxer that the program sees: its C interface.
set(syntaxer_interface "syntaxer/syntaxer.h")

set(src "${SOURCE_DIR}/src")
file(GLOB_RECURSE sources RELATIVE "${src}" "${src}/*.h" "${src}/*.cpp" "${src}/*.c" "${src}/*.inc")

# The layer of a path relative to src/.
function(layer_of path out)
  string(REGEX MATCH "^[^/]+" top "${path}")
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

# The Qt module of a system header: core, gui, widgets, other, or empty when
# it is not Qt's.
function(qt_module_of header out)
  set(module "")
  if(header MATCHES "^(Qt[A-Za-z]+)/")
    string(TOLOWER "${CMAKE_MATCH_1}" name)
    if(name STREQUAL "qtcore")
      set(module core)
    elseif(name STREQUAL "qtgui")
      set(module gui)
    elseif(name STREQUAL "qtwidgets")
      set(module widgets)
    else()
      set(module other)
    endif()
  elseif(header MATCHES "^Qsci/")
    set(module widgets)
  elseif(header MATCHES "^Q[A-Za-z]+$")
    if(EXISTS "${QT_HEADERS}/QtCore/${header}")
      set(module core)
    elseif(EXISTS "${QT_HEADERS}/QtGui/${header}")
      set(module gui)
    elseif(EXISTS "${QT_HEADERS}/QtWidgets/${header}")
      set(module widgets)
    else()
      set(module other)
    endif()
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(source ${sources})
  layer_of("${source}" layer)
  if(DEFINED allowed_${layer})
    set(allowed ${allowed_${layer}})
  else()
    set(allowed ${allowed_windows} ${layer})
  endif()
  if(DEFINED qt_${layer})
    set(qt_rule ${qt_${layer}})
  else()
    set(qt_rule any)
  endif()
  get_filename_component(source_dir "${src}/${source}" DIRECTORY)

  file(STRINGS "${src}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    set(target "")
    if(EXISTS "${source_dir}/${header}" AND NOT IS_DIRECTORY "${source_dir}/${header}")
      file(REAL_PATH "${source_dir}/${header}" resolved)
      file(RELATIVE_PATH target "${src}" "${resolved}")
    elseif(EXISTS "${src}/${header}" AND NOT IS_DIRECTORY "${src}/${header}")
      set(target "${header}")
    endif()

    if(target)
      if(target MATCHES "^\\.\\./")
        list(APPEND violations "src/${source}: ${line} (outside src/)")
        continue()
      endif()
      layer_of("${target}" target_layer)
      if(target_layer IN_LIST allowed)
        continue()
      endif()
      if(target STREQUAL syntaxer_interface AND NOT layer MATCHES "^(lib|parser|components|db)$")
        continue()
      endif()
      list(APPEND violations "src/${source}: ${line} (${layer} may not include ${target_layer}/)")
    elseif(NOT qt_rule STREQUAL "any")
      qt_module_of("${header}" module)
      if(NOT module)
        continue()
      endif()
      if(qt_rule STREQUAL "none" OR (qt_rule STREQUAL "core" AND NOT module STREQUAL "core")
         OR (qt_rule STREQUAL "nogui" AND module MATCHES "^(gui|widgets)$"))
        list(APPEND violations "src/${source}: ${line} (${layer} may not use Qt ${module})")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${count} include(s) cross the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "The includes of ${count} files keep to the layers")
