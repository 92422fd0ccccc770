#pragma once
// The stream console lines go to: standard output, opened on first use. printf_console and
// printf_consolev (declared in LogAssert.h) write here.
#include <cstdio>

// Makes standard output the console unless a console file is already set.
void OpenConsole();
// Redirects console lines (tests capture them this way); null returns to standard output on the
// next line. The caller keeps ownership of the stream.
void SetConsoleFile(FILE* file);
FILE* GetConsoleFile();
