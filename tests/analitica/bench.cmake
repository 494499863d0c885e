# The fact table reloaded from the concept analysis' dialog, for the benchmarks.
add_library(medida_recarga STATIC ${CMAKE_CURRENT_LIST_DIR}/recarga_medida.h ${CMAKE_CURRENT_LIST_DIR}/recarga_medida.cpp)
target_link_libraries(medida_recarga PUBLIC analitica plataforma_pivote tarvo_fixture)

# Benchmark, not a test: build/bin/bench_pivote [filas]
add_executable(bench_pivote ${CMAKE_CURRENT_LIST_DIR}/bench_pivote.cpp)
target_link_libraries(bench_pivote PRIVATE medida_recarga)
