# Tests of the drawn button, the busy bar and the form container. The pictures
# they render are left in the build tree to be looked at.
add_executable(test_qvlib_botones
  ${CMAKE_CURRENT_LIST_DIR}/botones_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/botones_comun.h
  ${CMAKE_CURRENT_LIST_DIR}/test_qvboton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_distbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_qvformcontainer.cpp)
target_link_libraries(test_qvlib_botones PRIVATE qvlib GTest::gtest Qt6::Widgets Qt6::Test)
target_compile_definitions(test_qvlib_botones PRIVATE
  BOTONES_ARTEFACTOS="${CMAKE_CURRENT_BINARY_DIR}/artefactos")
tarvo_add_gtest(test_qvlib_botones)
