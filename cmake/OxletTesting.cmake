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
function(oxlet_add_tests target)
  cmake_parse_arguments(ARG "DATABASE" "" "" ${ARGN})
  set(env "OXLET_SOURCE_DIR=${PROJECT_SOURCE_DIR};OXLET_BINARY_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=offscreen")
  if(ARG_DATABASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES FIXTURES_REQUIRED mariadb RESOURCE_LOCK zvb
                 ENVIRONMENT "${env};OXLET_TEST_DB_DIR=${OXLET_TEST_DB_DIR}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
