# kevra-host run shows the module's windows and loads the module.
target_link_libraries(kevra-host PRIVATE Qt6::Widgets)
add_dependencies(kevra-host sumario_inventario)
