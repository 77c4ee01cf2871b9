# Installation of the compiler as a host's build consumes it: the exported headers, the shared
# library and the host libraries it links, and a package configuration, so that
# find_package(QuillCompiler) gives the imported target quill::compiler.
include(CMakePackageConfigHelpers)

set(quill_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QuillCompiler)
get_property(quill_host_targets GLOBAL PROPERTY QUILL_HOST_TARGETS)

set_target_properties(quillcompiler PROPERTIES EXPORT_NAME compiler INSTALL_RPATH "$ORIGIN")
set_target_properties(${quill_host_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS quillcompiler ${quill_host_targets} EXPORT QuillCompilerTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/compiler/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT QuillCompilerTargets NAMESPACE quill:: DESTINATION ${quill_package_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuillCompilerConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QuillCompilerConfig.cmake INSTALL_DESTINATION ${quill_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuillCompilerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QuillCompilerConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/QuillCompilerConfigVersion.cmake DESTINATION ${quill_package_dir})
