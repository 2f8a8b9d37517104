cmake_minimum_required(VERSION 3.20)
# Every dynamic symbol the product defines must belong to its interface; a new leak (a
# copy of a std:: or boost:: template, a helper of the library) fails the test.
#   -DLIBRARY=<path of libclangbridge_lattix.so> -DNM=<nm>
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${error}")
endif()

# Mangled prefixes: type information, virtual tables and thunks, then the nested name.
set(wrapper "^_Z(T[ISV]|T[hv][0-9n_]+)?NK?")
set(allowed
  "^HL(Initialize|Terminate)_clangbridge_lattix$"
  # The package's classes (an upper-case name after the package) and their members.
  "${wrapper}5tavro8internal5clang[0-9]+[A-Z]"
  "^_ZNKSt4hashIN5tavro8internal5clang[0-9]+[A-Z]"
  # What the inline templates of the installed headers call.
  "${wrapper}5tavro8internal5clang6values"
  "^_ZN5tavro8internal5clang5model18raiseInvalidHandleEv$"
  # The framework's templates on the package's types, their support, the messages.
  "${wrapper}6lattix"
  "${wrapper}7bedrock4core6except"
  "${wrapper}13resource_core"
  "${wrapper}5Tavro2FE"
  "${wrapper}18component_Hostlang"
  "^_Z10hxErrMsgId")
set(required
  "_ZN5tavro8internal5clang8Analysis11runAnalysesERKSt6vectorINS1_14CompileCommandESaIS4_EERKS3_IS2_SaIS2_EE"
  "_ZN5tavro8internal5clang29MetaPackageClangbridge_lattix11getInstanceEv"
  "_ZN5tavro8internal5clang5model18raiseInvalidHandleEv")

string(REPLACE "\n" ";" lines "${listing}")
set(leaks "")
set(count 0)
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  if(name STREQUAL "")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  list(APPEND names "${name}")
  set(ok FALSE)
  foreach(pattern IN LISTS allowed)
    if(name MATCHES "${pattern}")
      set(ok TRUE)
      break()
    endif()
  endforeach()
  if(NOT ok)
    list(APPEND leaks "${name}")
  endif()
endforeach()

set(missing "")
foreach(name IN LISTS required)
  if(NOT name IN_LIST names)
    list(APPEND missing "${name}")
  endif()
endforeach()

if(leaks OR missing)
  set(report "")
  foreach(name IN LISTS leaks missing)
    execute_process(COMMAND c++filt "${name}" OUTPUT_VARIABLE shown OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(name IN_LIST missing)
      string(APPEND report "  missing: ${shown}\n")
    else()
      string(APPEND report "  leaked:  ${shown}\n")
    endif()
  endforeach()
  list(LENGTH leaks leakCount)
  list(LENGTH missing missingCount)
  message(FATAL_ERROR "${leakCount} of ${count} exported symbols are not the interface, "
                      "${missingCount} interface symbols are missing:\n${report}")
endif()
message("${count} exported symbols, all of the interface")
