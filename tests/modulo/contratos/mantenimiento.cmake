# The maintenance base form and its windows over a fresh demo database.
add_executable(test_mantenimiento ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/mantenimiento_prueba.h
  ${CMAKE_CURRENT_LIST_DIR}/test_mantenimiento.cpp)
target_link_libraries(test_mantenimiento PRIVATE modulo_programa tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_mantenimiento)
