# kevra-host print: the module's host side (host/modulehost.cpp, shared with
# run) and the forms platform's scripting of user actions.
target_sources(kevra-host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../modulehost.cpp)
target_link_libraries(kevra-host PRIVATE kevra_ui)
add_dependencies(kevra-host sumario_inventario)
