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
# A second server that serves TLS, for the tests of the encrypted link (TLS_DATABASE).
set(OXLET_TEST_TLS_DB_DIR ${CMAKE_BINARY_DIR}/testdb-tls CACHE INTERNAL "")
add_test(NAME db_tls_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/db start ${OXLET_TEST_TLS_DB_DIR} --tls)
set_tests_properties(db_tls_start PROPERTIES FIXTURES_SETUP mariadb_tls TIMEOUT 120)
add_test(NAME db_tls_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/db stop ${OXLET_TEST_TLS_DB_DIR})
set_tests_properties(db_tls_stop PROPERTIES FIXTURES_CLEANUP mariadb_tls)

# oxlet_add_tests(target [DATABASE] [TLS_DATABASE]): registers a GoogleTest binary's tests with
# CTest; DATABASE gives them the private server, TLS_DATABASE the one that serves TLS too.
#
# The environment and the fixtures go on in a file of its own after discovery: gtest_discover_tests
# would split a list-valued property into separate property names and lose all but the first.
function(oxlet_add_tests target)
  cmake_parse_arguments(ARG "DATABASE;TLS_DATABASE" "" "" ${ARGN})
  set(env "OXLET_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "OXLET_BINARY_DIR=${CMAKE_BINARY_DIR}"
          "QT_QPA_PLATFORM=offscreen")
  set(properties)
  set(fixtures)
  if(ARG_DATABASE)
    list(APPEND env "OXLET_TEST_DB_DIR=${OXLET_TEST_DB_DIR}")
    list(APPEND fixtures mariadb)
    set(properties RESOURCE_LOCK zvb)
  endif()
  if(ARG_TLS_DATABASE)
    list(APPEND env "OXLET_TEST_TLS_DB_DIR=${OXLET_TEST_TLS_DB_DIR}")
    list(APPEND fixtures mariadb_tls)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS
    PROPERTIES ${properties})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${env_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${env}\"\n"
    "                       FIXTURES_REQUIRED \"${fixtures}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
