# bookshelf2yal: GSRC Bookshelf designs converted and read back.
fplan_test(test_convert test_convert.cpp)
target_link_libraries(test_convert PRIVATE fplan_model)
add_dependencies(test_convert bookshelf2yal)
