# Installs the product, its stand-ins and their headers, and a CMake package:
#   find_package(clangbridge_lattix)  ->  clangbridge_lattix::clangbridge_lattix
include(CMakePackageConfigHelpers)

set(TAVRO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/clangbridge_lattix)
set(TAVRO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/clangbridge_lattix)

get_property(_tavro_platform_targets GLOBAL PROPERTY TAVRO_PLATFORM_TARGETS)
get_property(_tavro_platform_include_dirs GLOBAL PROPERTY TAVRO_PLATFORM_INCLUDE_DIRS)
list(REMOVE_DUPLICATES _tavro_platform_include_dirs)

# Installed libraries find each other beside themselves.
foreach(target clangbridge_lattix ${_tavro_platform_targets})
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS clangbridge_lattix ${_tavro_platform_targets}
  EXPORT clangbridge_lattixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One include root: the product's headers under tavro/internal/clang/ (public ones
# flat, the others in their source folders), each stand-in's under its own folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
  DESTINATION ${TAVRO_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp")
foreach(dir IN LISTS TAVRO_HEADER_FOLDERS)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
      DESTINATION ${TAVRO_INSTALL_INCLUDEDIR}/tavro/internal/clang
      FILES_MATCHING PATTERN "*.hpp" PATTERN "*.inc")
  endif()
endforeach()
# A stand-in without headers (liblangcompat) has no include folder.
foreach(dir IN LISTS _tavro_platform_include_dirs)
  if(IS_DIRECTORY ${dir})
    install(DIRECTORY ${dir}/ DESTINATION ${TAVRO_INSTALL_INCLUDEDIR})
  endif()
endforeach()

install(EXPORT clangbridge_lattixTargets
  NAMESPACE clangbridge_lattix::
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/clangbridge_lattixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfig.cmake
  INSTALL_DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/clangbridge_lattixConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfig.cmake
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfigVersion.cmake
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
