#pragma once
// CPU work on image levels before upload: conversion to a format the device takes, resampling to
// the device's size, padding, and the choice of the first level to upload.
#include <cstddef>
#include <cstdint>
#include <vector>

// Whether the device's upload takes `format` as it is.
bool IsDeviceUploadFormat(int format);
// Converts one level of an uncompressed `format` to RGBA32; false for formats with no conversion.
bool ConvertLevelToRGBA32(int format, const uint8_t* src, int width, int height, std::vector<uint8_t>& out);
// A whole chain of `mipCount` levels to RGBA32 (block formats decoded). False when a level cannot be
// converted or the data is short.
bool ConvertChainToRGBA32(int format, const uint8_t* src, size_t size, int width, int height, int mipCount,
                          std::vector<uint8_t>& out);

// Resamples one level of a format with `pixelBytes` bytes per pixel to dstWidth x dstHeight:
// bilinear for 8-bit channels (`bytewise`), nearest otherwise.
void ResampleLevel(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth, int dstHeight,
                   int pixelBytes, bool bytewise);
// Copies one level into the lower-left corner of a zeroed dstWidth x dstHeight level.
void PadLevel(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth, int dstHeight,
              int pixelBytes);

// Which level the device gets: the master texture limit drops levels, given back while the first is
// under 8 x 8; more go while it is larger than the device allows, and when it still is, a 1 x 1
// placeholder is sent instead.
struct UploadLevelChoice
{
    int skip = 0;
    bool placeholder = false;
};
UploadLevelChoice ChooseUploadLevel(int width, int height, int mipCount, int masterLimit, int maxSize);
