# kevra-host print drives the module's screen with the forms platform's
# scripting of user actions.
target_link_libraries(kevra-host PRIVATE kevra_ui)
add_dependencies(kevra-host sumario_inventario)
# The summary's data (--xlsx, --json) and the controller's options.
target_link_libraries(kevra-host PRIVATE kevra_xlsx kevra_reports_opcoes)
