# One object library per subsystem folder. Object libraries keep every
# translation unit, so the static registrars that fill the name registries
# are never dropped by the linker.
#
#   ombry_subsystem(NAME DEPS dep... [LIBS lib...] [TEST_LIBS lib...])
#
# Sources are the folder's *.cpp files; *_test.cpp files form the test
# executable NAME_tests, linked with the objects of NAME and of every
# subsystem it depends on (transitively).
function(ombry_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)

  if(NOT sources)
    # A folder whose code is all in headers still gets its object library.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(ombry_${name} OBJECT ${sources})
  target_include_directories(ombry_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(ombry_${name} PUBLIC ${ARG_LIBS})
  endif()

  set(closure ${name})
  set(libs ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    get_property(depClosure GLOBAL PROPERTY OMBRY_CLOSURE_${dep})
    get_property(depLibs GLOBAL PROPERTY OMBRY_LIBS_${dep})
    list(APPEND closure ${depClosure})
    list(APPEND libs ${depLibs})
    target_include_directories(ombry_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  if(libs)
    list(REMOVE_DUPLICATES libs)
  endif()
  set_property(GLOBAL PROPERTY OMBRY_CLOSURE_${name} ${closure})
  set_property(GLOBAL PROPERTY OMBRY_LIBS_${name} ${libs})

  if(OMBRY_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    foreach(member IN LISTS closure)
      target_link_libraries(${name}_tests PRIVATE ombry_${member})
    endforeach()
    target_link_libraries(${name}_tests PRIVATE ${libs} ${ARG_TEST_LIBS} GTest::gtest_main GTest::gmock)
    # Exported so that the fake host inside a test can answer the add-in's call-backs.
    set_target_properties(${name}_tests PROPERTIES ENABLE_EXPORTS ON)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# The objects of the given subsystems and of everything they depend on.
function(ombry_closure out)
  set(all)
  foreach(name IN LISTS ARGN)
    get_property(c GLOBAL PROPERTY OMBRY_CLOSURE_${name})
    list(APPEND all ${c})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()
