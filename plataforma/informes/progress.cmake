# The progress window of a report's preparation, with its "Cancelar".
target_sources(plataforma_informes PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/progress.h ${CMAKE_CURRENT_LIST_DIR}/progress.cpp)
