# A Debian package of what `cmake --install` installs: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <developers@tarnwick.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for plain-text configuration files")
# The long description in lines of a terminal's width, as Debian's tools show it.
set(CPACK_PACKAGE_DESCRIPTION [[Tarnwick loads a configuration file into its text area with every
line break made CR LF, writes the text back byte for byte, and clears
the editor in one click. Only one copy runs at a time.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program is installed without its debug information.
set(CPACK_STRIP_FILES ON)
# The shared libraries come from the package tools; Qt's platform plugins are loaded at run
# time, so no tool finds them: without them the program cannot open its window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The toolkit's own translations: its dialogs in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
