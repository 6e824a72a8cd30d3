# What `cmake --install` puts where, and the release package.
#
# Native build: P/bin/simhost, the module in P/lib/kx-composite/ (where
# simhost looks for it when --effect is not given) with the OpenImageIO
# module beside it and the manual page
# P/share/man/man1/simhost.1, made from the program's own --help.
# Windows build: the package a maintainer hands over, made by CPack (`make
# release`): Composite.aex, the maintainer's read-me, the licence and the
# version, in KXComposite-<version>-win64.zip.
include(GNUInstallDirs)
set(KX_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/kx-composite)

# The two places simhost looks for the module, relative to its own folder:
# in its build tree, then where `cmake --install` puts it (native only).
file(RELATIVE_PATH kx_build_module_dir
  ${CMAKE_CURRENT_BINARY_DIR}/simhost ${CMAKE_CURRENT_BINARY_DIR}/Composite)
file(RELATIVE_PATH kx_installed_module_dir
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KX_INSTALL_MODULE_DIR})
target_compile_definitions(simhost_cli_lib PRIVATE
  KX_BUILD_EFFECT="${kx_build_module_dir}/$<TARGET_FILE_NAME:Composite>"
  KX_INSTALLED_EFFECT="$<$<NOT:$<BOOL:${WIN32}>>:${kx_installed_module_dir}/$<TARGET_FILE_NAME:Composite>>")

# The OpenImageIO module (simhost/image/FootageModule.h) beside the effect's:
# simhost looks for it there, relative to its own folder, before the build's.
if(TARGET simhost_footage)
  target_compile_definitions(simhost_image PRIVATE
    KX_INSTALLED_FOOTAGE="${kx_installed_module_dir}/$<TARGET_FILE_NAME:simhost_footage>")
endif()

if(NOT WIN32)
  install(TARGETS simhost_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS Composite LIBRARY DESTINATION ${KX_INSTALL_MODULE_DIR})
  if(TARGET simhost_footage)
    install(TARGETS simhost_footage LIBRARY DESTINATION ${KX_INSTALL_MODULE_DIR})
  endif()

  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(kx_man_page ${CMAKE_CURRENT_BINARY_DIR}/man/simhost.1)
  add_custom_command(OUTPUT ${kx_man_page}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/simhost/man/make_man_page.py
            $<TARGET_FILE:simhost_cli> ${PROJECT_VERSION} ${kx_man_page}
    DEPENDS simhost_cli Composite ${PROJECT_SOURCE_DIR}/simhost/man/make_man_page.py
    COMMENT "Writing the manual page from simhost --help and simhost modes"
    VERBATIM)
  add_custom_target(simhost_man ALL DEPENDS ${kx_man_page})
  install(FILES ${kx_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  return()
endif()

# Packing needs only the module built: not the test programs or simhost.exe.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(kx_version_file ${CMAKE_CURRENT_BINARY_DIR}/VERSION.txt)
file(CONFIGURE OUTPUT ${kx_version_file} CONTENT "KX Composite @PROJECT_VERSION@\n")
install(TARGETS Composite LIBRARY DESTINATION .)
install(FILES packaging/README.txt LICENSE.txt ${kx_version_file} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME KXComposite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME KXComposite-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
include(CPack)
