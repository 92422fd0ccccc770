#include "Platform/SDL/SDLEvents.h"
#include "Platform/SDL/SDLInit.h"

#include <gtest/gtest.h>

#include <string.h>
#include <thread>
#include <vector>

// Producers on several threads while the main thread polls: nothing is lost or duplicated, each
// producer's events come out in the order it pushed them, and a refused push can be retried.
TEST(SDLEventQueueThreaded, PushesFromOtherThreadsArriveOnceAndInOrder)
{
    SDL_Quit();
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    SDL_Event event;
                    memset(&event, 0, sizeof(event));
                    event.user.type = SDL_USEREVENT;
                    event.user.code = p * kPerProducer + i;
                    while (SDL_PushEvent(&event) != 0)
                        std::this_thread::yield(); // full: the poller drains it
                }
            });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kPerProducer)
    {
        SDL_Event event;
        if (SDL_PollEvent(&event) == 0)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(SDL_USEREVENT, event.type);
        const int producer = event.user.code / kPerProducer;
        ASSERT_LT(producer, kProducers);
        ASSERT_EQ(next[producer], event.user.code % kPerProducer);
        ++next[producer];
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
    SDL_Quit();
}
