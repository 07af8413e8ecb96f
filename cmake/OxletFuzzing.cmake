# libFuzzer targets and their bounded test runs.
#
# libFuzzer needs clang while the project builds with the default compiler (g++), so each fuzzer
# is compiled and linked by one clang++ command of its own, outside CMake's toolchain. Where
# clang++ is missing the fuzzers are skipped with a message and the rest of the build goes on.
find_program(OXLET_FUZZ_CLANGXX NAMES clang++ clang++-14
  DOC "clang++ with libFuzzer, for the fuzz targets")

# oxlet_add_fuzz_test(NAME test-name
#                     [TARGET target-name]        fuzzer program and build target; default NAME
#                     SOURCES file...             the fuzz entry point and the code it drives
#                     [HEADERS file...]           further files whose change rebuilds the fuzzer
#                     [INCLUDES dir...]           include folders
#                     [LINK item...]              targets (their file and include folders) or
#                                                 plain linker arguments such as -ldl
#                     [SANITIZERS name...]        default: address undefined
#                     [RECOVER_UNDEFINED]         undefined behaviour is reported, not fatal
#                     [MAX_TIME seconds]          -max_total_time of the test run
#                     [RSS_LIMIT_MB mb]           default 2048
#                     [SEEDS dir...]              read-only seed folders
#                     [CORPUS dir]                the corpus kept from the long runs (read like the
#                                                 seeds; skipped while the folder does not exist)
#                     [NO_CORPUS]                 no corpus folder: each run starts afresh
#                     [ARGS arg...]               further libFuzzer arguments of the test run
#                     [TIMEOUT seconds])          CTest time-out, default 120
#
# Builds the fuzzer once, as part of the default build, and registers a test that runs it for
# a bounded time. New inputs found by the run go to a corpus folder in the build tree; the
# seeds in the source tree are only read.
function(oxlet_add_fuzz_test)
  cmake_parse_arguments(ARG "RECOVER_UNDEFINED;NO_CORPUS"
    "NAME;TARGET;MAX_TIME;RSS_LIMIT_MB;TIMEOUT;CORPUS"
    "SOURCES;HEADERS;INCLUDES;LINK;SANITIZERS;SEEDS;ARGS" ${ARGN})
  if(ARG_NO_CORPUS AND ARG_CORPUS)
    # libFuzzer writes what it finds into its first folder; without the build-tree corpus that
    # would be the kept corpus in the source tree.
    message(FATAL_ERROR "oxlet_add_fuzz_test(${ARG_NAME}): CORPUS needs a run corpus, drop NO_CORPUS")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "oxlet_add_fuzz_test: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "oxlet_add_fuzz_test needs NAME and SOURCES")
  endif()
  if(NOT ARG_TARGET)
    set(ARG_TARGET ${ARG_NAME})
  endif()
  if(NOT OXLET_FUZZ_CLANGXX)
    message(STATUS "clang++ not found: fuzz test ${ARG_NAME} is not built")
    return()
  endif()
  # A second call for the same fuzzer (a folder added twice) would build it twice.
  if(TARGET ${ARG_TARGET})
    message(FATAL_ERROR "oxlet_add_fuzz_test: ${ARG_TARGET} is already defined")
  endif()
  if(NOT ARG_SANITIZERS)
    set(ARG_SANITIZERS address undefined)
  endif()
  if(NOT ARG_RSS_LIMIT_MB)
    set(ARG_RSS_LIMIT_MB 2048)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()

  set(sources)
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()

  list(JOIN ARG_SANITIZERS "," sanitizers)
  set(options -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,${sanitizers})
  if("undefined" IN_LIST ARG_SANITIZERS AND NOT ARG_RECOVER_UNDEFINED)
    list(APPEND options -fno-sanitize-recover=undefined)
  endif()
  foreach(dir ${ARG_INCLUDES})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND options -I${dir})
  endforeach()
  set(link)
  foreach(item ${ARG_LINK})
    if(TARGET ${item})
      set(dirs "$<TARGET_PROPERTY:${item},INTERFACE_INCLUDE_DIRECTORIES>")
      list(APPEND options "$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},$<SEMICOLON>-I>>")
      list(APPEND link $<TARGET_FILE:${item}>)
    else()
      list(APPEND link ${item})
    endif()
  endforeach()

  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${OXLET_FUZZ_CLANGXX} ${options} ${sources} ${link} -o ${fuzzer}
    DEPENDS ${sources} ${ARG_HEADERS}
    COMMENT "Building the fuzzer ${ARG_TARGET} with clang++"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${fuzzer})

  if(NOT OXLET_BUILD_TESTS)
    return()
  endif()
  set(run_args)
  if(ARG_MAX_TIME)
    list(APPEND run_args -max_total_time=${ARG_MAX_TIME})
  endif()
  list(APPEND run_args ${ARG_ARGS} -rss_limit_mb=${ARG_RSS_LIMIT_MB} -print_final_stats=1)
  if(NOT ARG_NO_CORPUS)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    list(APPEND run_args ${corpus})
  endif()
  foreach(dir ${ARG_SEEDS})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND run_args ${dir})
  endforeach()
  if(ARG_CORPUS)
    get_filename_component(dir ${ARG_CORPUS} ABSOLUTE)
    if(IS_DIRECTORY ${dir})
      list(APPEND run_args ${dir})
    endif()
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${fuzzer} ${run_args})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
