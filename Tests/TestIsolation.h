#pragma once
// Checks that every test leaves the engine's global state as it found it: a test that passes only
// because of what an earlier one left behind (or that breaks a later one) is reported by name.

// Installs the check as a test event listener; returns false when a test left state behind. Call
// after InitGoogleTest, and combine the result with RUN_ALL_TESTS's.
void InstallTestIsolationCheck();
bool TestIsolationHeld();
