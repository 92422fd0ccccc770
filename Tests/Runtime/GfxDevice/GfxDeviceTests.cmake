# The OpenGL ES device tests run twice: on Mesa's ES 3.2 context (with the rest of the suite) and again
# on a true ES 2.0 context, as on the TV. Mesa reads its version override once per process, and CTest
# runs every test in a process of its own, so the second run only needs the SDL layer's setting.
gtest_discover_tests(ZeltaTests TEST_PREFIX "GLES2." TEST_FILTER "GLES*"
    DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    PROPERTIES TIMEOUT 300 ENVIRONMENT "ZELTA_GLES2=1;ZELTA_HEADLESS=1")
