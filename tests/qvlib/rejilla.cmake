# The grid's current row and its dataset's current record agree along every way of moving about it.
add_executable(test_qvlib_rejilla
  ${CMAKE_CURRENT_LIST_DIR}/controles_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_rejilla_registro.cpp)
target_link_libraries(test_qvlib_rejilla PRIVATE qvlib tarvo_fixture GTest::gtest Qt6::Widgets Qt6::Test)
tarvo_add_gtest(test_qvlib_rejilla)
