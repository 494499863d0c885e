# The yearly CPI increase: the proposal without a database and the application
# on fresh demo databases.
add_executable(test_incremento_ipc ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_incremento_ipc.cpp)
target_link_libraries(test_incremento_ipc PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest Qt6::Test)
# The other user of the two-user case is TarvoModulo itself.
target_compile_definitions(test_incremento_ipc PRIVATE TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_incremento_ipc TarvoModulo)
tarvo_add_gtest(test_incremento_ipc)
# The contracts not renewed and the renewal run on fresh demo databases.
add_executable(test_renovacion_contratos ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_renovacion_contratos.cpp)
target_link_libraries(test_renovacion_contratos PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest)
tarvo_add_gtest(test_renovacion_contratos)
