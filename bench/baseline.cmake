# baseline.cmake: included into the build of an earlier commit (CMAKE_PROJECT_INCLUDE) by bench/run.py.
# Once that commit's own CMakeLists.txt has defined its targets, it gets the dynamic onbname that the
# slow share reaches, if it has none of its own.
include(${CMAKE_CURRENT_LIST_DIR}/../tests/support/dynamic_twin.cmake)
cmake_language(DEFER CALL onbname_dynamic_twin)
