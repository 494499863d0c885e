# The demo's contracts with a history, on a fresh demo database.
add_executable(test_demo_historia
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_demo_historia.cpp)
target_link_libraries(test_demo_historia PRIVATE modulo_facturacion modulo_datos tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_demo_historia)
