#pragma once
// Re-packs a downloaded archive into one that can be read at random: the download is fed in pieces
// of any size as it arrives, the header, blocks info and directory are parsed as soon as their bytes
// are there, and a thread of the converter's own decompresses the blocks and re-stores them through a
// creator as chunk blocks of the target compression. Faults are reported once to the listener and as
// the result of the calls that follow.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadPriority.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

class ArchiveConversionStream;
class ArchiveStorageCreator;

enum ArchiveConversionResult
{
    kArchiveConversionOk = 0,
    kArchiveConversionFailed = 1,       // truncated or corrupt download, or the output could not be written
    kArchiveConversionUnsupported = -1, // a layout or compression that cannot be converted
    kArchiveConversionCancelled = 2,
    kArchiveConversionPending = 3, // still converting
};

class ArchiveStorageConverterListener
{
public:
    virtual ~ArchiveStorageConverterListener() = default;
    // Progress between 0 and 1, from the converter's thread.
    virtual void OnConversionProgress(float progress) { (void)progress; }
    // Once per converter, from whichever thread found the fault; not called on cancellation.
    virtual void OnConversionError(const char* message) = 0;
    // Once, from the converter's thread, when the converted archive is complete at path.
    virtual void OnConversionFinished(const char* path, uint64_t size) = 0;
};

class ArchiveStorageConverter
{
public:
    // The converted archive is written to outputPath (through a temporary file of a fresh name beside it).
    // target is kCompressionLz4 or kCompressionNone. The listener must outlive the converter.
    ArchiveStorageConverter(ArchiveStorageConverterListener* listener, const char* outputPath,
                            CompressionType target = kCompressionLz4);
    // Cancels a conversion still running and waits for its thread.
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // Feeds the next piece of the download. Returns kArchiveConversionPending while all is well (or
    // kArchiveConversionOk once done), else the failure. Bytes after the archive's end are ignored.
    int ProcessData(const void* data, size_t size);
    // The download is over: waits for the conversion to end and returns its result. A download that
    // ended before the archive did fails.
    int EndOfData();
    // Stops the conversion; its thread ends at its next piece, removing what it had written so far.
    void Cancel();
    int GetResult() const { return m_Result.load(); }

    // True when a block is a compressed stream block or a compressed chunk block the target does not
    // read as its own (an LZ4 target reads LZ4HC). Known once the header is processed; false before.
    bool ArchiveRequiresConversion(CompressionType target) const;
    static bool ArchiveRequiresConversion(const BlocksInfo& blocksInfo, CompressionType target);

    float GetProgress() const;
    void SetPriority(ThreadPriority priority);

    bool IsHeaderProcessed() const { return m_HeaderProcessed.load(); }
    // Valid once IsHeaderProcessed; unchanged afterwards.
    const BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    // Known with the header when the blocks info carries it; when it lies at the start of the data,
    // once the conversion succeeded. Empty until then.
    const DirectoryInfo& GetDirectoryInfo() const;
    // The download's total size, and the sum of the blocks' uncompressed sizes (0 before the header).
    uint64_t GetOriginalArchiveSize() const { return m_OriginalSize.load(); }
    uint64_t GetUncompressedArchiveSize() const { return m_UncompressedSize.load(); }
    // Bytes of the download the conversion has dealt with.
    uint64_t GetProcessedArchiveSize() const { return m_ProcessedSize.load(); }

private:
    static void* ConversionThreadFunc(void* self);
    void RunConversion();
    // Feeds a piece taken from the queue; false when the conversion ended (done, failed or cancelled).
    bool ConvertPiece(const uint8_t* data, size_t size);
    bool FinishConversion();
    // Feeds the data area, leaving out the bytes the blocks do not count.
    bool ConvertDataPiece(const uint8_t* data, size_t size);
    // kArchiveConversionPending while more bytes are needed.
    int TryProcessHeader();
    // The older "ZeltaWeb" and "ZeltaRaw" layouts.
    int TryProcessLegacyHeader();
    // Checks the blocks against the data area [dataOffset, dataEnd) and records the sizes.
    int CheckContents(uint64_t dataOffset, uint64_t dataEnd, uint64_t* uncompressedTotal);
    int StartConversion(uint64_t dataOffset);
    void ReleaseOutput();
    // Records the first failure and tells the listener; later ones are dropped.
    int Fail(int result, const ZeltaStr& message);

    ArchiveStorageConverterListener* m_Listener;
    ZeltaStr m_OutputPath;
    CompressionType m_Target;

    // The download until the header is processed; then the header bytes are dropped and the rest goes
    // to the queue.
    ArchiveByteBuffer m_Head;
    uint64_t m_Received = 0;
    uint64_t m_ArchiveEnd = 0; // bytes of the download that belong to the archive
    ArchiveStorageHeader::Header m_Header;
    BlocksInfo m_BlocksInfo;
    DirectoryInfo m_Directory;
    uint64_t m_DataOffset = 0;
    bool m_DirectoryInData = false;
    // Bytes of the data area, counted from its start, that belong to no block: the size field a
    // "ZeltaWeb" stream carries after its properties. Empty for other layouts.
    uint64_t m_SkipBegin = 0;
    uint64_t m_SkipEnd = 0;
    // Data-area bytes the thread has been given, skipped ones included.
    uint64_t m_DataFed = 0;

    // Owned by the converter's thread while it runs.
    ArchiveStorageCreator* m_Creator = nullptr;
    ArchiveConversionStream* m_Stream = nullptr;

    Mutex m_QueueMutex;
    ArchiveByteBuffer m_Queue; // guarded by m_QueueMutex, like the two flags below
    bool m_InputEnded = false;
    bool m_WakeSignaled = false;
    PlatformSemaphore m_Wake;
    bool m_SemaphoreCreated = false;
    Thread m_Thread;
    bool m_ThreadStarted = false;

    std::atomic<int> m_Result{kArchiveConversionPending};
    std::atomic<bool> m_HeaderProcessed{false};
    std::atomic<bool> m_Cancelled{false};
    std::atomic<bool> m_DirectoryReady{false};
    std::atomic<uint64_t> m_OriginalSize{0};
    std::atomic<uint64_t> m_UncompressedSize{0};
    std::atomic<uint64_t> m_ProcessedSize{0};
};
