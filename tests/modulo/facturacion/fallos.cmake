# The fault table of the billing and yearly runs: the server lost, a record held,
# a deadlock and a full disk, each met by every run.
add_executable(test_fallos_procesos ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_fallos_procesos.cpp)
target_link_libraries(test_fallos_procesos PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest Qt6::Test)
tarvo_add_gtest(test_fallos_procesos)
