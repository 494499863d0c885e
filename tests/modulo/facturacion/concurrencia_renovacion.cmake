# The yearly runs of TarvoModulo started by two users at once: the renewal and
# the owed-CPI notes.
add_executable(test_renovacion_concurrente ${CMAKE_CURRENT_LIST_DIR}/test_renovacion_concurrente.cpp)
target_link_libraries(test_renovacion_concurrente PRIVATE tarvo_fixture anfitrion GTest::gtest_main Qt6::Core)
target_compile_definitions(test_renovacion_concurrente PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_renovacion_concurrente TarvoModulo kelvo)
tarvo_add_gtest(test_renovacion_concurrente)
