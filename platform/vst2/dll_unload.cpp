// Gives back at unload what the static C++ run-time of a plug-in DLL would keep. Hosts
// load and unload a plug-in many times (a scan, a project closed and opened), and each
// load of a DLL with its own copy of libstdc++ allocates the copy's emergency pool for
// exceptions (74,752 bytes on x64, 18,944 on x86), which nothing frees when the DLL
// goes: the process grew by that much at every cycle. libstdc++ frees the pool in
// __gnu_cxx::__freeres (the call leak checkers make at exit); a module-level object's
// destructor makes it when the DLL unloads (DLL_PROCESS_DETACH runs the destructors).
// Linux plug-ins share the system's libstdc++ and its one pool, which must stay.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct ReleaseRunTime {
    ~ReleaseRunTime() { __gnu_cxx::__freeres(); }
} releaseRunTime;

} // namespace
