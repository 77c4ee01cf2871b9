# Compile options shared by every target of the project.
add_library(quill_warnings INTERFACE)
target_compile_options(quill_warnings INTERFACE -Wall -Wextra -Werror)
# GCC 12 reports std::string concatenation at -O3 as overlapping copies (a false positive of its
# restrict analysis inside libstdc++).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quill_warnings INTERFACE -Wno-restrict)
endif()
# Graph handles are polymorphic values (one virtual Set per level) without a virtual destructor;
# they are held by value and never deleted through a base, which clang warns about in containers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(quill_warnings INTERFACE -Wno-delete-non-abstract-non-virtual-dtor)
endif()

if(QUILL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# quill_host_library(NAME <target> [DEPS ...])
# A stand-in host library: every .cpp under src/, public headers under include/.
function(quill_host_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} SHARED ${sources})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE quill_warnings)
  else()
    # Header-only so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  # The stand-ins are installed with the compiler, as the host's own libraries would be there.
  set_property(GLOBAL APPEND PROPERTY QUILL_HOST_TARGETS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${target})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# quill_gtest_suite(<target> [LIBS ...])
# One test executable per folder: every .cpp of the calling folder.
function(quill_gtest_suite target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main quill_warnings)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()
