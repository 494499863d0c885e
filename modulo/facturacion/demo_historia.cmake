# Contracts with a history for the demo, in both companies; here because their
# owed CPI is applied by the CPI run itself. Only `kelvo demo` and its test call it.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DemoContratosHistoria.h
  ${CMAKE_CURRENT_LIST_DIR}/DemoContratosHistoria.cpp)
