# kevra_export_headers(TARGET FOLDER)
# A library exports its own folder of headers and nothing else: consumers
# write "ui/form.h" or "lookup/ComandoMarcado.h", and a library sees the
# headers of the libraries it links, never the repository root. The folder is
# reached through a link named after it in the build tree.
function(kevra_export_headers target folder)
  get_filename_component(name ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(REMOVE ${root}/${name})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# kevra_check_layering()
# Reads every include of the layered folders on every build and stops the
# build when one crosses the layers (cmake/LayeringCheck.cmake).
function(kevra_check_layering)
  add_custom_target(kevra_layering ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/LayeringCheck.cmake
    COMMENT "Checking the layers' includes"
    VERBATIM)
endfunction()
