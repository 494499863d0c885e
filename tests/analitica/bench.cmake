# Benchmark, not a test: build/bin/bench_pivote [filas]
add_executable(bench_pivote ${CMAKE_CURRENT_LIST_DIR}/bench_pivote.cpp)
target_link_libraries(bench_pivote PRIVATE analitica plataforma_pivote tarvo_fixture)
