# Warnings, source-path mapping and sanitizer flags shared by every target.
add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-missing-field-initializers)
endif()

# Log messages name the engine source path ("Runtime/Threads/Posix/PlatformSemaphore"), not where the
# checkout happens to live.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

if(ZELTA_SANITIZE STREQUAL "address")
    set(ZELTA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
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
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
