# Installs the product, its stand-ins and their headers, a CMake package and a pkg-config
# file, in three components:
#   runtime      the product's shared library
#   development  its headers, the CMake package, clangbridge_lattix.pc, the .so link
#   platform     the stand-ins of the platform libraries with their headers, test hooks
#                included; a machine with the real platform libraries leaves it out
#   find_package(clangbridge_lattix)  ->  clangbridge_lattix::clangbridge_lattix
include(CMakePackageConfigHelpers)

set(TAVRO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/clangbridge_lattix)
set(TAVRO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/clangbridge_lattix)
set(TAVRO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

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

install(TARGETS clangbridge_lattix
  EXPORT clangbridge_lattixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    NAMELINK_COMPONENT development)
install(TARGETS ${_tavro_platform_targets}
  EXPORT clangbridge_lattixPlatformTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT platform)

# One include root: the product's headers under tavro/internal/clang/ (public ones
# flat, the others in their source folders), each stand-in's under its own folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
  DESTINATION ${TAVRO_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.hpp")
install(FILES ${TAVRO_BUILD_INCLUDEDIR}/tavro/internal/clang/Version.hpp
  DESTINATION ${TAVRO_INSTALL_INCLUDEDIR}/tavro/internal/clang COMPONENT development)
foreach(dir IN LISTS TAVRO_HEADER_FOLDERS)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
      DESTINATION ${TAVRO_INSTALL_INCLUDEDIR}/tavro/internal/clang COMPONENT development
      FILES_MATCHING PATTERN "*.hpp" PATTERN "*.inc")
  endif()
endforeach()
# A stand-in without headers has no include folder.
foreach(dir IN LISTS _tavro_platform_include_dirs)
  if(IS_DIRECTORY ${dir})
    install(DIRECTORY ${dir}/ DESTINATION ${TAVRO_INSTALL_INCLUDEDIR} COMPONENT platform)
  endif()
endforeach()

# The platform libraries the product's interface links, for the package's fallback to the
# platform's own libraries and for the pkg-config file.
get_target_property(_tavro_links clangbridge_lattix INTERFACE_LINK_LIBRARIES)
set(TAVRO_PUBLIC_PLATFORM_LIBS "")
foreach(lib IN LISTS _tavro_links)
  if(lib IN_LIST _tavro_platform_targets)
    list(APPEND TAVRO_PUBLIC_PLATFORM_LIBS ${lib})
  endif()
endforeach()

install(EXPORT clangbridge_lattixTargets
  NAMESPACE clangbridge_lattix::
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR} COMPONENT development)
install(EXPORT clangbridge_lattixPlatformTargets
  NAMESPACE clangbridge_lattix::
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR} COMPONENT platform)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/clangbridge_lattixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfig.cmake
  INSTALL_DESTINATION ${TAVRO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/clangbridge_lattixConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfig.cmake
  ${PROJECT_BINARY_DIR}/clangbridge_lattixConfigVersion.cmake
  DESTINATION ${TAVRO_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config: paths relative to the file's own folder, so the prefix can move.
file(RELATIVE_PATH TAVRO_PC_PREFIX "/prefix/${TAVRO_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" TAVRO_PC_PREFIX "${TAVRO_PC_PREFIX}")
set(TAVRO_PC_LIBS "-lclangbridge_lattix")
foreach(lib IN LISTS TAVRO_PUBLIC_PLATFORM_LIBS)
  string(APPEND TAVRO_PC_LIBS " -l${lib}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/clangbridge_lattix.pc.in
  ${PROJECT_BINARY_DIR}/clangbridge_lattix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/clangbridge_lattix.pc
  DESTINATION ${TAVRO_INSTALL_PKGCONFIGDIR} COMPONENT development)
