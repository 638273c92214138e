// The smallest program of a Windows tree: it says which architecture it was built for and what it
// was given, and exits with the code asked for. The tree's first test runs it under Wine and
// compares (windows_programs_run_test.sh): Wine that cannot run the program starts it, prints
// nothing and reports exit code 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
#if defined(_M_X64) || defined(__x86_64__)
    const char* arch = "x86_64";
#elif defined(_M_IX86) || defined(__i386__)
    const char* arch = "i686";
#else
    const char* arch = "unknown";
#endif
    int code = 0;
    std::printf("windows probe: %s, %u-bit pointers", arch, static_cast<unsigned>(sizeof(void*) * 8));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exit") == 0 && i + 1 < argc) {
            code = std::atoi(argv[++i]);
        } else {
            std::printf(", %s", argv[i]);
        }
    }
    std::printf("\n");
    return code;
}
