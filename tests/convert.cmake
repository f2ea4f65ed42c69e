# bookshelf2yal: GSRC Bookshelf designs converted and read back.
fplan_test(test_convert test_convert.cpp)
target_link_libraries(test_convert PRIVATE fplan_model)
target_compile_definitions(test_convert PRIVATE BOOKSHELF2YAL_EXE="$<TARGET_FILE:bookshelf2yal>")
add_dependencies(test_convert bookshelf2yal)
