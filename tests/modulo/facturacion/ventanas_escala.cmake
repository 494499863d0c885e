# Benchmark, not a test: build/bin/bench_ventanas [--base RUTA [--base RUTA2] | --copias N |
# --crear RUTA [COPIAS]] [--solo TEXTO]
# The windows of TarvoModulo through the window script on databases of a firm's real size, and
# the costs per unit of its long runs in-process.
add_executable(bench_ventanas ${CMAKE_CURRENT_LIST_DIR}/bench_ventanas.cpp)
target_link_libraries(bench_ventanas PRIVATE medida_facturacion medida_traspaso medida_recarga Qt6::Widgets)
add_dependencies(bench_ventanas TarvoModulo TarvoAnalitica kelvo)
