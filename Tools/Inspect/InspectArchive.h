#pragma once
// The archive subcommands share how they open the archive they are given.
class ArchiveStorageReader;

// Null, with the reason printed, when the file is no readable archive.
ArchiveStorageReader* OpenInspectedArchive(const char* path);
