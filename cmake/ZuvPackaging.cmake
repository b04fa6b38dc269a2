# What `cmake --install` puts on a machine, and the Debian package CPack makes of it:
#   cmake --build <tree> && cd <tree> && cpack -G DEB      (packaging/build-deb.sh does both)
# The program is one executable: its views are compiled into it (the QML module Zuv1, with qmlcachegen),
# its pictures are resources. The menu entry and the icon come from packaging/linux/.
include(GNUInstallDirs)
install(TARGETS zuv1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/zuv1.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/zuv1.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# On Windows: a window program (no console) with the icon of packaging/windows/; the installer is made
# from the windeployqt folder by packaging/windows/zuv1.nsi (packaging/windows/README.md).
if(WIN32)
  target_sources(zuv1 PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/zuv1.rc)
  set_target_properties(zuv1 PROPERTIES WIN32_EXECUTABLE ON)
endif()

set(ZUV_PACKAGE_MAINTAINER "zuv1 developers <zuv1-dev@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuv1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR zuv1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline-first lessons, MCQ review and exam upload for learners")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zuv1)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description (CPack puts the summary above it and indents its lines).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zuv1 is the desktop client of a school-learning service for learners of
grades R to 12. It downloads a learner's lessons once and shows them
offline, reviews multiple-choice questions, uploads exams when a network
is there, and lets administrators manage learners' profiles.")
# The shared libraries the executable links are found by dpkg-shlibdeps; the Qt Quick modules the views
# import and the platform plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program builds on Qt Quick's private accessible item (the hidden-text fields), so it runs only with
# the Qt Quick it was built against: Debian names that version qt6-declarative-abi.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-declarative-abi (= ${Qt6Quick_VERSION}), qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, qt6-qpa-plugins, fonts-lato"
)
# The sign-in token is kept in the desktop's secret service (through qtkeychain); without one it is kept
# for the running session only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin, fonts-roboto-unhinted, qt6-wayland")
include(CPack)

if(ZUV_BUILD_TESTS)
  # Makes the package from this tree and checks its fields, files, menu entry and executable.
  add_test(NAME packaging_DebContents COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-package.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(packaging_DebContents PROPERTIES TIMEOUT 300 LABELS packaging
                                                        ENVIRONMENT "${ZUV_SANITIZER_ENV}")
endif()
