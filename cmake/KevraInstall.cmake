# Where an installed tree puts things (GNUInstallDirs: with the prefix /usr,
# the library folder is lib/<multiarch>):
#   bin/kevra-host
#   lib/<multiarch>/kevra/   the module and our shared platform libraries
#   share/kevra/             data (demo settings template)
# Every path between them is relative ($ORIGIN in RPATH, the host's own
# location for the module and data), so an installed tree runs the same
# wherever it is copied, e.g. a folder extracted from the package.
include(GNUInstallDirs)

set(KEVRA_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kevra)
set(KEVRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kevra)

# From the program's folder to the private library and the data folders.
file(RELATIVE_PATH KEVRA_BIN_TO_PRIVATE_LIBDIR
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${KEVRA_INSTALL_PRIVATE_LIBDIR})
file(RELATIVE_PATH KEVRA_BIN_TO_DATADIR
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${KEVRA_INSTALL_DATADIR})

# Installed libraries find each other in their own folder.
set(CMAKE_INSTALL_RPATH "$ORIGIN")
set(CMAKE_SKIP_INSTALL_RPATH OFF)

# The build tree mirrors the data folder, so the programs in build/bin find
# their data as the installed ones do.
set(KEVRA_BUILD_DATADIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/kevra)

# kevra_install_shared_library(TARGET): a versioned platform library
# (libkevra_x.so.MAJOR -> libkevra_x.so.MAJOR.MINOR.PATCH) in the private folder.
function(kevra_install_shared_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${target}
    LIBRARY DESTINATION ${KEVRA_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT runtime)
endfunction()
