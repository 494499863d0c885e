# The pivot fields of both analyses.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConfiguracionPivotes.h ${CMAKE_CURRENT_LIST_DIR}/ConfiguracionPivotes.cpp)
target_link_libraries(analitica PUBLIC plataforma_pivote)
