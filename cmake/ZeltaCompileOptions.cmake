# Warnings, source-path mapping and sanitizer flags shared by every target.
add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-missing-field-initializers)
endif()
# The test builds of `./zelta test` turn warnings into errors, so that a warning cannot land.
option(ZELTA_WERROR "Treat compiler warnings as errors" OFF)
if(ZELTA_WERROR)
    add_compile_options(-Werror)
endif()

# Log messages name the engine source path ("Runtime/Threads/Posix/PlatformSemaphore"), not where the
# checkout happens to live.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

if(ZELTA_SANITIZE STREQUAL "address")
    # Undefined behaviour stops the process: a printed line alone would let the test pass.
    set(ZELTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
elseif(ZELTA_SANITIZE STREQUAL "thread")
    set(ZELTA_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_definitions(ZELTA_THREAD_SANITIZER=1)
elseif(NOT ZELTA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZELTA_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZELTA_SANITIZER_FLAGS)
    add_compile_options(${ZELTA_SANITIZER_FLAGS})
    add_link_options(${ZELTA_SANITIZER_FLAGS})
endif()

if(ZELTA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZELTA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    # Undefined behaviour is a finding like a crash: stop on it so that the fuzzer saves the input.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
