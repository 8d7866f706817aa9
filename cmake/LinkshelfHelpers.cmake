function(linkshelf_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 reports a false -Wrestrict for plain std::string assignments once
  # they are inlined in optimised builds (GCC bug 105329); with -Werror that
  # stops every Release build. It likewise takes the std::string members of
  # aggregate-initialised case tables for "maybe uninitialized", also falsely.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
  if(LINKSHELF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One GoogleTest executable per test folder, so a folder under construction
# never stops the others from building.
function(linkshelf_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    LINKSHELF_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  linkshelf_warnings(${name})
  # Case names come from each table's name generator; the printed parameter would
  # add a byte dump (with pointers) that changes between listings.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# Qt Test files each hold one test class with its own main.
function(linkshelf_qtest source)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE linkshelf_ui Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE LINKSHELF_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  linkshelf_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
