# quill_engine_library(NAME DEPS...): a static engine library from every .cpp in the folder.
# Engine libraries may use Qt Core and Network only; linking Widgets here is a design error.
function(quill_engine_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)   # a subsystem not written yet
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} Qt6::Core Qt6::Network ${ARGN})
endfunction()

# quill_test(NAME DEPS...): one GoogleTest executable from every *_test.cpp in the folder.
function(quill_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    QUILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # A parameterised case is listed by the name its suite gives it, without its value appended.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
