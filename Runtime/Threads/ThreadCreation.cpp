#include "Runtime/Threads/ThreadCreation.h"

#include <atomic>

namespace
{
// Read by any thread that starts or joins a thread, written only while no engine thread is being
// started (start-up and shut-down of the scripting host).
std::atomic<ThreadCreateFunction> s_Create{nullptr};
std::atomic<ThreadJoinFunction> s_Join{nullptr};
} // namespace

ThreadCreationFunctions SetThreadCreationFunctions(ThreadCreationFunctions functions)
{
    ThreadCreationFunctions previous;
    previous.create = s_Create.exchange(functions.create);
    previous.join = s_Join.exchange(functions.join);
    return previous;
}

int CreatePlatformThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                         void* argument)
{
    const ThreadCreateFunction create = s_Create.load();
    return create != nullptr ? create(thread, attributes, body, argument)
                             : pthread_create(thread, attributes, body, argument);
}

int JoinPlatformThread(pthread_t thread, void** result)
{
    const ThreadJoinFunction join = s_Join.load();
    return join != nullptr ? join(thread, result) : pthread_join(thread, result);
}
