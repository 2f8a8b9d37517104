# The links document does not depend on the number of clang workers: the commands of
# this build's compilation database whose file matches PATTERN, analysed with one worker
# and with fifteen, give the same bytes. The project folder PROJECT holds no build folder,
# whose files other tests change meanwhile.
#   cmake -DEXAMPLE=... -DDATABASE=... -DPATTERN=... -DPROJECT=... -DWORK_DIR=... -P SameLinks.cmake
cmake_minimum_required(VERSION 3.20)

file(READ ${DATABASE} database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
set(selected "")
foreach(i RANGE ${last})
  string(JSON entry GET "${database}" ${i})
  string(JSON source GET "${entry}" file)
  if(source MATCHES "${PATTERN}")
    list(APPEND selected "${entry}")
  endif()
endforeach()
list(LENGTH selected n)
if(n EQUAL 0)
  message(FATAL_ERROR "no command of ${DATABASE} matches ${PATTERN}")
endif()
list(JOIN selected ",\n" body)
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/compile_commands.json "[\n${body}\n]\n")

foreach(jobs 1 15)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env CLANGBRIDGE_JOBS=${jobs}
            ${EXAMPLE} ${WORK_DIR}/compile_commands.json --project ${PROJECT}
            --json ${WORK_DIR}/links-${jobs}.json
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${jobs} workers: failed (${rc})\n${out}")
  endif()
endforeach()
file(SHA256 ${WORK_DIR}/links-1.json one)
file(SHA256 ${WORK_DIR}/links-15.json fifteen)
file(SIZE ${WORK_DIR}/links-1.json size)
if(NOT one STREQUAL fifteen)
  message(FATAL_ERROR "the links documents of 1 and 15 workers differ: ${WORK_DIR}/links-*.json")
endif()
message("${n} commands: the same ${size} bytes with 1 and with 15 workers")
