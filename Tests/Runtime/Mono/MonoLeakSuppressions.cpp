// Mono keeps its runtime data until the process ends (the root domain is never torn down in the
// tests), so the leak checker is told to ignore what Mono's own library allocated. Nothing of the
// engine's is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
