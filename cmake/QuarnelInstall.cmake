# cmake --install BUILD --prefix PREFIX lays the program out as GIS command-line
# tools are laid out:
#   PREFIX/bin/quarnel-host
#   PREFIX/lib/quarnel/       the library, the platform's libraries and modules,
#                             resources/ (the dialogs' pictures, about.json)
#                             and docs/, the library's documents folder
#   PREFIX/share/doc/quarnel/ README.md and the documents (docs/ links here)
#   PREFIX/share/quarnel/r/   the R script of the cluster analysis
# Nothing of the build tree is kept: the program finds the library relative to
# itself (QUARNEL_LIBRARY_FROM_PROGRAM), the libraries find each other through
# $ORIGIN, and the library finds its pictures and documents beside itself.
include(GNUInstallDirs)

set(QUARNEL_INSTALL_LIBRARY_DIR "${CMAKE_INSTALL_LIBDIR}/quarnel")
set(QUARNEL_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quarnel")
set(QUARNEL_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATAROOTDIR}/quarnel")
foreach(dir CMAKE_INSTALL_BINDIR QUARNEL_INSTALL_LIBRARY_DIR QUARNEL_INSTALL_DOC_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix (the installed program finds its files relative to itself)")
  endif()
endforeach()
file(RELATIVE_PATH program_to_library "/${CMAKE_INSTALL_BINDIR}" "/${QUARNEL_INSTALL_LIBRARY_DIR}")
file(RELATIVE_PATH library_to_docs "/${QUARNEL_INSTALL_LIBRARY_DIR}" "/${QUARNEL_INSTALL_DOC_DIR}")

target_compile_definitions(quarnel_host_app PRIVATE QUARNEL_LIBRARY_FROM_PROGRAM="${program_to_library}")

set(installed_libraries quarnel quarnel_platform quarnel_forms quarnel_os quarnel_pdf)
if(TARGET quarnel_screen)
  list(APPEND installed_libraries quarnel_screen)
endif()
set_target_properties(quarnel-host PROPERTIES INSTALL_RPATH "$ORIGIN/${program_to_library}")
set_target_properties(${installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS quarnel-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${installed_libraries} LIBRARY DESTINATION ${QUARNEL_INSTALL_LIBRARY_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${QUARNEL_INSTALL_LIBRARY_DIR}/resources)
# The documents, without the script that makes the manual's PDF.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${QUARNEL_INSTALL_DOC_DIR} PATTERN "*.py" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QUARNEL_INSTALL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/scripts/r/cluster_for_import.R DESTINATION ${QUARNEL_INSTALL_DATA_DIR}/r)
# The dialogs' Manual buttons and the about box look in "docs" beside the
# library; it is the documentation folder, linked relatively so that the
# installed tree can be moved.
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUARNEL_INSTALL_LIBRARY_DIR}/docs\")
  file(REMOVE_RECURSE \"\${link}\")
  file(CREATE_LINK \"${library_to_docs}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> ${library_to_docs}\")
")
