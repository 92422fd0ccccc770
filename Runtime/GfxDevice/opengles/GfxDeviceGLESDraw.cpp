// Buffers, programs and draws of the OpenGL ES device.
#include <cstring>

#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

// Turns buffer writes, program changes and draw requests into GL calls, putting work off until it
// is needed. A new buffer object has no GL storage; EnsureBuffer takes some from the buffer
// manager at the first upload and swaps it when it is too small or an update would stall.
// SetShaders has to come before a draw, since the draws give up without m_Program. A draw then
// applies render targets and matrices through BeforeDrawCall, sets its vertex input and issues the
// call. DrawBuffers skips repeated attribute setup by means of m_LastVertexInput, which the draws
// without attributes and the destruction of a program reset.
GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    DrawBufferGLES* b = new DrawBufferGLES();
    b->SetDescription(kGfxBufferTargetIndex, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 0);
    return b;
}

// The mode and the size of 0 hold until UpdateBuffer sets the real ones. A BeginBufferWrite before
// that finds no room and fails.
GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    DrawBufferGLES* b = new DrawBufferGLES();
    b->SetDescription(kGfxBufferTargetVertex, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 0);
    return b;
}

// Provides storage of at least size bytes, but not the old contents: after a swap m_Data is a
// different GL buffer, so callers must write everything they need again. False means the manager
// gave no buffer.
bool GfxDeviceGLES::EnsureBuffer(DrawBufferGLES* b, size_t size)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    if (b->m_Data && (b->m_Data->GetSize() < size || b->m_Data->UpdateCausesStall()))
    {
        manager.ReleaseBuffer(b->m_Data);
        b->m_Data = nullptr;
    }
    if (!b->m_Data)
        b->m_Data = manager.AcquireBuffer(size, b->UsageIndex());
    return b->m_Data != nullptr;
}

// Replaces contents and description together; BeginBufferWrite later takes its bounds from the
// size set here. Refused while a write is open, because that write may hold a mapping of the very
// GL buffer that would be released.
bool GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                                 const void* data)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (!b || b->m_Writing)
        return false;
    if (b->m_Data && mode != b->GetMode())
    {
        // The usage changes with the mode: the old GL buffer goes back to its own pool.
        GetBufferManagerGLES().ReleaseBuffer(b->m_Data);
        b->m_Data = nullptr;
    }
    b->SetDescription(b->GetTarget(), mode, label, size);
    // Size 0 succeeds without an upload, and storage that is still attached stays for a later
    // update.
    if (size == 0)
        return true;
    if (!EnsureBuffer(b, size))
        return false;
    return b->m_Data->Upload(0, size, data);
}

// Opens a write and returns the address for the byte at offset. One write can be open per buffer,
// and EndBufferWrite closes it. Mode and range decide between a CPU copy, an unsynchronised
// mapping and a synchronised mapping of a part. After a null return no write is open.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (!b || b->m_Writing)
        return nullptr;
    // Size 0 means up to the end: offset 16 in a buffer of 64 bytes gives 48. At or past the end
    // it stays 0 and is refused below.
    if (size == 0)
        size = offset < b->GetSize() ? b->GetSize() - offset : 0;
    // The offset is tested before the subtraction, which would wrap around in size_t if offset
    // were larger than the buffer.
    if (size == 0 || offset > b->GetSize() || size > b->GetSize() - offset)
    {
        ErrorString("Buffer write outside the buffer");
        return nullptr;
    }
    b->m_WriteOffset = offset;
    b->m_WriteSize = size;
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    // Static buffers, and every buffer on devices without mapping, are written through the CPU copy.
    if (!caps.hasMapBufferRange || b->GetMode() == kGfxBufferModeImmutable)
    {
        // The copy is as large as the buffer, so an offset means the same place in both and
        // EndBufferWrite can upload from m_WriteOffset.
        b->m_Staging.resize(b->GetSize());
        b->m_Writing = true;
        b->m_Mapped = false;
        return b->m_Staging.data() + offset;
    }
    // With explicit flushing GL takes over only the ranges that are flushed, so EndBufferWrite has
    // to flush before it unmaps.
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    const bool whole = offset == 0 && size == b->GetSize();
    // A circular write at offset 0 starts a new round. EnsureBuffer first swaps out storage whose
    // update would stall, which is why the mapping can go without synchronisation. Writes at
    // higher offsets take the last branch and stay in the same GL buffer, so the earlier part of
    // the round survives.
    if (b->GetMode() == kGfxBufferModeCircular && offset == 0)
    {
        if (!EnsureBuffer(b, b->GetSize()))
            return nullptr;
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    }
    else if (whole)
    {
        if (!EnsureBuffer(b, b->GetSize()))
            return nullptr;
        // The caller rewrites every byte, so GL may discard the old contents instead of preserving
        // them.
        access |= GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    }
    else
    {
        // Part of the buffer: the rest must survive, so the same GL buffer is mapped, synchronised,
        // and only the written range is invalidated.
        if (!b->m_Data || b->m_Data->GetSize() < b->GetSize())
        {
            ErrorString("Buffer write into a buffer that has no storage yet");
            return nullptr;
        }
        access |= GL_MAP_INVALIDATE_RANGE_BIT;
    }
    void* p = b->m_Data->Map(offset, size, access);
    if (!p)
        return nullptr;
    b->m_Writing = true;
    b->m_Mapped = true;
    return p;
}

// Closes the open write even when it returns false. bytesWritten may be less than was begun and
// counts from the offset of the write.
bool GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (!b || !b->m_Writing)
        return false;
    b->m_Writing = false;
    if (bytesWritten > b->m_WriteSize)
    {
        ErrorString("Buffer write ended with more bytes than were begun");
        // The mapping must still be closed, as GL refuses to draw from a buffer that is mapped.
        // Nothing is flushed, so the contents of the range are undefined afterwards.
        if (b->m_Mapped)
            b->m_Data->Unmap();
        return false;
    }
    if (b->m_Mapped)
    {
        // The range counts from the start of the mapping, which already lies at m_WriteOffset,
        // hence 0.
        b->m_Data->FlushMappedRange(0, bytesWritten);
        b->m_Data->Unmap();
        return true;
    }
    // A write of 16 bytes at offset 32 ends at 48: storage of 64 bytes receives just those 16,
    // while missing storage is acquired at the full buffer size.
    const size_t end = b->m_WriteOffset + bytesWritten;
    bool ok = true;
    if (!b->m_Data || b->m_Data->GetSize() < end)
    {
        // A new GL buffer holds nothing yet: upload all the staged contents up to the end.
        ok = EnsureBuffer(b, b->GetSize()) && b->m_Data->Upload(0, b->GetSize(), b->m_Staging.data());
    }
    else if (bytesWritten)
        ok = b->m_Data->Upload(b->m_WriteOffset, bytesWritten, b->m_Staging.data() + b->m_WriteOffset);
    // An immutable buffer gives up its CPU copy after each write; clear alone would keep the
    // memory. The other modes keep theirs for the next write.
    if (b->GetMode() == kGfxBufferModeImmutable)
    {
        b->m_Staging.clear();
        b->m_Staging.shrink_to_fit();
    }
    return ok;
}

// Storage goes back to the manager, which may hand it out again; only the object made by the
// create calls is deleted. Null is accepted.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (!b)
        return;
    if (b->m_Data)
        GetBufferManagerGLES().ReleaseBuffer(b->m_Data);
    delete b;
}

// SetShaders has to be called again before the next draw, even for the program that was current
// until now.
GpuProgram* GfxDeviceGLES::CreateGpuProgram(const GpuProgramDesc& desc, GpuProgramParameters& outParams)
{
    GlslGpuProgramGLES* program = GlslGpuProgramGLES::Create(m_Api, desc, outParams);
    // Creation binds the program to set its samplers; the device's own record must not go stale.
    m_Program = nullptr;
    return program;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // Without this, the next draw would use a deleted program; with null it gives up until
    // SetShaders is called.
    if (program == m_Program)
        m_Program = nullptr;
    // A new program may be made at the same address with other attribute locations.
    m_LastVertexInput = VertexInputKey();
    delete program;
}

// Binding comes before the uploads because glUniform calls write to the bound program. Without
// params or values the program is bound and keeps its present uniforms. A null or unsupported
// program unbinds, and later draws do nothing.
void GfxDeviceGLES::SetShaders(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* values)
{
    GlslGpuProgramGLES* p = static_cast<GlslGpuProgramGLES*>(program);
    if (!p || !p->IsSupported())
    {
        m_Program = nullptr;
        m_Api.BindProgram(0);
        return;
    }
    m_Program = p;
    m_Api.BindProgram(p->GetProgram());
    if (!params || !values)
        return;
    UniformCacheGLES& cache = p->GetUniformCache();
    for (size_t i = 0; i < params->m_ValueParams.size(); ++i)
    {
        const GpuProgramValueParam& v = params->m_ValueParams[i];
        // A negative location has no uniform to write to. A value that would run past the end of
        // the value buffer is skipped whole: 16 words at offset 48 need 48 + 64 = 112 bytes.
        if (v.location < 0 || v.bufferOffset + size_t(v.WordCount()) * 4 > params->m_ValuesSize)
            continue;
        const uint8_t* data = values + v.bufferOffset;
        // GL keeps uniform values per program, so each program has its own cache and stays valid
        // across switches. The slot is the index i, so the parameter list must keep its order from
        // call to call.
        if (!cache.UpdateValue(i, data, size_t(v.WordCount())))
            continue;
        // A plain uniform still needs a count of 1, so an arraySize of 0 and one of 1 come to the
        // same.
        const GLsizei count = v.arraySize > 1 ? v.arraySize : 1;
        const float* f = reinterpret_cast<const float*>(data);
        // For floats, 4 or 3 rows pick a square matrix; whatever remains is a vector told apart by
        // its columns, with four as the fallback.
        if (v.isInt)
        {
            const GLint* iv = reinterpret_cast<const GLint*>(data);
            if (v.columns == 4)
                m_Api.glUniform4iv(v.location, count, iv);
            else
                m_Api.glUniform1iv(v.location, count, iv);
        }
        else if (v.rows == 4)
            m_Api.glUniformMatrix4fv(v.location, count, GL_FALSE, f);
        else if (v.rows == 3)
            m_Api.glUniformMatrix3fv(v.location, count, GL_FALSE, f);
        else if (v.columns == 1)
            m_Api.glUniform1fv(v.location, count, f);
        else if (v.columns == 2)
            m_Api.glUniform2fv(v.location, count, f);
        else if (v.columns == 3)
            m_Api.glUniform3fv(v.location, count, f);
        else
            m_Api.glUniform4fv(v.location, count, f);
    }
}

// A version number stands in for a dirty flag per program. If a change moves m_TransformVersion
// from 7 to 8, a program still at 7 uploads at its next draw, even when other programs were drawn
// in between, and one already at 8 skips. A location below 0 marks a matrix the program does not
// use. The program must be bound, as SetShaders leaves it.
void GfxDeviceGLES::UploadInstanceMatrices()
{
    if (m_InstanceMatricesDirty)
    {
        m_TransformVersion += 1;
        m_InstanceMatricesDirty = 0;
    }
    if (!m_Program || m_Program->m_UploadedTransformVersion == m_TransformVersion)
        return;
    m_Program->m_UploadedTransformVersion = m_TransformVersion;
    const int mvp = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatMVP);
    const int mv = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatMV);
    const int transMV = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatTransMV);
    const int invTransMV = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatInvTransMV);
    if (mvp >= 0)
    {
        // Most programs need only the full transform: one product from the cached view-projection.
        Matrix4x4f m;
        MultiplyMatrices4x4(m_ViewProjectionMatrix, m_WorldMatrix, m);
        m_Api.glUniformMatrix4fv(mvp, 1, GL_FALSE, m.GetPtr());
    }
    // Nothing here depends on the world-view matrix, so GetWorldViewMatrix is not called and only
    // the object matrices remain to be sent.
    if (mv < 0 && transMV < 0 && invTransMV < 0)
    {
        const int world = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatM);
        if (world >= 0)
            m_Api.glUniformMatrix4fv(world, 1, GL_FALSE, m_WorldMatrix.GetPtr());
        const int inverseWorld = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatInvM);
        if (inverseWorld >= 0)
        {
            // Inverted in a copy, because m_WorldMatrix is still needed unchanged by the next
            // program drawn with this transform.
            Matrix4x4f inv = m_WorldMatrix;
            inv.Invert_Full();
            m_Api.glUniformMatrix4fv(inverseWorld, 1, GL_FALSE, inv.GetPtr());
        }
        return;
    }
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    if (mv >= 0)
        m_Api.glUniformMatrix4fv(mv, 1, GL_FALSE, worldView.GetPtr());
    const int world = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatM);
    if (world >= 0)
        m_Api.glUniformMatrix4fv(world, 1, GL_FALSE, m_WorldMatrix.GetPtr());
    const int inverseWorld = m_Program->GetInstanceMatrixLocation(kShaderInstanceMatInvM);
    if (inverseWorld >= 0)
    {
        Matrix4x4f inv = m_WorldMatrix;
        inv.Invert_Full();
        m_Api.glUniformMatrix4fv(inverseWorld, 1, GL_FALSE, inv.GetPtr());
    }
    if (transMV >= 0)
    {
        Matrix4x4f t = worldView;
        t.Transpose();
        m_Api.glUniformMatrix4fv(transMV, 1, GL_FALSE, t.GetPtr());
    }
    // The inverse transpose keeps normals perpendicular to their surface under non-uniform scale,
    // which the plain world-view matrix does not. The inversion is paid for only if the program
    // uses the result.
    if (invTransMV >= 0)
    {
        Matrix4x4f t = worldView;
        t.Invert_Full();
        t.Transpose();
        m_Api.glUniformMatrix4fv(invTransMV, 1, GL_FALSE, t.GetPtr());
    }
}

// Draws call this after their argument checks, so a refused draw leaves pending targets and
// matrices pending for the next one.
void GfxDeviceGLES::BeforeDrawCall()
{
    ApplyPendingRenderTargets();
    UploadInstanceMatrices();
}

// Requires m_Program. A channel is fed only if the program reads it and a stream with GL storage
// supplies it; GL gives the attributes left out of the mask a constant value. Locations 0 and 2
// make the mask 1 | 4 = 5, and setting it also turns off arrays that an earlier draw had enabled.
void GfxDeviceGLES::SetupVertexInput(const VertexStreamSource* streams, int streamCount,
                                     const VertexDeclaration& decl)
{
    uint32_t enabled = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const int location = m_Program->GetChannelLocation(c);
        const ChannelInfo& info = decl.channels[c];
        if (location < 0 || !info.IsValid() || info.stream >= streamCount || !streams[info.stream].buffer)
            continue;
        const DrawBufferGLES* vb = static_cast<const DrawBufferGLES*>(streams[info.stream].buffer);
        if (!vb->m_Data)
            continue;
        GLenum type = GL_FLOAT;
        bool normalized = false;
        switch (info.format)
        {
        case kVertexFormatUNorm8:
            type = GL_UNSIGNED_BYTE;
            normalized = true;
            break;
        // Not normalised: a byte of 255 reaches the shader as 255.0, where UNorm8 gives 1.0.
        case kVertexFormatUInt8:
            type = GL_UNSIGNED_BYTE;
            break;
        case kVertexFormatFloat16:
            // OpenGL ES 2.0 has half floats only through an extension, whose enum value differs
            // from the one in ES 3.0.
            type = IsGfxLevelES3(m_Api.GetCaps().level) ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES;
            break;
        default:
            break;
        }
        // Without half-float attributes the channel is left unfed rather than read as garbage.
        if (info.format == kVertexFormatFloat16 && !m_Api.GetCaps().hasVertexHalfFloat)
            continue;
        m_Api.VertexAttribPointer(GLuint(location), info.dimension, type, normalized,
                                  GLsizei(streams[info.stream].stride), vb->m_Data->GetBuffer(), info.offset);
        enabled |= 1u << location;
    }
    m_Api.SetEnabledVertexAttribs(enabled);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration& decl,
                                const ChannelAssigns& channels)
{
    (void)channels;
    if (!m_Program || rangeCount <= 0)
        return;
    BeforeDrawCall();
    // Only a single stream is remembered. With several, first is null, so the attributes are set
    // up at each call and the key is left empty.
    const DrawBufferGLES* first =
        streamCount == 1 ? static_cast<const DrawBufferGLES*>(streams[0].buffer) : nullptr;
    // The program is part of the key because attribute locations differ between programs. The
    // epoch must match as well, so a change to the attributes made elsewhere that moves it forces
    // a new setup. The declarations are compared as raw bytes: differing padding could only cause
    // a setup that was not needed.
    const bool same = first && first->m_Data && m_Api.IsCaching() && m_LastVertexInput.program == m_Program &&
                      m_LastVertexInput.data == first->m_Data &&
                      m_LastVertexInput.stride == streams[0].stride &&
                      m_LastVertexInput.epoch == m_Api.GetVertexAttribEpoch() &&
                      std::memcmp(&m_LastVertexInput.decl, &decl, sizeof(decl)) == 0;
    if (!same)
    {
        SetupVertexInput(streams, streamCount, decl);
        m_LastVertexInput = VertexInputKey();
        if (first && first->m_Data)
        {
            m_LastVertexInput.program = m_Program;
            m_LastVertexInput.data = first->m_Data;
            m_LastVertexInput.stride = streams[0].stride;
            // Read after SetupVertexInput, whose own calls may move the epoch; an earlier value
            // might never match at the next draw.
            m_LastVertexInput.epoch = m_Api.GetVertexAttribEpoch();
            m_LastVertexInput.decl = decl;
        }
    }
    DrawBufferGLES* ib = static_cast<DrawBufferGLES*>(indexBuffer);
    if (ib && ib->m_Data)
        m_Api.BindElementArrayBuffer(ib->m_Data->GetBuffer());
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if (range.topology == kPrimitiveQuads)
            continue; // quads are converted to triangles before they reach a draw
        if (ib && ib->m_Data)
        {
            // Indices take 2 bytes each: 6 of them from byte 12 end at byte 24. The limit is the
            // size asked for, which the storage may exceed. A range that fails is dropped alone,
            // and the others still draw.
            if (size_t(range.firstIndexByte) + size_t(range.indexCount) * 2 > ib->GetSize())
            {
                ErrorString("Draw reads past the end of its index buffer");
                continue;
            }
            m_Api.DrawElements(range.topology, range.firstIndexByte, GLsizei(range.indexCount));
            if (m_Stats.IsRecording())
                m_Stats.AddDrawCall(PrimitiveCount(range.topology, range.indexCount), range.vertexCount);
        }
        else
        {
            m_Api.DrawArrays(range.topology, GLint(range.firstVertex), GLsizei(range.vertexCount));
            if (m_Stats.IsRecording())
                m_Stats.AddDrawCall(PrimitiveCount(range.topology, range.vertexCount), range.vertexCount);
        }
    }
    for (int s = 0; s < streamCount; ++s)
        if (DrawBufferGLES* vb = static_cast<DrawBufferGLES*>(streams[s].buffer); vb && vb->m_Data)
            vb->m_Data->RecordRender();
    if (ib && ib->m_Data)
        ib->m_Data->RecordRender();
}

// The shader has to work out its vertices without attributes, for instance from gl_VertexID. False
// means that nothing was drawn.
bool GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Program || vertexCount <= 0 || instanceCount <= 0 || topology == kPrimitiveQuads)
        return false;
    // The entry point is null on devices without instancing. A single instance does not need it
    // and still draws there.
    if (instanceCount > 1 && !m_Api.glDrawArraysInstanced)
    {
        ErrorString("Procedural draw: this device cannot draw instances");
        return false;
    }
    BeforeDrawCall();
    // No attribute feeds the program; the next buffer draw sets its input up again.
    m_Api.SetEnabledVertexAttribs(0);
    m_LastVertexInput = VertexInputKey();
    m_Api.DrawArrays(topology, 0, GLsizei(vertexCount), GLsizei(instanceCount));
    // Both counts cover all instances: 6 vertices of a triangle list in 10 instances add 20
    // primitives and 60 vertices.
    if (m_Stats.IsRecording())
        m_Stats.AddDrawCall(PrimitiveCount(topology, uint32_t(vertexCount)) * uint32_t(instanceCount),
                            uint64_t(vertexCount) * uint64_t(instanceCount));
    return true;
}

bool GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                            int instanceCount, uint32_t firstIndexByte)
{
    DrawBufferGLES* ib = static_cast<DrawBufferGLES*>(indexBuffer);
    if (!m_Program || !ib || !ib->m_Data || indexCount <= 0 || instanceCount <= 0 ||
        topology == kPrimitiveQuads)
        return false;
    // An odd offset would split a 16 bit index. Testing the offset first keeps the subtraction
    // from wrapping: 100 bytes from byte 40 on leave room for (100 - 40) / 2 = 30 indices.
    if (firstIndexByte % 2 != 0 || firstIndexByte > ib->GetSize() ||
        size_t(indexCount) > (ib->GetSize() - firstIndexByte) / 2)
    {
        ErrorString("Procedural draw reads past the end of its index buffer");
        return false;
    }
    if (instanceCount > 1 && !m_Api.glDrawElementsInstanced)
    {
        ErrorString("Procedural draw: this device cannot draw instances");
        return false;
    }
    BeforeDrawCall();
    m_Api.SetEnabledVertexAttribs(0);
    m_LastVertexInput = VertexInputKey();
    m_Api.BindElementArrayBuffer(ib->m_Data->GetBuffer());
    m_Api.DrawElements(topology, firstIndexByte, GLsizei(indexCount), GLsizei(instanceCount));
    ib->m_Data->RecordRender();
    // The number of distinct vertices is not known here, so each index counts as one vertex.
    if (m_Stats.IsRecording())
        m_Stats.AddDrawCall(PrimitiveCount(topology, uint32_t(indexCount)) * uint32_t(instanceCount),
                            uint64_t(indexCount) * uint64_t(instanceCount));
    return true;
}

bool GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset)
{
    if (!m_Api.GetCaps().hasComputeShader || !m_Api.glDrawArraysIndirect)
    {
        ErrorString("Procedural draw: indirect draws are not supported by this device");
        return false;
    }
    const ComputeBufferGLES* b = FindComputeBuffer(args);
    // A non-indexed command is four 32 bit words, hence 16 bytes. The size is tested before the
    // subtraction so that a smaller buffer cannot wrap; with 32 bytes, offset 16 is the last that
    // fits.
    if (!m_Program || topology == kPrimitiveQuads || !b || !(b->flags & kComputeBufferIndirectArgs) ||
        offset % 4 != 0 || b->size < 16 || offset > b->size - 16)
    {
        ErrorString("Procedural draw: indirect arguments need an argument buffer with 16 bytes at an aligned "
                    "offset, and a program");
        return false;
    }
    BeforeDrawCall();
    m_Api.SetEnabledVertexAttribs(0);
    m_LastVertexInput = VertexInputKey();
    m_Api.DrawArraysIndirect(topology, b->name, offset);
    // The counts live on the GPU: only the call is counted.
    if (m_Stats.IsRecording())
        m_Stats.AddDrawCall(0, 0);
    return true;
}

// The indexed command has five 32 bit words, so it needs 20 bytes where the other form needs 16.
// The first index comes from that command too, which is why no such parameter exists here.
bool GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                    ComputeBufferID args, uint32_t offset)
{
    if (!m_Api.GetCaps().hasComputeShader || !m_Api.glDrawElementsIndirect)
    {
        ErrorString("Procedural draw: indirect draws are not supported by this device");
        return false;
    }
    DrawBufferGLES* ib = static_cast<DrawBufferGLES*>(indexBuffer);
    const ComputeBufferGLES* b = FindComputeBuffer(args);
    // The counts live on the GPU (checking them would wait for it): whatever fills them, a kernel of the
    // game, keeps them within the index buffer, as with the non-indirect counts of the layers above.
    if (!m_Program || topology == kPrimitiveQuads || !ib || !ib->m_Data || !b ||
        !(b->flags & kComputeBufferIndirectArgs) || offset % 4 != 0 || b->size < 20 || offset > b->size - 20)
    {
        ErrorString(
            "Procedural draw: indexed indirect arguments need an index buffer, an argument buffer with "
            "20 bytes at an aligned offset, and a program");
        return false;
    }
    BeforeDrawCall();
    m_Api.SetEnabledVertexAttribs(0);
    m_LastVertexInput = VertexInputKey();
    m_Api.BindElementArrayBuffer(ib->m_Data->GetBuffer());
    m_Api.DrawElementsIndirect(topology, b->name, offset);
    ib->m_Data->RecordRender();
    if (m_Stats.IsRecording())
        m_Stats.AddDrawCall(0, 0);
    return true;
}

// The result is the GL buffer name cast to a pointer, not an address to read from. An update or
// write can swap the storage and with it the name, so ask again after each one. Null means there
// is no storage yet.
void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    const DrawBufferGLES* b = static_cast<const DrawBufferGLES*>(buffer);
    return b && b->m_Data ? reinterpret_cast<void*>(uintptr_t(b->m_Data->GetBuffer())) : nullptr;
}
