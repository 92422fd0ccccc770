#pragma once
// The release version of this engine, written into serialized files and archives and compared by the
// check for files without type trees.
inline constexpr char kZeltaEngineVersion[] = "5.5.5f1";
