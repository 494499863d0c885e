# The RTF of the notes and the rich-text editor's default style, offscreen.
add_executable(test_qvlib_richtext
  ${CMAKE_CURRENT_LIST_DIR}/richtext_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_rtf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_richedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_filtros_rejilla.cpp)
target_link_libraries(test_qvlib_richtext PRIVATE qvlib tarvo_fixture GTest::gtest Qt6::Widgets)
tarvo_add_gtest(test_qvlib_richtext)
