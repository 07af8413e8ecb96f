# Test plumbing shared by every test folder.
#
# The private MariaDB server is a CTest fixture: db_start runs before the first test that
# needs it and db_stop after the last. Tests reach it through OXLET_TEST_DB_DIR (conn.env and
# station.conf live there); RESOURCE_LOCK keeps database tests from running at the same time,
# since they share the database "zvb".
set(OXLET_TEST_DB_DIR ${CMAKE_BINARY_DIR}/testdb CACHE INTERNAL "")
add_test(NAME db_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/db start ${OXLET_TEST_DB_DIR})
set_tests_properties(db_start PROPERTIES FIXTURES_SETUP mariadb TIMEOUT 120)
add_test(NAME db_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/db stop ${OXLET_TEST_DB_DIR})
set_tests_properties(db_stop PROPERTIES FIXTURES_CLEANUP mariadb)

# oxlet_add_tests(target [DATABASE]): registers a GoogleTest binary's tests with CTest.
#
# The environment goes on in a file of its own after discovery: gtest_discover_tests would split
# a list-valued ENVIRONMENT into separate property names and lose all but the first variable.
function(oxlet_add_tests target)
  cmake_parse_arguments(ARG "DATABASE" "" "" ${ARGN})
  set(env "OXLET_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "OXLET_BINARY_DIR=${CMAKE_BINARY_DIR}"
          "QT_QPA_PLATFORM=offscreen")
  set(properties)
  if(ARG_DATABASE)
    list(APPEND env "OXLET_TEST_DB_DIR=${OXLET_TEST_DB_DIR}")
    set(properties FIXTURES_REQUIRED mariadb RESOURCE_LOCK zvb)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS
    PROPERTIES ${properties})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${env_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
