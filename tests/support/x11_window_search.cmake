# The X11 window search shared by the process tests' close_window and the
# footprint benchmark; included by both, defined once whichever comes first.
include_guard(GLOBAL)
pkg_check_modules(TOLVERING_X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
add_library(tolvering_x11_window_search STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_window_search.cpp)
target_include_directories(tolvering_x11_window_search PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tolvering_x11_window_search PUBLIC PkgConfig::TOLVERING_X11)
tolvering_warnings(tolvering_x11_window_search)
