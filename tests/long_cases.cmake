# Read by ctest after the discovered cases (see tests/CMakeLists.txt): the
# long gameplay cases get a cost, so a run starts them early.
foreach(name IN LISTS test_gameplay_TESTS)
  if(name MATCHES "Replay|SampleLevels")
    set_tests_properties("${name}" PROPERTIES COST 100)
  endif()
endforeach()
