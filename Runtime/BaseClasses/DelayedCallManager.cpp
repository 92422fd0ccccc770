/*
 * Keeps delayed calls in a multiset ordered by absolute due time; Update walks it from the
 * earliest record until it meets one that is not yet due. The position of that walk is a member
 * shared with Erase, so a running call can cancel other records without breaking the walk. Records
 * hold an instance ID rather than a pointer, so a destroyed object is noticed when its record
 * comes due. Cleanups run only after their record has left the queue, because they may change the
 * queue themselves.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(DelayedCallManager, DelayedCallManager)

namespace
{
class StoppedClock : public DelayedCallClock
{
public:
    double GetCurTime() const override { return 0.0; }
    double GetFixedTime() const override { return 0.0; }
    double GetDynamicTime() const override { return 0.0; }
    int GetFrameCount() const override { return 0; }
};

const StoppedClock& GetStoppedClock()
{
    static const StoppedClock s_Clock;
    return s_Clock;
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : Object::kNullInstanceID;
}
} // namespace

// Outside a walk m_NextCall stands at the end, so Erase has nothing to move.
DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextCall(m_Callbacks.end()), m_Clock(&GetStoppedClock())
{
}

DelayedCallManager::~DelayedCallManager()
{
    DropAll();
}

void DelayedCallManager::MainThreadCleanup()
{
    DropAll();
    GlobalGameManager::MainThreadCleanup();
}

// The clock is not owned and must outlive its use here. Queued records keep the absolute times
// they were given under the previous clock.
void DelayedCallManager::SetClock(const DelayedCallClock* clock)
{
    m_Clock = clock != nullptr ? clock : &GetStoppedClock();
}

void DelayedCallManager::CallDelayed(CallFunction call, Object* object, float delay, void* userData,
                                     float repeatRate, CleanupFunction cleanup, int mode)
{
    // Infinity lets the frame branch use the same minimum whether or not the fixed bit is set.
    // With both bits, a fixed time of 4.98, a dynamic time of 5.01 and a delay of 1, the call is
    // due at 5.98; with only the frame bit, at 6.01.
    double base = std::numeric_limits<double>::infinity();
    if (mode & kDelayedCallFixedStep)
        base = m_Clock->GetFixedTime();
    if (mode & kDelayedCallFrame)
        base = std::min(base, m_Clock->GetDynamicTime());
    if ((mode & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0)
        base = m_Clock->GetCurTime();

    Callback callback;
    // A NaN time would break the set's ordering for every record; it never comes due either way.
    callback.time = std::isnan(delay) ? std::numeric_limits<double>::infinity() : base + delay;
    // Queued in frame 10 with this bit, a call gets 11 and is passed over until the frame count
    // reaches 11; -1 means no frame limit.
    callback.frame = (mode & kDelayedCallNotThisFrame) ? m_Clock->GetFrameCount() + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    callback.objectInstanceID = InstanceIDOf(object);
    callback.mode = mode;
    // Update raises m_Pass before it walks, so a call queued during a walk carries that walk's
    // number and waits for the next one, even with a delay of 0.
    callback.passStamp = m_Pass;
    // A multiset inserts after the records of equal time, so equal times keep insertion order.
    m_Callbacks.insert(callback);
}

DelayedCallManager::Container::iterator DelayedCallManager::Erase(Container::iterator at)
{
    // Erasing invalidates the iterator, so a walk about to visit this record must step past it
    // first.
    if (at == m_NextCall)
        ++m_NextCall;
    return m_Callbacks.erase(at);
}

void DelayedCallManager::Update(int modeMask)
{
    if (m_InUpdate)
    {
        // The walk's position belongs to the outer Update; a nested one would lose it.
        ErrorString("DelayedCallManager::Update may not be called from inside a delayed call.");
        return;
    }
    const double now = m_Clock->GetCurTime();
    const int frame = m_Clock->GetFrameCount();
    ++m_Pass;

    m_InUpdate = true;
    m_NextCall = m_Callbacks.begin();
    while (m_NextCall != m_Callbacks.end() && now >= m_NextCall->time)
    {
        // Moved on before the record is handled: the call may remove or insert records.
        Container::iterator at = m_NextCall++;
        const Callback& record = *at;
        // Records passed over here stay queued for a later Update.
        if ((record.mode & modeMask) == 0 || record.passStamp == m_Pass ||
            (record.frame != -1 && record.frame > frame))
            continue;

        Object* object = Object::IDToPointer(record.objectInstanceID);
        const Callback copy = record;
        if (object == nullptr)
        {
            // No call will use the user data any more, so its cleanup runs now, for repeating
            // records too.
            Erase(at);
            if (copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
            continue;
        }
        if (copy.repeat)
        {
            Callback next = copy;
            // Counted from the due time, not from now: a call due at 1.0 with a rate of 0.5, run
            // at 2.2, is next due at 1.5 and runs once per Update until it has caught up.
            next.time += copy.repeatRate;
            if (copy.mode & kDelayedCallNotThisFrame)
                next.frame = frame + 1;
            // Stamped with this pass, so it does not run again before the next Update.
            next.passStamp = m_Pass;
            // Queued before the call is made, so the call can cancel its own repetition. Its
            // return value is ignored; the cleanup waits until the record is cancelled, dropped or
            // finds its object gone.
            m_Callbacks.insert(next);
            Erase(at);
            copy.call(object, copy.userData);
        }
        else
        {
            // Erased before the call, so a cancellation made inside it cannot find this record and
            // run its cleanup a second time.
            Erase(at);
            if (copy.call(object, copy.userData) == kCallObjectStateCleanupUserData &&
                copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
        }
    }
    m_NextCall = m_Callbacks.end();
    m_InUpdate = false;
}

template <class Predicate>
void DelayedCallManager::CancelMatching(Predicate predicate)
{
    for (Container::iterator at = m_Callbacks.begin(); at != m_Callbacks.end();)
    {
        if (!predicate(*at))
        {
            ++at;
            continue;
        }
        const Callback copy = *at;
        at = Erase(at);
        // A cleanup may cancel further calls: restart rather than keep an iterator it may erase.
        if (copy.cleanup != nullptr)
        {
            copy.cleanup(copy.userData);
            at = m_Callbacks.begin();
        }
    }
}

void DelayedCallManager::CancelCallDelayed(Object* object, CallFunction call, MatchFunction match,
                                           void* userData)
{
    const int32_t id = InstanceIDOf(object);
    CancelMatching(
        [&](const Callback& record)
        {
            return record.objectInstanceID == id && record.call == call &&
                   (match == nullptr || match(record.userData, userData));
        });
}

void DelayedCallManager::CancelCallDelayed2(Object* object, CallFunction call1, CallFunction call2)
{
    const int32_t id = InstanceIDOf(object);
    CancelMatching(
        [&](const Callback& record)
        { return record.objectInstanceID == id && (record.call == call1 || record.call == call2); });
}

void DelayedCallManager::CancelAllCallDelayed(Object* object)
{
    const int32_t id = InstanceIDOf(object);
    CancelMatching([&](const Callback& record) { return record.objectInstanceID == id; });
}

bool DelayedCallManager::HasDelayedCall(Object* object, CallFunction call, MatchFunction match,
                                        void* userData) const
{
    const int32_t id = InstanceIDOf(object);
    for (const Callback& record : m_Callbacks)
    {
        if (record.objectInstanceID == id && record.call == call &&
            (match == nullptr || match(record.userData, userData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Taken out first: the calls may queue or cancel records while the old ones are handled.
    Container records(m_Callbacks.get_allocator());
    records.swap(m_Callbacks);
    m_NextCall = m_Callbacks.end();
    for (const Callback& record : records)
    {
        // A destroyed object's call is skipped, but its cleanup still runs. A repeating call runs
        // just once here.
        if (record.mode & kDelayedCallRunOnClear)
        {
            if (Object* object = Object::IDToPointer(record.objectInstanceID))
                record.call(object, record.userData);
        }
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
    // Whatever the calls queued goes too: the queue is empty afterwards.
    DropAll();
}

void DelayedCallManager::DropAll()
{
    while (!m_Callbacks.empty())
    {
        // Copied and erased first, since the cleanup may queue or cancel records itself.
        const Callback copy = *m_Callbacks.begin();
        m_Callbacks.erase(m_Callbacks.begin());
        if (copy.cleanup != nullptr)
            copy.cleanup(copy.userData);
    }
    m_NextCall = m_Callbacks.end();
}

DelayedCallManager& GetDelayedCallManager()
{
    Object* manager = GetManagerFromContext(ManagerContext::kDelayedCallManager);
    // The cast below is valid only for this class, so a slot holding anything else gets a new
    // manager.
    if (manager == nullptr || !manager->IsDerivedFrom<DelayedCallManager>())
    {
        manager = CreateObjectFromCode<DelayedCallManager>(kAwakeDefault);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    }
    return *static_cast<DelayedCallManager*>(manager);
}
