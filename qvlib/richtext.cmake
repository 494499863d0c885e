# The rich-text editor dialog with the user's default text style, and the
# grid filters recorded in a file and applied again.
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wwRichEditForm.h ${CMAKE_CURRENT_LIST_DIR}/wwRichEditForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wwFiltrosRejilla.h ${CMAKE_CURRENT_LIST_DIR}/wwFiltrosRejilla.cpp)
