# The Debian package kevra-sumario-inventario_<version>_<arch>.deb, built by
# scripts/package (cpack -G DEB on a build configured with the prefix /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kevra-sumario-inventario)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kevra Sistemas")
set(CPACK_PACKAGE_CONTACT "Kevra Sistemas <suporte@kevra.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sumário de Inventário Físico (módulo e programa kevra-host)")
# The extended description in lines of at most 80 characters, as Debian
# control files have them.
set(CPACK_PACKAGE_DESCRIPTION
  "Módulo do Sumário de Inventário Físico para frigoríficos e o programa
kevra-host, que cria o banco do host (SQLite ou PostgreSQL), executa comandos
SQL, abre a tela do módulo e imprime o relatório em PDF.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must find our own libraries in the package's private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/${CMAKE_INSTALL_PREFIX}/${KEVRA_INSTALL_PRIVATE_LIBDIR})
# Fonts the reports are laid out with, and Qt's own translations (dialogs in
# the user's language); neither is seen by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n, qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_STRIP_FILES ON)
# Only what a plant installs: no tests, benchmarks or static libraries.
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};runtime;/")

install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME} COMPONENT runtime)
# The example system settings, as documentation (it holds passwords to be
# chosen by the plant: no file of ours under /etc).
install(FILES ${PROJECT_SOURCE_DIR}/host/desktop/kevra.ini.example RENAME kevra.ini
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}/examples COMPONENT runtime)
# The desktop menu's entry, the icon of the menu and the windows, bash
# completion.
install(FILES ${PROJECT_SOURCE_DIR}/host/desktop/kevra-sumario-inventario.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/host/desktop/kevra-sumario-inventario.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/host/desktop/kevra-host.bash-completion RENAME kevra-host
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT runtime)
# The manual pages and the changelog, compressed as Debian keeps them.
set(kevra_gzipped)
foreach(page kevra-host.1 kevra.ini.5 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page} VERBATIM)
  list(APPEND kevra_gzipped ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(kevra_man ALL DEPENDS ${kevra_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/man/kevra-host.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${CMAKE_BINARY_DIR}/man/kevra.ini.5.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT runtime)
install(FILES ${CMAKE_BINARY_DIR}/man/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME} COMPONENT runtime)

include(CPack)
