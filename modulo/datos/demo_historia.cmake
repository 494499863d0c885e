# Contracts with a history for the demo, in both companies.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DemoContratosHistoria.h
  ${CMAKE_CURRENT_LIST_DIR}/DemoContratosHistoria.cpp)
