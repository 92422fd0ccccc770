#pragma once
// The internal calls of the managed classes that wrap an engine value owned by the managed object
// (AnimationCurve, Gradient, RectOffset): creation, release, and the accessors scripts use.
#include <cstddef>

void ExportSerializedValueBindings();

// Frees the values of managed objects the stopped runtime never finalized (no finalizer runs after
// it stops).
void ReleaseWrappedValuesAfterRuntimeShutdown();
// How many values managed objects own now (created and not yet released).
size_t GetLiveWrappedValueCount();
