# fplan-plot: placement reading, drawing and rendering (the rendering check
# needs rsvg-convert from Debian's librsvg2-bin and is skipped without it).
fplan_test(test_plot test_plot.cpp)
target_link_libraries(test_plot PRIVATE plot)
add_dependencies(test_plot fplan-plot morvane quenlix fplan)
