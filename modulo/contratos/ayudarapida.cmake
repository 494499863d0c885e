# The quick-help window that several windows fill and show.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AyudaRapida.h ${CMAKE_CURRENT_LIST_DIR}/AyudaRapida.cpp)
