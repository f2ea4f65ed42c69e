# Design files as users have them: Bookshelf names, banners, counts and
# /FIXED, module-file keywords, refusals, and every published design read.
fplan_test(test_real_files test_real_files.cpp)
target_link_libraries(test_real_files PRIVATE fplan_cli)
add_dependencies(test_real_files fplan bookshelf2yal)
