# The Debian package (make package): the program as shipped, its desktop entry, icons,
# AppStream metadata, manual page and translations, with dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)

# Packaging needs the program only; the tests and benchmarks stay unbuilt.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# A test build ships its twin without the test hooks, under the program's name. Stripped the way
# Debian's own tools do it.
add_custom_target(package_program)
if(LUMBREX_TEST_HOOKS)
  set(PACKAGED_TARGET lumbrex-without-test-hooks)
else()
  set(PACKAGED_TARGET lumbrex)
endif()
add_dependencies(package_program ${PACKAGED_TARGET} translations)
# Every symbol bound at start, so the relocation tables can be read-only all run long.
target_link_options(${PACKAGED_TARGET} PRIVATE -Wl,-z,relro,-z,now)
install(PROGRAMS $<TARGET_FILE:${PACKAGED_TARGET}> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME lumbrex)
install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
  --remove-section=.note --strip-unneeded
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumbrex\"
  COMMAND_ERROR_IS_FATAL ANY)")

# As the build wrote them, with every language's keys (see the translations target).
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.quendorlabs.lumbrex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.quendorlabs.lumbrex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "com.quendorlabs.lumbrex.*")
install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The GNOME Shell extension that lets the program drive a GNOME Wayland session. As installed it
# is the GNOME 43-44 variant; on 45 and later the program puts the ES-module one (esm/) into the
# user's extensions, which the shell prefers.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/gnome-shell/lumbrex@lumbrex.github.io
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)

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
# One string with its own line breaks (CPack does not wrap, and would read a semicolon as a list
# separator).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lumbrex keeps a thin, always-on-top tab bar on an X11 desktop. Each window\n"
  "of a registered program gets a tab, and clicking the tab puts that window\n"
  "right below the bar, where it follows the bar until it is moved by hand.\n"
  "Several bars can be open at once and come back at the next start. The\n"
  "programs to gather are chosen in a settings window, and Lumbrex can start\n"
  "at login.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quendorlabs.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
