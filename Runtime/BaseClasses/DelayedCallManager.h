#pragma once
// The delayed call manager: a time-ordered queue of calls on objects (delayed destruction, delayed
// Start, coroutine continuations, Invoke). The player loop drives it with Update(mode mask) at each
// of its delayed-call steps; a call runs only while its object exists.
#include <cstdint>
#include <set>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"

// What a call returns: whether the cleanup of its user data runs after a one-shot call.
enum CallObjectState
{
    kCallObjectStateKeepUserData = 0,
    kCallObjectStateCleanupUserData = 1,
};

// Which player-loop steps a call waits for, and how its time is taken.
enum DelayedCallMode
{
    kDelayedCallFixedStep = 1,
    kDelayedCallFrame = 2,
    kDelayedCallStartup = 4,
    kDelayedCallNotThisFrame = 8,
    kDelayedCallAfterLoad = 16,
    kDelayedCallEndOfFrame = 32,
    kDelayedCallRunOnClear = 64,
};

// The game clock as the delayed calls read it; the time manager provides it. "Current" is the
// active clock: the fixed one inside a fixed step, else the dynamic one.
class DelayedCallClock
{
public:
    virtual ~DelayedCallClock() = default;
    virtual double GetCurTime() const = 0;
    virtual double GetFixedTime() const = 0;
    virtual double GetDynamicTime() const = 0;
    virtual int GetFrameCount() const = 0;
};

class DelayedCallManager : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(DelayedCallManager)
public:
    using CallFunction = CallObjectState (*)(Object* object, void* userData);
    using CleanupFunction = void (*)(void* userData);
    // Decides whether a record's user data matches the one a cancellation names.
    using MatchFunction = bool (*)(void* recordUserData, void* matchUserData);

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Null returns to a clock that stands at time 0, frame 0.
    void SetClock(const DelayedCallClock* clock);

    // Queues `call` on `object` after `delay` seconds; a repeat rate other than 0 makes it repeat.
    void CallDelayed(CallFunction call, Object* object, float delay, void* userData, float repeatRate,
                     CleanupFunction cleanup, int mode);
    // Runs the due calls whose mode shares a bit with the mask.
    void Update(int modeMask);
    void CancelCallDelayed(Object* object, CallFunction call, MatchFunction match = nullptr,
                           void* userData = nullptr);
    void CancelCallDelayed2(Object* object, CallFunction call1, CallFunction call2);
    void CancelAllCallDelayed(Object* object);
    bool HasDelayedCall(Object* object, CallFunction call, MatchFunction match = nullptr,
                        void* userData = nullptr) const;
    // Runs the run-on-clear calls once more, then drops everything, running every cleanup.
    void ClearAll();
    size_t GetQueuedCallCount() const { return m_Callbacks.size(); }

    void MainThreadCleanup() override;

private:
    struct Callback
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        CallFunction call;
        CleanupFunction cleanup;
        int32_t objectInstanceID;
        int mode;
        int passStamp;
    };
    struct EarlierTime
    {
        bool operator()(const Callback& a, const Callback& b) const { return a.time < b.time; }
    };
    using Container = std::multiset<Callback, EarlierTime, stl_allocator<Callback, kMemGameManagerId>>;

    // Erases a record, keeping the walk of Update on the record after it.
    Container::iterator Erase(Container::iterator at);
    template <class Predicate>
    void CancelMatching(Predicate predicate);
    // Drops every record, running cleanups only.
    void DropAll();

    Container m_Callbacks;
    Container::iterator m_NextCall;
    int m_Pass = 0;
    bool m_InUpdate = false;
    const DelayedCallClock* m_Clock;
};

// The manager of the manager table; made on first use until the global game managers are loaded.
DelayedCallManager& GetDelayedCallManager();
