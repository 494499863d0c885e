# The CPI increase of TarvoModulo with others about: two programs applying it at
# once, and the connection to the database lost in the middle (a server of its own, killed).
add_executable(test_ipc_concurrente ${CMAKE_CURRENT_LIST_DIR}/test_ipc_concurrente.cpp)
target_link_libraries(test_ipc_concurrente PRIVATE modulo_facturacion tarvo_fixture anfitrion GTest::gtest_main Qt6::Core)
target_compile_definitions(test_ipc_concurrente PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_ipc_concurrente TarvoModulo kelvo)
tarvo_add_gtest(test_ipc_concurrente)
