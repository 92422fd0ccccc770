#pragma once
// The two flag sets that steer every transfer. Instruction flags describe the transfer as a whole and
// are fixed when a transfer function is created; meta flags travel with each field and are stored in
// type-tree nodes. Bits without a name here come from the tools that produce data files: they are
// carried untouched, never cleared.
#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // PPtr fields travel as (file ID, path ID), converted through the persistent identifier mapping.
    kTransferPersistentIDs = 1 << 0,
    // While generating a type tree, debug-only nodes get index -1.
    kTransferOmitDebugIndices = 1 << 5,
    kTransferFileLoad = 1 << 8,
    // The data is in the other byte order.
    kTransferSwapEndian = 1 << 9,
    kTransferTypeTreeForCompare = 1 << 13,
    // In-memory copy and comparison of objects; classes may transfer a fuller form.
    kTransferForCopy = 1 << 14,
    kTransferOnLoadingThread = 1 << 23,
    kTransferBuiltinResources = 1 << 24,
};

inline TransferInstructionFlags operator|(TransferInstructionFlags a, TransferInstructionFlags b)
{
    return static_cast<TransferInstructionFlags>(uint32_t(a) | uint32_t(b));
}
inline TransferInstructionFlags operator&(TransferInstructionFlags a, TransferInstructionFlags b)
{
    return static_cast<TransferInstructionFlags>(uint32_t(a) & uint32_t(b));
}
inline TransferInstructionFlags& operator|=(TransferInstructionFlags& a, TransferInstructionFlags b)
{
    return a = a | b;
}

enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 1 << 0,
    // Managed bool stored as UInt8.
    kTreatIntegerValueAsBoolean = 1 << 8,
    // The PPtr is a dependency of its owner; only such references are followed when collecting.
    kStrongPPtrMask = 1 << 6,
    kMetaStrongReference = kStrongPPtrMask,
    kDebugPropertyMask = 1 << 12,
    kMetaDebugOnly = kDebugPropertyMask,
    // After this node's value the stream position is rounded up to a multiple of 4.
    kAlignBytesFlag = 1 << 14,
    kMetaAlignAfter = kAlignBytesFlag,
    // This node or a descendant aligns; propagated upward, never inherited downward.
    kAnyChildUsesAlignBytesFlag = 1 << 15,
    kMetaAnyChildAligns = kAnyChildUsesAlignBytesFlag,
    kIgnoreWithInspectorUndoMask = 1 << 21,
    // Managed char stored as UInt16.
    kCharPropertyMask = 1 << 25,
    kDontAnimate = 1 << 26,
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(uint32_t(a) | uint32_t(b));
}
inline TransferMetaFlags operator&(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(uint32_t(a) & uint32_t(b));
}
inline TransferMetaFlags& operator|=(TransferMetaFlags& a, TransferMetaFlags b)
{
    return a = a | b;
}

// A (platform, sub-target) pair for classes whose layout depends on the build target.
struct BuildTargetSelection
{
    int platform = 0;
    int subTarget = 0;

    // What in-memory copies use.
    static BuildTargetSelection InMemoryCopy() { return BuildTargetSelection{-2, 0}; }
};
