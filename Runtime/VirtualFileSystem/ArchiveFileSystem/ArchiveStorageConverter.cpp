/*
 * Converts an archive to another compression while it is still being received. ProcessData gathers
 * bytes in m_Head until a current or older header can be read; StartConversion then creates the
 * output and starts a thread, and later bytes reach that thread through m_Queue. The thread feeds
 * them to the stream and finalizes the output once the stream is complete. m_Result leaves pending
 * once and settles the outcome for both threads. The caller passes the bytes in order and then
 * calls EndOfData, which waits for the thread; Cancel and the destructor stop it early.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLegacyHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverterStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

namespace
{
// The longest current header: a 9-byte signature, two bounded strings and the fixed fields. A header
// that does not parse from this many bytes never will.
constexpr size_t kMaxHeaderBytes = 9 + 4 + 2 * (kMaxArchiveStringLength + 1) + 24;
// Pieces the thread feeds at a time, so that cancellation is seen soon.
constexpr size_t kConversionPieceSize = 64 * 1024;

bool StartsWith(const ArchiveByteBuffer& bytes, const char* text, size_t length)
{
    // The size test comes first, so that memcmp does not read past the end of a short head.
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// The older layouts by their signature, terminator included.
bool IsLegacySignature(const ArchiveByteBuffer& bytes)
{
    return StartsWith(bytes, kArchiveSignatureWeb, sizeof(kArchiveSignatureWeb)) ||
           StartsWith(bytes, kArchiveSignatureRaw, sizeof(kArchiveSignatureRaw));
}
} // namespace

// A refused target or a missing semaphore is recorded through Fail, so the listener may be called
// during construction, and ProcessData then returns that result without taking data. LZ4HC is
// refused as a target although its chunks are accepted when the target is LZ4.
ArchiveStorageConverter::ArchiveStorageConverter(ArchiveStorageConverterListener* listener,
                                                 const char* outputPath, CompressionType target)
    : m_Listener(listener), m_OutputPath(outputPath), m_Target(target)
{
    m_SemaphoreCreated = m_Wake.Create();
    m_Thread.SetName("ZeltaArchiveConversion");
    m_Thread.SetPriority(kBelowNormalPriority);
    if (target != kCompressionLz4 && target != kCompressionNone)
        Fail(kArchiveConversionUnsupported,
             Format("Compressing this format (%d) is not supported on this platform.", int(target)));
    else if (!m_SemaphoreCreated)
        Fail(kArchiveConversionFailed, "Unable to create the archive conversion semaphore.");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    // Cancel waits for a running thread, which uses the stream, the creator and the semaphore;
    // they can be released only after that.
    Cancel();
    ReleaseOutput();
    if (m_SemaphoreCreated)
        m_Wake.Destroy();
}

// The first outcome wins: the exchange succeeds only while the result is pending, and a later
// failure returns the earlier result without logging or telling the listener. It is called from
// the caller's thread and from the conversion thread, so the listener can hear an error on either.
int ArchiveStorageConverter::Fail(int result, const ZeltaStr& message)
{
    int expected = kArchiveConversionPending;
    if (!m_Result.compare_exchange_strong(expected, result))
        return m_Result.load();
    if (result != kArchiveConversionCancelled)
    {
        ErrorString(message.c_str());
        if (m_Listener)
            m_Listener->OnConversionError(message.c_str());
    }
    return result;
}

// Tells whether some block cannot stay as it is. With LZ4 as the target, chunks that are LZ4,
// LZ4HC or stored need nothing, while one LZMA chunk makes the answer true. An empty block list
// needs no conversion.
bool ArchiveStorageConverter::ArchiveRequiresConversion(const BlocksInfo& blocksInfo, CompressionType target)
{
    for (const StorageBlock& block : blocksInfo.blocks)
    {
        const CompressionType compression = block.GetCompression();
        if (block.IsStreamed())
        {
            // A compressed stream needs converting even when its compression equals the target,
            // because the result must consist of chunks that can be read separately.
            if (compression != kCompressionNone)
                return true;
            continue;
        }
        // A stored chunk is read at random like any other, and a creator stores chunks that do not
        // shrink that way whatever its target: converting again would change nothing.
        const bool accepted = compression == target || compression == kCompressionNone ||
                              (target == kCompressionLz4 && compression == kCompressionLz4HC);
        if (!accepted)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::ArchiveRequiresConversion(CompressionType target) const
{
    // False also means that the header is not complete yet, so the answer counts only once
    // IsHeaderProcessed is true.
    return IsHeaderProcessed() && ArchiveRequiresConversion(m_BlocksInfo, target);
}

float ArchiveStorageConverter::GetProgress() const
{
    if (m_Result.load() == kArchiveConversionOk)
        return 1.0f;
    // The original size stays zero until the header has been accepted, and the test keeps it from
    // being a divisor.
    const uint64_t original = m_OriginalSize.load();
    if (original == 0)
        return 0.0f;
    const double ratio = double(m_ProcessedSize.load()) / double(original);
    // 1 means the converted archive is complete, which only finishing says.
    return ratio < 0.999 ? float(ratio) : 0.999f;
}

void ArchiveStorageConverter::SetPriority(ThreadPriority priority)
{
    m_Thread.SetPriority(priority);
}

// Gives an empty directory until the real one is complete, so that a caller does not read
// m_Directory while the conversion thread assigns it. For the older layouts that happens in
// FinishConversion, for the current one before the thread starts.
const DirectoryInfo& ArchiveStorageConverter::GetDirectoryInfo() const
{
    static const DirectoryInfo s_NoNodes;
    return m_DirectoryReady.load() ? m_Directory : s_NoNodes;
}

// Accepts the download in pieces of whatever length and returns pending as long as the outcome is
// open. Only m_Queue and its flags are guarded by the mutex; m_Head and m_Received are not, so
// calls must not overlap each other or EndOfData.
int ArchiveStorageConverter::ProcessData(const void* data, size_t size)
{
    const int result = m_Result.load();
    if (result != kArchiveConversionPending)
        return result;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!IsHeaderProcessed())
    {
        // The header is parsed again from the first byte on each call, so the bytes have to stay
        // together until it is complete.
        m_Head.insert(m_Head.end(), bytes, bytes + size);
        m_Received += size;
        return TryProcessHeader();
    }
    // An older header may end before the data it points at; the bytes between belong to nothing.
    if (m_Received < m_DataOffset)
    {
        // With the data at 200 and 150 bytes received, a piece of 80 loses its first 50 bytes and
        // the other 30 go on.
        const uint64_t padding = m_DataOffset - m_Received;
        const size_t skip = size_t(size < padding ? size : padding);
        bytes += skip;
        size -= skip;
        m_Received += skip;
        if (size == 0)
            return m_Result.load();
    }
    // Only the archive's own bytes go on; whatever a download carries after it is of no use.
    const uint64_t room = m_ArchiveEnd > m_Received ? m_ArchiveEnd - m_Received : 0;
    // With the archive ending at 1000 and 900 bytes received, a piece of 150 queues 100 and warns
    // about 50. Later pieces find no room and are dropped without another warning.
    const size_t take = size_t(size < room ? size : room);
    if (take < size && room > 0)
        WarningString(Format("Ignoring %llu bytes after the end of the downloaded archive.",
                             (unsigned long long)(size - take)));
    // The dropped bytes are counted as well, since m_Received is a position in the download and
    // not the amount queued.
    m_Received += size;
    if (take == 0)
        return m_Result.load();
    Mutex::AutoLock lock(m_QueueMutex);
    m_Queue.insert(m_Queue.end(), bytes, bytes + take);
    // One signal covers all pieces queued before the thread next takes the queue, which keeps the
    // semaphore from counting up with every small piece.
    if (!m_WakeSignaled)
    {
        m_WakeSignaled = true;
        m_Wake.Signal();
    }
    return m_Result.load();
}

// Returns pending until the header and the blocks info are both in m_Head, then starts the
// conversion. This first read goes into a local header, so an attempt on too few bytes leaves
// m_Header untouched.
int ArchiveStorageConverter::TryProcessHeader()
{
    ArchiveMemorySource source(m_Head.data(), m_Head.size(), m_OutputPath.c_str());
    ArchiveStorageHeader::Header header;
    int read = ArchiveStorageHeader::ReadHeader(source, 0, header);
    if (read == kArchiveReadFailed && m_Head.size() < kMaxHeaderBytes)
        return kArchiveConversionPending;
    // The current header refuses the older layouts once it has their signature and version.
    if (read == kArchiveReadUnsupported && IsLegacySignature(m_Head))
        return TryProcessLegacyHeader();
    if (read != kArchiveReadOk)
        return Fail(
            kArchiveConversionUnsupported,
            Format("The downloaded archive has no header that can be converted: %s", m_OutputPath.c_str()));

    uint64_t blocksInfoOffset = 0;
    if (!ArchiveStorageHeader::GetBlocksInfoOffset(header, &blocksInfoOffset))
        return Fail(kArchiveConversionUnsupported,
                    Format("The downloaded archive does not say where its blocks info lies: %s",
                           m_OutputPath.c_str()));
    const bool infoAtTheEnd = (header.flags & kArchiveBlocksInfoAtTheEnd) != 0;
    // With the blocks info at the end, nothing can be converted before the whole archive is here.
    const uint64_t needed = infoAtTheEnd ? header.size : blocksInfoOffset + header.compressedBlocksInfoSize;
    // With the blocks info at 64 and 100 bytes long, 164 bytes are enough to start; with the info
    // at the end of a 5000-byte archive all 5000 are awaited.
    if (m_Head.size() < needed)
        return kArchiveConversionPending;

    // The source is cut to the needed bytes, so that what follows them in m_Head takes no part in
    // the parsing.
    ArchiveMemorySource complete(m_Head.data(), size_t(needed), m_OutputPath.c_str());
    read = ArchiveStorageHeader::ReadHeaderAndBlocksInfo(complete, 0, m_Header, m_BlocksInfo, m_Directory);
    if (read != kArchiveReadOk)
        return Fail(
            read == kArchiveReadUnsupported ? kArchiveConversionUnsupported : kArchiveConversionFailed,
            Format("Unable to read the blocks info of the downloaded archive: %s", m_OutputPath.c_str()));

    const uint64_t dataOffset = ArchiveStorageHeader::GetDataOffset(m_Header);
    uint64_t compressedTotal = 0;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
        compressedTotal += block.compressedSize;
    // The total size is optional when the blocks info follows the header; the blocks then say where the
    // archive ends.
    m_ArchiveEnd = m_Header.size != 0 ? m_Header.size : dataOffset + compressedTotal;
    // Blocks info at the end is not block data: in a 5000-byte archive with 100 bytes of info, the
    // blocks must end by 4900.
    const uint64_t dataEnd = infoAtTheEnd ? m_Header.size - m_Header.compressedBlocksInfoSize : m_ArchiveEnd;
    uint64_t uncompressedTotal = 0;
    const int checked = CheckContents(dataOffset, dataEnd, &uncompressedTotal);
    if (checked != kArchiveConversionOk)
        return checked;
    m_OriginalSize.store(m_ArchiveEnd);
    m_UncompressedSize.store(uncompressedTotal);
    return StartConversion(dataOffset);
}

// Runs before any output is created, for both kinds of header. Ok here only means that the checks
// passed, and m_Result stays pending; a failed check has already gone through Fail.
int ArchiveStorageConverter::CheckContents(uint64_t dataOffset, uint64_t dataEnd, uint64_t* uncompressedTotal)
{
    if (ArchiveStorageHeader::ValidateContents(m_BlocksInfo, m_Directory, dataOffset, dataEnd,
                                               m_OutputPath.c_str()) != kArchiveReadOk)
        return Fail(
            kArchiveConversionFailed,
            Format("The downloaded archive's blocks or nodes lie outside it: %s", m_OutputPath.c_str()));
    // The check answers with the text of the fault, and an empty text means that the blocks are
    // accepted.
    const ZeltaStr blockFault = ArchiveConversionStream::CheckBlocks(m_BlocksInfo.blocks);
    if (!blockFault.empty())
        return Fail(kArchiveConversionFailed, blockFault);
    *uncompressedTotal = 0;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
        *uncompressedTotal += block.uncompressedSize;
    return kArchiveConversionOk;
}

int ArchiveStorageConverter::TryProcessLegacyHeader()
{
    ArchiveMemorySource source(m_Head.data(), m_Head.size(), m_OutputPath.c_str());
    bool webStream = false;
    bool truncated = false;
    const int read =
        ArchiveLegacyHeader::ReadHeader(source, 0, m_Header, m_BlocksInfo, &webStream, &truncated);
    // Truncated separates a header that is still arriving from one that is wrong; only the first
    // is worth another try with more bytes.
    if (read == kArchiveReadFailed && truncated)
        return kArchiveConversionPending;
    if (read != kArchiveReadOk)
        return Fail(read == kArchiveReadUnsupported ? kArchiveConversionUnsupported
                                                    : kArchiveConversionFailed,
                    Format("Unable to read the header of the downloaded archive: %s", m_OutputPath.c_str()));
    // The directory lies at the start of the data and is read from there while converting.
    m_DirectoryInData = true;
    const uint64_t dataOffset = m_Header.headerSize;
    // The stream on disk holds the size field its block leaves out; the complete file size in the
    // header is not needed, so the archive ends where its one block does.
    const uint64_t skipped = webStream ? ArchiveLegacyHeader::kWebStreamSizeFieldBytes : 0;
    // The range is counted from the start of the block data, not of the archive, and
    // ConvertDataPiece leaves it out of what the stream is fed.
    if (webStream)
    {
        m_SkipBegin = kLzmaPropertiesSize;
        m_SkipEnd = kLzmaPropertiesSize + skipped;
    }
    // For a web stream whose header says 1000 bytes, the block holds 992. With the data at 100 it
    // ends at 1092 in the block's own terms, but at 1100 in the download, which is where
    // m_ArchiveEnd has to lie.
    const uint64_t dataEnd = dataOffset + m_BlocksInfo.blocks[0].compressedSize;
    m_ArchiveEnd = dataEnd + skipped;
    uint64_t uncompressedTotal = 0;
    const int checked = CheckContents(dataOffset, dataEnd, &uncompressedTotal);
    if (checked != kArchiveConversionOk)
        return checked;
    m_OriginalSize.store(m_ArchiveEnd);
    m_UncompressedSize.store(uncompressedTotal);
    return StartConversion(dataOffset);
}

// Everything the thread uses is set up before Run, because nothing but the queue is locked
// afterwards. When a step fails, the output is released here, as no thread exists to do it.
int ArchiveStorageConverter::StartConversion(uint64_t dataOffset)
{
    m_DataOffset = dataOffset;
    m_Creator = ZELTA_NEW(ArchiveStorageCreator, kMemArchive)(m_OutputPath.c_str());
    if (!m_Creator->BeginBlock(m_Target, 0))
    {
        ReleaseOutput();
        return Fail(kArchiveConversionFailed,
                    Format("Unable to start the converted archive: %s", m_OutputPath.c_str()));
    }
    m_Creator->SetDataHash(m_BlocksInfo.hash);
    for (const ArchiveNode& node : m_Directory.nodes)
        m_Creator->AddNode(node);
    const ArchiveDirectoryPlacement placement =
        m_DirectoryInData ? kArchiveLegacyDirectoryInData : kArchiveDirectoryInBlocksInfo;
    m_Stream = ZELTA_NEW(ArchiveConversionStream, kMemArchive)(m_BlocksInfo.blocks, *m_Creator, placement);
    // An older directory is known only after its data has been decompressed, so m_Directory adds
    // no nodes above and is not offered to callers yet.
    m_DirectoryReady.store(!m_DirectoryInData);

    // What arrived beyond the header goes to the thread as its first piece.
    const uint64_t headEnd = m_Head.size() < m_ArchiveEnd ? m_Head.size() : m_ArchiveEnd;
    // With 1500 bytes in the head, data at 200 and the archive's end at 1200, bytes 200 to 1199
    // are queued. A head that ends before the data queues nothing, and ProcessData skips the rest
    // of the gap.
    if (headEnd > dataOffset)
        m_Queue.assign(m_Head.begin() + ptrdiff_t(dataOffset), m_Head.begin() + ptrdiff_t(headEnd));
    if (m_Head.size() > m_ArchiveEnd)
        WarningString(Format("Ignoring %llu bytes after the end of the downloaded archive.",
                             (unsigned long long)(m_Head.size() - m_ArchiveEnd)));
    // Swapping with an empty buffer frees the memory, which clear would keep; with the blocks info
    // at the end the head holds the whole archive.
    ArchiveByteBuffer().swap(m_Head);
    m_ProcessedSize.store(dataOffset);
    m_HeaderProcessed.store(true);

    // Signalled even when the queue is empty, so that the thread makes one pass at once and an
    // archive without data can finish. No lock is needed before the thread runs.
    m_WakeSignaled = true;
    m_Wake.Signal();
    if (!m_Thread.Run(ConversionThreadFunc, this))
    {
        ReleaseOutput();
        return Fail(kArchiveConversionFailed, "Unable to start the archive conversion thread.");
    }
    m_ThreadStarted = true;
    return m_Result.load();
}

void* ArchiveStorageConverter::ConversionThreadFunc(void* self)
{
    static_cast<ArchiveStorageConverter*>(self)->RunConversion();
    return nullptr;
}

// Each wake takes all that is queued and converts it outside the lock, so ProcessData is not held
// up by compression. The loop ends on completion, failure, cancellation or the end of the input.
void ArchiveStorageConverter::RunConversion()
{
    ArchiveByteBuffer piece;
    for (;;)
    {
        if (!m_Wake.WaitForSignal())
        {
            Fail(kArchiveConversionFailed, "Unable to wait for more of the archive download.");
            break;
        }
        bool ended = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            piece.swap(m_Queue);
            // Read under the same lock as the swap: when it is true, the piece holds the last of
            // the data, since EndOfData comes after the final ProcessData.
            ended = m_InputEnded;
            m_WakeSignaled = false;
        }
        // False means stop, not failure: a completed conversion returns it too, and m_Result tells
        // the cases apart.
        if (m_Cancelled.load() || !ConvertDataPiece(piece.data(), piece.size()))
            break;
        // The next swap hands this buffer to the queue, so it must be empty, or its bytes would be
        // converted twice.
        piece.clear();
        if (ended)
        {
            // Reached only after the last piece has been converted without completing the stream,
            // so the download was too short.
            Fail(kArchiveConversionFailed,
                 Format("The archive download ended after %llu of %llu bytes: %s",
                        (unsigned long long)m_ProcessedSize.load(), (unsigned long long)m_OriginalSize.load(),
                        m_OutputPath.c_str()));
            break;
        }
    }
    // The partial output goes now, not when the converter is destroyed.
    ReleaseOutput();
}

// Leaves the range from m_SkipBegin to m_SkipEnd out of the stream, wherever the pieces happen to
// be split. With a range of 5 to 13, a first piece of 20 bytes feeds bytes 0 to 4, drops 8 and
// feeds 13 to 19. An empty range passes pieces on whole.
bool ArchiveStorageConverter::ConvertDataPiece(const uint8_t* data, size_t size)
{
    if (m_SkipEnd <= m_SkipBegin)
        return ConvertPiece(data, size);
    // An empty piece still lets the stream step over empty blocks and finish.
    if (size == 0)
        return ConvertPiece(data, 0);
    size_t offset = 0;
    while (offset < size)
    {
        const uint64_t at = m_DataFed;
        size_t length = size - offset;
        if (at >= m_SkipBegin && at < m_SkipEnd)
        {
            const uint64_t skip = m_SkipEnd - at < length ? m_SkipEnd - at : length;
            offset += size_t(skip);
            m_DataFed += skip;
            continue;
        }
        // Stops this part at the start of the range, so that the next round begins exactly on the
        // bytes to drop.
        if (at < m_SkipBegin && m_SkipBegin - at < length)
            length = size_t(m_SkipBegin - at);
        if (!ConvertPiece(data + offset, length))
            return false;
        offset += length;
        m_DataFed += length;
    }
    return true;
}

bool ArchiveStorageConverter::ConvertPiece(const uint8_t* data, size_t size)
{
    size_t offset = 0;
    // The body runs once even for an empty piece, which is what lets the stream finish without new
    // bytes. A piece of 150 KB goes in as 64, 64 and 22 KB, with cancellation tested before each.
    do
    {
        if (m_Cancelled.load() || m_Result.load() != kArchiveConversionPending)
            return false;
        const size_t slice = size - offset < kConversionPieceSize ? size - offset : kConversionPieceSize;
        size_t consumed = 0;
        if (!m_Stream->Feed(data + offset, slice, &consumed))
        {
            Fail(kArchiveConversionFailed,
                 Format("%s (%s)", m_Stream->GetError().c_str(), m_OutputPath.c_str()));
            return false;
        }
        // The stream never sees the dropped bytes, so they are added here to keep progress in step
        // with the archive's size on disk. With a range of 5 to 13 this is 0 before the range and
        // 8 after it.
        const uint64_t skipped =
            m_DataFed > m_SkipBegin ? (m_DataFed < m_SkipEnd ? m_DataFed : m_SkipEnd) - m_SkipBegin : 0;
        m_ProcessedSize.store(m_DataOffset + m_Stream->GetConsumed() + skipped);
        if (m_Listener)
            m_Listener->OnConversionProgress(GetProgress());
        if (m_Stream->IsComplete())
            return FinishConversion();
        offset += slice;
    } while (offset < size);
    return true;
}

// Returns false in every case, because the thread has nothing left to do after it.
bool ArchiveStorageConverter::FinishConversion()
{
    if (m_DirectoryInData)
    {
        if (!m_Stream->IsDirectoryRead())
        {
            Fail(kArchiveConversionFailed,
                 Format("Archive directory does not fit in its data: %s", m_OutputPath.c_str()));
            return false;
        }
        // The directory is copied before the flag is set, since GetDirectoryInfo reads it as soon
        // as the flag is true.
        m_Directory = m_Stream->GetDirectory();
        m_DirectoryReady.store(true);
    }
    uint64_t total = 0;
    if (!m_Creator->Finalize(&total))
    {
        Fail(kArchiveConversionFailed,
             Format("Unable to write the converted archive: %s", m_OutputPath.c_str()));
        return false;
    }
    m_ProcessedSize.store(m_OriginalSize.load());
    // Success is declared only after Finalize, and only if no Cancel came first; in that case the
    // listener is not told that the conversion finished.
    int expected = kArchiveConversionPending;
    if (m_Result.compare_exchange_strong(expected, kArchiveConversionOk) && m_Listener)
    {
        m_Listener->OnConversionProgress(1.0f);
        m_Listener->OnConversionFinished(m_OutputPath.c_str(), total);
    }
    return false;
}

// The stream goes first because it was given a reference to the creator. Clearing both pointers
// lets the thread call this at its end and the destructor call it again after the thread has
// exited.
void ArchiveStorageConverter::ReleaseOutput()
{
    if (m_Stream)
        ZELTA_DELETE(m_Stream, kMemArchive);
    m_Stream = nullptr;
    // An unfinished creator removes its temporary file.
    if (m_Creator)
        ZELTA_DELETE(m_Creator, kMemArchive);
    m_Creator = nullptr;
}

// Blocks until the thread has converted what is queued and left. Without a thread, a result still
// pending becomes a failure, because the header can no longer be completed.
int ArchiveStorageConverter::EndOfData()
{
    if (!IsHeaderProcessed() || !m_ThreadStarted)
    {
        if (m_Result.load() == kArchiveConversionPending)
            Fail(kArchiveConversionFailed,
                 Format("The archive download ended after %llu bytes, before its header was complete: %s",
                        (unsigned long long)m_Received, m_OutputPath.c_str()));
        return m_Result.load();
    }
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_InputEnded = true;
        m_WakeSignaled = true;
        // Signals even if an earlier signal is still waiting; at worst the semaphore keeps a count
        // that no one takes.
        m_Wake.Signal();
    }
    m_Thread.WaitForExit(false);
    m_ThreadStarted = false;
    return m_Result.load();
}

// Turns only a pending result into cancelled, so a finished or failed conversion keeps its
// outcome. It waits for the conversion thread and must therefore not be called from a listener on
// that thread.
void ArchiveStorageConverter::Cancel()
{
    int expected = kArchiveConversionPending;
    m_Result.compare_exchange_strong(expected, kArchiveConversionCancelled);
    m_Cancelled.store(true);
    if (!m_ThreadStarted)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_WakeSignaled = true;
        // Wakes a thread that is waiting for data. m_Cancelled is set before this, so the thread
        // sees it on waking and leaves without converting the queue.
        m_Wake.Signal();
    }
    m_Thread.WaitForExit(false);
    m_ThreadStarted = false;
}
