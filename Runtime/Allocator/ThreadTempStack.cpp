#include "Runtime/Allocator/ThreadTempStack.h"

constinit thread_local ThreadTempStack t_ThreadTempStack __attribute__((tls_model("initial-exec")));

void ThreadTempStack::MarkSkip(char* from, char* to)
{
    *reinterpret_cast<Header*>(from) = Header{uint64_t(kSkip) << 32, uint32_t(to - from), 0};
    ++irregular;
}

bool ThreadTempStack::DeallocateSlow(void* p)
{
    if (!InBlock(p))
        return false;
    Header* header = GetHeader(p);
    if ((header->Flags() & kFreed) != 0)
        return true; // freed twice: counting it again would pop live allocations later
    if (!IsTop(p))
    {
        // Only marked; the space returns when everything above it is freed. The live total is at
        // its largest just before a free: this is where the peak of an out-of-order pattern is
        // booked.
        Publish();
        header->AddFlags(kFreed);
        ++irregular;
        return true;
    }
    // Pop it and every freed allocation and skip record beneath, so that topEnd is the end of the
    // newest live allocation again.
    char* newTopEnd = block;
    size_t irregularBelow = 0;
    size_t seen = 0;
    for (char* s = block; s < topEnd;)
    {
        const Header* at = reinterpret_cast<const Header*>(s);
        if ((at->Flags() & kSkip) != 0)
        {
            ++seen;
            s += at->skip;
            continue;
        }
        char* user = s + kHeaderSize;
        if (user == p)
            break;
        s = AlignEnd(user, at->Size());
        if ((at->Flags() & kFreed) != 0)
        {
            ++seen;
            continue;
        }
        newTopEnd = s;
        irregularBelow = seen;
    }
    topEnd = newTopEnd;
    irregular = irregularBelow;
    return true;
}

void ThreadTempStack::Resize(void* p, size_t size)
{
    Header* header = GetHeader(p);
    if (size < header->Size())
        Publish(); // the peak may be the figure just before the shrink
    if (IsTop(p))
    {
        header->SetSize(size);
        topEnd = AlignEnd(static_cast<char*>(p), size);
        return;
    }
    // Not the top, so only shrinking: what it gives up is skipped until the stack pops below it.
    char* oldEnd = AlignEnd(static_cast<char*>(p), header->Size());
    header->SetSize(size);
    char* newEnd = AlignEnd(static_cast<char*>(p), size);
    if (newEnd != oldEnd)
        MarkSkip(newEnd, oldEnd);
}

void ThreadTempStack::Clear()
{
    Publish();
    topEnd = block;
    irregular = 0;
    publishedBytes.store(0, std::memory_order_relaxed);
    publishedCount.store(0, std::memory_order_relaxed);
}

void ThreadTempStack::SetBlock(char* newBlock, size_t size)
{
    block = newBlock;
    blockEnd = newBlock != nullptr ? newBlock + size : nullptr;
    topEnd = newBlock;
    irregular = 0;
}

void ThreadTempStack::MoveFrom(ThreadTempStack& other)
{
    block = other.block;
    blockEnd = other.blockEnd;
    topEnd = other.topEnd;
    irregular = other.irregular;
    constexpr auto kRelaxed = std::memory_order_relaxed;
    publishedBytes.store(other.publishedBytes.load(kRelaxed), kRelaxed);
    publishedCount.store(other.publishedCount.load(kRelaxed), kRelaxed);
    peakBytes.store(other.peakBytes.load(kRelaxed), kRelaxed);
    other.SetBlock(nullptr, 0);
    other.publishedBytes.store(0, kRelaxed);
    other.publishedCount.store(0, kRelaxed);
    other.peakBytes.store(0, kRelaxed);
}

void ThreadTempStack::CountLive(size_t& bytes, size_t& count) const
{
    size_t liveBytes = 0;
    size_t liveCount = 0;
    Walk(
        [&](char*, size_t size, bool freed)
        {
            if (!freed)
            {
                liveBytes += size;
                ++liveCount;
            }
        });
    bytes = liveBytes;
    count = liveCount;
}

void ThreadTempStack::Publish()
{
    size_t bytes;
    size_t count;
    CountLive(bytes, count);
    constexpr auto kRelaxed = std::memory_order_relaxed;
    publishedBytes.store(bytes, kRelaxed);
    publishedCount.store(count, kRelaxed);
    if (bytes > peakBytes.load(kRelaxed))
        peakBytes.store(bytes, kRelaxed);
}
