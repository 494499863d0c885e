# Benchmark, not a test: build/bin/bench_ventanas [--base RUTA | --crear RUTA [COPIAS]] [--solo TEXTO]
# The windows of TarvoModulo through the window script on a database of a firm's real size.
add_executable(bench_ventanas ${CMAKE_CURRENT_LIST_DIR}/bench_ventanas.cpp)
target_link_libraries(bench_ventanas PRIVATE modulo_facturacion tarvo_fixture Qt6::Core)
add_dependencies(bench_ventanas TarvoModulo TarvoAnalitica kelvo)
