# The lookup edit and its search window.
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qvScan.h ${CMAKE_CURRENT_LIST_DIR}/qvScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBEditLookupSrc.h ${CMAKE_CURRENT_LIST_DIR}/qvDBEditLookupSrc.cpp)
