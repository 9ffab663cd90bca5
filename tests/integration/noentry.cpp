// A shared library that is no plug-in: it exports a function, but no VST entry.
extern "C" __attribute__((visibility("default"))) int suiteNotAPlugIn()
{
    return 42;
}
