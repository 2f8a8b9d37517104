# Warning and sanitizer settings shared by every target of the project.
function(tavro_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TAVRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TAVRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(TAVRO_TSAN)
  if(TAVRO_SANITIZE)
    message(FATAL_ERROR "TAVRO_TSAN and TAVRO_SANITIZE exclude each other")
  endif()
  # The destructors' fences after a seq_cst store add nothing the sanitizer must see.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(TAVRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVRO_FUZZ needs clang, e.g. CXX=clang++-14")
  endif()
  if(TAVRO_SANITIZE OR TAVRO_TSAN)
    message(FATAL_ERROR "TAVRO_FUZZ brings its own sanitizers")
  endif()
  # Everything is instrumented for coverage; only the fuzz targets link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# clang's sanitizer and fuzzer runtimes come in a package of their own: without it the
# configuration stops here rather than at the first link.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (TAVRO_SANITIZE OR TAVRO_FUZZ))
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address,undefined)
  if(TAVRO_FUZZ)
    # The fuzzer's runtime brings main.
    list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_DEFINITIONS -DTAVRO_FUZZER_MAIN)
  endif()
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const*, std::size_t) { return 0; }
    #ifndef TAVRO_FUZZER_MAIN
    int main() { return 0; }
    #endif
    ]] TAVRO_CLANG_RUNTIMES_FOUND)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(NOT TAVRO_CLANG_RUNTIMES_FOUND)
    message(FATAL_ERROR "clang's sanitizer runtimes are missing: install the Debian package "
      "libclang-rt-14-dev (SETUP_ALL=1 scripts/setup does)")
  endif()
endif()

# tavro_add_platform_library(<name> SOURCES ... [DEPS ...]): one stand-in library,
# lib<name>.so, with its public headers in include/ beside its CMakeLists.txt.
# Every stand-in is installed and exported with the product.
function(tavro_add_platform_library name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/clangbridge_lattix>)
  if(P_DEPS)
    target_link_libraries(${name} PUBLIC ${P_DEPS})
  endif()
  tavro_target_defaults(${name})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  set_property(GLOBAL APPEND PROPERTY TAVRO_PLATFORM_TARGETS ${name})
  # A stand-in without headers of its own (a load-time dependency only) installs none.
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set_property(GLOBAL APPEND PROPERTY TAVRO_PLATFORM_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
endfunction()
