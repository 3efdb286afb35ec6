# Layering check: reads every #include of every source and header of the
# layered folders, finds the file each one names the way the compiler would
# (beside the including file first, relative paths included, then on the
# include roots the libraries export), and fails when a file includes one of
# a layer it may not see. Includes that name no file of the tree (Qt, the
# standard library, SQLite, ...) are not the check's business.
#
#   cmake -DROOT=<tree> -P cmake/LayeringCheck.cmake
#
# Run by the build (target kevra_layering, part of all) and by ctest, which
# also runs it on small trees with a planted breach (tests/layering), where
# it must fail.

cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# Layers, lowest first, and what each may include besides itself. An entry
# is a layer or one file ("module/sumario_inventario.h": the host sees the
# module's entry points alone; the summary's option rules, which need Qt
# Core only, for kevra-host print --xlsx/--json).
set(layers
  platform/core platform/db platform/i18n platform/xlsx platform/ui platform/report
  lookup forms reports module host)
set(platform_all platform/core platform/db platform/i18n platform/xlsx platform/ui platform/report)
set(allowed_platform/core "")
set(allowed_platform/db platform/core)
set(allowed_platform/i18n platform/core)
set(allowed_platform/xlsx platform/core)
set(allowed_platform/ui platform/core platform/db)
set(allowed_platform/report platform/core platform/db)
set(allowed_lookup ${platform_all})
set(allowed_forms ${platform_all} lookup)
set(allowed_reports ${platform_all} lookup forms)
set(allowed_module ${platform_all} lookup forms reports)
set(allowed_host platform/core platform/db platform/ui platform/xlsx host module/sumario_inventario.h
  reports/U_RSumarioInventarioFisico_Opcoes.h)

# Where an include is looked for after the including file's own folder:
# platform/ ("ui/form.h"), the root for the folders exported under their
# own name ("lookup/...", "host/...", "module/sumario_inventario.h"), the
# folders exported as themselves ("C_Print_Form5.h") and forms/ for the
# numeric edit's folder ("numedit/NumEdit.h").
set(roots platform . forms reports module host lookup forms/numedit)

function(layer_of path out)
  set(found "")
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/")
      set(found ${layer})
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(breaches "")
set(count 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.c")
  foreach(source IN LISTS sources)
    layer_of("${source}" from)
    if(NOT from STREQUAL layer)
      continue() # a file of a deeper layer (platform/... under a top folder does not occur)
    endif()
    math(EXPR count "${count} + 1")
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
      list(GET parts 0 quote)
      list(GET parts 1 name)
      if(quote STREQUAL "<")
        set(spelled "<${name}>")
      else()
        set(spelled "\"${name}\"")
      endif()
      set(candidates "")
      if(quote STREQUAL "\"")
        list(APPEND candidates "${folder}/${name}")
      endif()
      foreach(root IN LISTS roots)
        list(APPEND candidates "${root}/${name}")
      endforeach()
      set(target "")
      foreach(candidate IN LISTS candidates)
        if(EXISTS "${ROOT}/${candidate}" AND NOT IS_DIRECTORY "${ROOT}/${candidate}")
          get_filename_component(target "${ROOT}/${candidate}" ABSOLUTE)
          file(RELATIVE_PATH target "${ROOT}" "${target}")
          break()
        endif()
      endforeach()
      if(target STREQUAL "")
        continue()
      endif()
      layer_of("${target}" to)
      if(to STREQUAL "")
        # a file of the tree outside the layers (tests, the build scripts)
        list(APPEND breaches "${source}: #include ${spelled} reaches ${target}, outside the layers")
        continue()
      endif()
      if(to STREQUAL from OR to IN_LIST allowed_${from} OR target IN_LIST allowed_${from})
        continue()
      endif()
      list(APPEND breaches "${source}: #include ${spelled} reaches ${target}: ${from} may not include ${to}")
    endforeach()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "layering: no source read under ${ROOT}")
endif()
if(breaches)
  list(LENGTH breaches n)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "layering: ${n} include(s) across the layers (docs/ARCHITECTURE.md):\n  ${text}")
endif()
message(STATUS "layering: ${count} files read, every include within its layer's reach")
