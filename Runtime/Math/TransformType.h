#pragma once
// Scale classification of a transform matrix, as bits. ComputeTransformType gives the first three; the
// transform hierarchy adds the odd-negative-scale bit.

enum TransformType : int
{
    kTransformTypeNoScale = 0,
    kTransformTypeUniformScale = 1,
    kTransformTypeNonUniformScale = 2,
    kTransformTypeOddNegativeScale = 4,
};
