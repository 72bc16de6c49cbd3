# One static library per source folder, built from the .cpp files in that folder,
# so that each folder's tests build only what they need.
set(KV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Deterministic float arithmetic: the software device must give the same pixels everywhere.
set(KV_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)

function(kv_module name dir)
  cmake_parse_arguments(KV "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${KV_DEPS} ${KV_LIBS})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${KV_DEPS} ${KV_LIBS})
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR}/src)
  if(sources)
    target_compile_options(${name} PRIVATE ${KV_WARNINGS} ${KV_FLOAT_FLAGS})
    target_compile_definitions(${name} PUBLIC
      KELVARA_SETTINGS_KEY="${KELVARA_SETTINGS_KEY}"
      KELVARA_MAKER_URL="${KELVARA_MAKER_URL}"
      KELVARA_NOTICE="${KELVARA_NOTICE}"
      KELVARA_VERSION="${PROJECT_VERSION}"
      KELVARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KELVARA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()

# Every tests/<dir>/*_test.cpp becomes its own test program linked with the given library,
# so a broken test in one file never stops the others from building.
function(kv_tests dir lib)
  cmake_parse_arguments(KV "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/support/*.cpp)
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    string(REPLACE "/" "_" prefix ${dir})
    set(target ${prefix}_${base})
    add_executable(${target} ${test} ${support})
    target_link_libraries(${target} PRIVATE ${lib} ${KV_LIBS} kv_testing GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_options(${target} PRIVATE ${KV_WARNINGS} ${KV_FLOAT_FLAGS})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "KELVARA_MESSAGES=stderr"
      # Cases of one program share fixture files in the build tree: never run them at once.
      RESOURCE_LOCK ${target})
  endforeach()
endfunction()
