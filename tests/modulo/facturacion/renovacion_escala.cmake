# Benchmark, not a test: build/bin/bench_renovacion [--anio AAAA] [--contratos N] BASE1 [BASE2]
# (the renewal's cost per contract on copies of databases of a firm's real size).
add_executable(bench_renovacion ${CMAKE_CURRENT_LIST_DIR}/bench_renovacion.cpp)
target_link_libraries(bench_renovacion PRIVATE modulo_facturacion tarvo_fixture Qt6::Widgets)
