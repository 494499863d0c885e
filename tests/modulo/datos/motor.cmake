# The delivery-note engine on fresh demo databases.
add_executable(test_modulo_datos_motor ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_motor_albaranes.cpp)
target_link_libraries(test_modulo_datos_motor PRIVATE modulo_datos tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_modulo_datos_motor)
