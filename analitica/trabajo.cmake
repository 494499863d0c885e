# The analyses' long work on a thread of their own.
target_sources(analitica PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TrabajoAnalitica.h ${CMAKE_CURRENT_LIST_DIR}/TrabajoAnalitica.cpp)
