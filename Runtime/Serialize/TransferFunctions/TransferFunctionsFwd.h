#pragma once
// The closed set of transfer functions, in the slot order of Object's VirtualRedirectTransfer
// overloads. Headers that only declare redirects include this instead of the transfer functions.

template <bool kSwapEndian>
class StreamedBinaryWrite;
template <bool kSwapEndian>
class StreamedBinaryRead;
class RemapPPtrTransfer;
class GenerateTypeTreeTransfer;
class SafeBinaryRead;

// In the class body of every serializable object class: one override per transfer function, each a
// forwarder to the class's Transfer template (defined by IMPLEMENT_OBJECT_SERIALIZE).
#define DECLARE_OBJECT_SERIALIZE()                                                                           \
public:                                                                                                      \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                             \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                              \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                      \
    void VirtualRedirectTransfer(GenerateTypeTreeTransfer& transfer) override;                               \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                               \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                         \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;                              \
                                                                                                             \
private:
