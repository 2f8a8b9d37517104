# One row of the package tests (see CMakeLists.txt), run as a CMake script:
#   -DROW -DBUILD_DIR -DWORK_DIR -DSOURCE_DIR -DPROJECT_DIR -DCXX_COMPILER -DCXX_FLAGS -DVERSION
cmake_minimum_required(VERSION 3.20)

set(prefix ${WORK_DIR}/prefix)
set(components runtime development platform)

# Runs a command; its output is shown only when it fails, or when it is the row's result.
function(run)
  cmake_parse_arguments(R "SHOW;FAILS" "OUTPUT" "" ${ARGN})
  execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(R_FAILS AND rc EQUAL 0)
    message(FATAL_ERROR "succeeded, expected to fail: ${R_UNPARSED_ARGUMENTS}\n${out}")
  elseif(NOT R_FAILS AND NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${R_UNPARSED_ARGUMENTS}\n${out}")
  endif()
  if(R_SHOW)
    message("${out}")
  endif()
  if(R_OUTPUT)
    set(${R_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# The installed package needs only its public dependencies: nlohmann-json is not one.
set(installed -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON)

# Configures, builds and runs the consumer project in <dir> with the given settings. The
# build starts afresh, unless KEEP: then a rerun rebuilds only what changed.
function(consume dir)
  cmake_parse_arguments(C "KEEP" "" "" ${ARGN})
  set(build ${WORK_DIR}/${dir})
  if(NOT C_KEEP)
    file(REMOVE_RECURSE ${build})
  endif()
  file(MAKE_DIRECTORY ${build}/run)
  run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build} -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" ${C_UNPARSED_ARGUMENTS})
  run(${CMAKE_COMMAND} --build ${build} --parallel 4)
  # The installed libraries come first (a build of its own finds its libraries by RUNPATH).
  set(path "$ENV{LD_LIBRARY_PATH}")
  if(prefix)
    set(path "${prefix}/lib:${path}")
  endif()
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${path} ${build}/messages SHOW)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${path} ${build}/analysis ${build}/run SHOW)
endfunction()

function(expect_files root)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${root}/${file} AND NOT IS_SYMLINK ${root}/${file})
      message(FATAL_ERROR "${root}: ${file} is missing")
    endif()
  endforeach()
endfunction()

function(expect_soname library soname)
  run(readelf -d ${library} OUTPUT dynamic)
  if(NOT dynamic MATCHES "Library soname: \\[${soname}\\]")
    message(FATAL_ERROR "${library}: soname is not ${soname}")
  endif()
endfunction()

# The README's first C++ block that holds `text`, into `out`.
function(readme_block text out)
  file(READ ${SOURCE_DIR}/README.md readme)
  while(TRUE)
    string(FIND "${readme}" "```cpp\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no C++ block holding ${text}")
    endif()
    math(EXPR start "${start} + 7")
    string(SUBSTRING "${readme}" ${start} -1 readme)
    string(FIND "${readme}" "```" end) # also the end of an indented block
    string(SUBSTRING "${readme}" 0 ${end} block)
    string(FIND "${block}" "${text}" found)
    if(NOT found EQUAL -1)
      set(${out} "${block}" PARENT_SCOPE)
      return()
    endif()
    string(SUBSTRING "${readme}" ${end} -1 readme)
  endwhile()
endfunction()

if(ROW STREQUAL "install")
  # Each component into a folder of its own, and all of them, one by one, into the prefix.
  # Only its own folders: the rows that need no install may be running. The product
  # without the stand-ins goes to a prefix of its own too.
  file(REMOVE_RECURSE ${prefix} ${WORK_DIR}/component ${WORK_DIR}/product_only)
  foreach(component IN LISTS components)
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component}
      --prefix ${WORK_DIR}/component/${component})
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${prefix})
    if(NOT component STREQUAL "platform")
      run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component}
        --prefix ${WORK_DIR}/product_only)
    endif()
  endforeach()

elseif(ROW STREQUAL "components")
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  foreach(component IN LISTS components)
    file(GLOB_RECURSE found RELATIVE ${WORK_DIR}/component/${component}
      LIST_DIRECTORIES false ${WORK_DIR}/component/${component}/*)
    set(files_${component} "${found}")
  endforeach()
  # runtime: the product's library alone.
  set(expected lib/libclangbridge_lattix.so.${VERSION} lib/libclangbridge_lattix.so.${major})
  list(SORT expected)
  list(SORT files_runtime)
  if(NOT files_runtime STREQUAL expected)
    message(FATAL_ERROR "runtime installs ${files_runtime}, expected ${expected}")
  endif()
  expect_soname(${WORK_DIR}/component/runtime/lib/libclangbridge_lattix.so.${VERSION}
    libclangbridge_lattix.so.${major})
  # development: headers, the CMake package, the pkg-config file, the link; no library.
  expect_files(${WORK_DIR}/component/development
    lib/libclangbridge_lattix.so
    include/clangbridge_lattix/tavro/internal/clang/Analysis.hpp
    include/clangbridge_lattix/tavro/internal/clang/Version.hpp
    include/clangbridge_lattix/tavro/internal/clang/messages/Exception.hpp
    lib/cmake/clangbridge_lattix/clangbridge_lattixConfig.cmake
    lib/cmake/clangbridge_lattix/clangbridge_lattixConfigVersion.cmake
    lib/cmake/clangbridge_lattix/clangbridge_lattixTargets.cmake
    lib/pkgconfig/clangbridge_lattix.pc)
  foreach(file IN LISTS files_development)
    if(file MATCHES "\\.so\\.|^include/clangbridge_lattix/(lattix|bedrock|br|hx)/")
      message(FATAL_ERROR "development installs ${file}")
    endif()
  endforeach()
  # platform: the stand-ins, versioned, with their headers and test hooks; nothing of the product.
  expect_files(${WORK_DIR}/component/platform
    include/clangbridge_lattix/lattix/ModelElement.hpp
    include/clangbridge_lattix/lattix/test/Hooks.hpp
    lib/cmake/clangbridge_lattix/clangbridge_lattixPlatformTargets.cmake)
  foreach(file IN LISTS files_platform)
    if(file MATCHES "clangbridge_lattix\\.so|tavro/internal/clang/")
      message(FATAL_ERROR "platform installs ${file}")
    endif()
    if(file MATCHES "^lib/lib([a-z_]+)\\.so\\.${VERSION}$")
      expect_soname(${WORK_DIR}/component/platform/${file} lib${CMAKE_MATCH_1}.so.${major})
      expect_files(${WORK_DIR}/component/platform lib/lib${CMAKE_MATCH_1}.so.${major}
        lib/lib${CMAKE_MATCH_1}.so)
      set(versioned_platform TRUE)
    endif()
  endforeach()
  if(NOT versioned_platform)
    message(FATAL_ERROR "platform installs no versioned library: ${files_platform}")
  endif()

elseif(ROW STREQUAL "find_package_version")
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" wanted "${VERSION}")
  consume(find_package ${installed} -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_VERSION=${wanted})

elseif(ROW STREQUAL "version_refused")
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  math(EXPR other "${major} + 1")
  run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}/version_refused -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_VERSION=${other}.0 FAILS OUTPUT out)
  if(NOT out MATCHES "compatible")
    message(FATAL_ERROR "no word of the version:\n${out}")
  endif()

elseif(ROW STREQUAL "platform_elsewhere")
  # The product without its stand-ins; the platform libraries come from another prefix,
  # as the platform's own would.
  set(platform ${WORK_DIR}/component/platform)
  set(prefix ${WORK_DIR}/product_only)
  set(ENV{LD_LIBRARY_PATH} ${platform}/lib)
  consume(platform_elsewhere ${installed} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_LIBRARY_PATH=${platform}/lib
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -I${platform}/include/clangbridge_lattix")
  file(STRINGS ${WORK_DIR}/platform_elsewhere/CMakeCache.txt found
    REGEX "^clangbridge_lattix_lattix_LIBRARY")
  if(NOT found MATCHES "${platform}/lib/liblattix")
    message(FATAL_ERROR "the platform's lattix was not looked up: ${found}")
  endif()

elseif(ROW STREQUAL "pkg_config")
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(pkg-config --cflags --libs clangbridge_lattix OUTPUT flags)
  if(NOT flags MATCHES "^-I${prefix}/include/clangbridge_lattix -L${prefix}/lib -lclangbridge_lattix "
     OR flags MATCHES "//|/\\./|/\\.\\./")
    message(FATAL_ERROR "unclean paths from pkg-config: ${flags}")
  endif()
  consume(pkg_config ${installed} -DCONSUMER_MODE=pkg_config)

elseif(ROW STREQUAL "clashing_headers")
  consume(clashing_headers ${installed} -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_CLASH=ON)

elseif(ROW STREQUAL "add_subdirectory")
  # Its own build of the library, unoptimised, without debug information or sanitizers:
  # only whether it builds and runs matters here, and quickly. The installed package
  # stays out of its way. The build is kept: a rerun rebuilds only what changed.
  set(prefix "")
  set(build ${WORK_DIR}/add_subdirectory)
  consume(add_subdirectory KEEP -DCONSUMER_MODE=subdirectory -DLIBRARY_SOURCE_DIR=${SOURCE_DIR}
    -DCONSUMER_CLASH=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0
    -DCMAKE_CXX_FLAGS= -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -UTAVRO_INSTALL)
  run(${CMAKE_COMMAND} --build ${build} --target help OUTPUT targets)
  if(targets MATCHES "_test|_tests|bench_|analyze_example")
    message(FATAL_ERROR "the subproject defines its tests, benchmarks or example:\n${targets}")
  endif()
  # The parent's install takes none of the library's files, unless TAVRO_INSTALL asks.
  set(sub_prefix ${WORK_DIR}/add_subdirectory-prefix)
  file(REMOVE_RECURSE ${sub_prefix})
  run(${CMAKE_COMMAND} --install ${build} --prefix ${sub_prefix})
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${sub_prefix}/*)
  if(files)
    message(FATAL_ERROR "the parent's install takes the subproject's files:\n${files}")
  endif()
  run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build} -DTAVRO_INSTALL=ON)
  run(${CMAKE_COMMAND} --build ${build} --parallel 4) # relinked for the install's run path
  run(${CMAKE_COMMAND} --install ${build} --prefix ${sub_prefix} --component runtime)
  expect_files(${sub_prefix} lib/libclangbridge_lattix.so.0)

elseif(ROW STREQUAL "top_level_options")
  set(build ${WORK_DIR}/top_level_options)
  file(REMOVE_RECURSE ${build})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G Ninja -DBUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON OUTPUT out)
  if(NOT out MATCHES "Benchmarks skipped: Google Benchmark not found")
    message(FATAL_ERROR "no word of the skipped benchmarks:\n${out}")
  endif()
  file(STRINGS ${build}/CMakeCache.txt type REGEX "^CMAKE_BUILD_TYPE:")
  if(NOT type MATCHES "=RelWithDebInfo$")
    message(FATAL_ERROR "default build type: ${type}")
  endif()
  run(ctest -N --test-dir ${build} OUTPUT tests)
  if(NOT tests MATCHES "Total Tests: 0")
    message(FATAL_ERROR "BUILD_TESTING=OFF still defines tests:\n${tests}")
  endif()

elseif(ROW STREQUAL "readme_program")
  # The README's smallest program and its function that reads a trace output, as they
  # stand there, built against the installed package and run on a C file without faults:
  # the program prints the version and the counts, the function every mapped position.
  readme_block("int main(" program)
  readme_block("void printPositions(" positions)
  set(build ${WORK_DIR}/readme_program)
  file(REMOVE_RECURSE ${build})
  file(WRITE ${build}/main.cpp "${program}\n")
  file(WRITE ${build}/readme_trace.inc "${positions}\n")
  file(WRITE ${build}/run/hello.c "static int twice(int v) { return 2 * v; }\nint main(void) { return twice(1); }\n")
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer/readme -B ${build} -G Ninja ${installed}
    -DCMAKE_PREFIX_PATH=${prefix} -DREADME_PROGRAM=${build}/main.cpp
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
  run(${CMAKE_COMMAND} --build ${build})
  run(${build}/links_demo ${build}/run/hello.c SHOW OUTPUT out)
  if(NOT out MATCHES "^clangbridge_lattix ${VERSION}: 2 references, 0 diagnostics\n$")
    message(FATAL_ERROR "unexpected output of the README's program:\n${out}")
  endif()
  run(${build}/trace_demo ${build}/run/hello.c SHOW OUTPUT out)
  if(NOT out MATCHES "^${build}/run/hello.c:1:1 -> bytes 0 to [0-9]+\n(${build}/run/hello.c:[12]:[0-9]+ -> bytes [0-9]+ to [0-9]+\n)+$")
    message(FATAL_ERROR "unexpected output of the README's printPositions:\n${out}")
  endif()

else()
  message(FATAL_ERROR "unknown row ${ROW}")
endif()
