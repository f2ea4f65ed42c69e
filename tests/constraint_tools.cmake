# tools/make_constraints.py: constraint sets drawn from placements fplan
# makes, checked by fplan-check and by the test's own code (Python's
# unittest; the GSRC designs only when the benchmark folder is there).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME ConstraintTools.MadeSetsHoldInTheirReference
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/python/constraint_sets.py -v)
  set_tests_properties(ConstraintTools.MadeSetsHoldInTheirReference PROPERTIES TIMEOUT 600 ENVIRONMENT
    "FPLAN_EXE=$<TARGET_FILE:fplan>;FPLAN_CHECK_EXE=$<TARGET_FILE:fplan-check>;FPLAN_BENCHMARK_DIR=${FPLAN_BENCHMARK_DIR};FPLAN_EXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples;FPLAN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
