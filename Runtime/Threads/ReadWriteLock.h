#pragma once
// A writer-preferring read/write lock whose whole state is one 32-bit word: readers holding it (bits
// 0-10), readers waiting (bits 11-21) and writers holding or waiting (bits 22-31). Readers that
// arrive while any writer is counted queue behind it, so writers are not starved. Not recursive.
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Posix/PlatformSemaphore.h"

namespace ReadWriteLockState
{
inline constexpr uint32_t kReaderShift = 0;
inline constexpr uint32_t kWaitingReaderShift = 11;
inline constexpr uint32_t kWriterShift = 22;
inline constexpr uint32_t kReaderFieldMask = (1u << 11) - 1;
inline constexpr uint32_t kMaxReaders = 2047;
inline constexpr uint32_t kMaxWaitingReaders = 2047;
// The writer field is read as a signed 10-bit number, so only half of it counts writers.
inline constexpr int32_t kMaxWriters = 511;

inline uint32_t Readers(uint32_t state)
{
    return (state >> kReaderShift) & kReaderFieldMask;
}
inline uint32_t WaitingReaders(uint32_t state)
{
    return (state >> kWaitingReaderShift) & kReaderFieldMask;
}
inline int32_t Writers(uint32_t state)
{
    return static_cast<int32_t>(state) >> kWriterShift;
}
inline uint32_t Pack(uint32_t readers, uint32_t waitingReaders, int32_t writers)
{
    return (readers << kReaderShift) | (waitingReaders << kWaitingReaderShift) |
           (static_cast<uint32_t>(writers) << kWriterShift);
}
} // namespace ReadWriteLockState

class ReadWriteLock
{
public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The state word, for diagnostics.
    uint32_t GetState() const { return m_State.load(); }

private:
    std::atomic<uint32_t> m_State{0};
    PlatformSemaphore m_ReaderSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};
