#pragma once
// How engine threads are started and joined. A garbage collector that scans thread stacks may need
// every thread that will ever run managed code to be started through its own wrapper, so that it
// knows the thread from its first instruction to its last: the scripting host installs that wrapper
// when it starts and puts the system's functions back when it stops.
#include <pthread.h>

typedef int (*ThreadCreateFunction)(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                    void* argument);
typedef int (*ThreadJoinFunction)(pthread_t thread, void** result);

struct ThreadCreationFunctions
{
    ThreadCreateFunction create = nullptr;
    ThreadJoinFunction join = nullptr;
};

// Replaces both functions (null for the system's own) and returns the ones installed before.
ThreadCreationFunctions SetThreadCreationFunctions(ThreadCreationFunctions functions);

// What Thread uses: the installed functions, else pthread_create and pthread_join.
int CreatePlatformThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                         void* argument);
int JoinPlatformThread(pthread_t thread, void** result);
