#pragma once
// Which thread is running: the main thread is the host's thread that runs Game_Main.
#include <pthread.h>

namespace CurrentThread
{
using ThreadID = pthread_t;

ThreadID GetID();
bool IsMainThread();
// The thread that runs static initialisation counts as the main thread until this is called; the
// player's entry point calls it on the host's thread.
void SetMainThread();
} // namespace CurrentThread
