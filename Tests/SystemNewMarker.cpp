// The binary built from this file links the allocator tests without the replaced global operator new,
// so they also pass in a host process that keeps the C++ runtime's own.
