# The Debian package (make package): the program as shipped, its desktop entry, icons,
# AppStream metadata and manual page, with dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)

# Packaging needs the program only; the tests and benchmarks stay unbuilt.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# A test build ships its twin without the test hooks, under the program's name. Stripped the way
# Debian's own tools do it; install(TARGETS) strips only what it installs itself.
add_custom_target(package_program)
if(LUMBREX_TEST_HOOKS)
  add_dependencies(package_program lumbrex-without-test-hooks)
  install(PROGRAMS $<TARGET_FILE:lumbrex-without-test-hooks> DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME lumbrex)
else()
  add_dependencies(package_program lumbrex)
  install(TARGETS lumbrex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
  --remove-section=.note --strip-unneeded
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumbrex\"
  COMMAND_ERROR_IS_FATAL ANY)")

install(FILES ${PACKAGING_DIR}/com.quendorlabs.lumbrex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/com.quendorlabs.lumbrex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "com.quendorlabs.lumbrex.*")
install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual page and changelog go in compressed, without a time stamp, as Debian policy wants.
foreach(pair "lumbrex.1|${CMAKE_INSTALL_MANDIR}/man1/lumbrex.1.gz"
             "changelog|${CMAKE_INSTALL_DOCDIR}/changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 src)
  list(GET pair 1 dest)
  install(CODE "
    set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}\")
    get_filename_component(dir \"\${dest}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${dir}\")
    execute_process(COMMAND gzip -9n -c ${PACKAGING_DIR}/${src} OUTPUT_FILE \"\${dest}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumbrex)
set(CPACK_PACKAGE_VENDOR "Quendor Labs")
set(CPACK_PACKAGE_CONTACT "Quendor Labs <support@quendorlabs.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tab bar that gathers the windows of other programs")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumbrex keeps a thin, always-on-top tab bar on an X11 desktop. Each window of a\n"
  "registered program gets a tab; clicking the tab puts that window right below\n"
  "the bar, where it follows the bar until it is moved by hand. Several bars can\n"
  "be open at once and come back at the next start.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quendorlabs.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
