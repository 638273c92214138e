// The from-memory PE loader: loads a real DLL held as a resource of this executable, runs its
// exports, refuses malformed images, and leaves nothing behind when unloaded.
#include "platform/memory_module.h"
#include "platform/win_handles.h"
#include "tests/support/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using vz::MemoryModule;
using vz::MemoryModuleError;

std::vector<unsigned char> testDll() {
    return vz::test::resourceCopy(200);
}

template <typename F> F exportOf(const MemoryModule& m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(m.procAddress(name)));
}

IMAGE_NT_HEADERS* ntOf(std::vector<unsigned char>& image) {
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof(dos));
    return reinterpret_cast<IMAGE_NT_HEADERS*>(image.data() + dos.e_lfanew);
}

// Catches: exports not found, static constructors, exception tables, thread-locals or
// relocations not set up, imports left unbound.
TEST(MemoryModule, LoadedImageRunsItsExports) {
    auto bytes = testDll();
    ASSERT_FALSE(bytes.empty());
    MemoryModuleError error = MemoryModuleError::BadImage;
    auto module = MemoryModule::load(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(module) << static_cast<int>(error);
    EXPECT_EQ(error, MemoryModuleError::None);

    EXPECT_EQ(exportOf<int (*)(int, int)>(*module, "vzTestAdd")(2, 3), 5);
    EXPECT_EQ(exportOf<int (*)()>(*module, "vzTestStaticValue")(), 42);
    EXPECT_EQ(exportOf<int (*)()>(*module, "vzTestCatch")(), 105);
    EXPECT_EQ(exportOf<int (*)()>(*module, "vzTestThreadLocal")(), 8107);
    EXPECT_STREQ(exportOf<const char* (*)()>(*module, "vzTestRelocated")(), "relocated");
    EXPECT_EQ(exportOf<DWORD (*)()>(*module, "vzTestAttachCount")(), 1u);
    EXPECT_EQ(exportOf<DWORD (*)()>(*module, "vzTestProcessId")(), GetCurrentProcessId());
    EXPECT_EQ(module->procAddress("noSuchExport"), nullptr);
    EXPECT_EQ(module->procAddress(""), nullptr);
    EXPECT_EQ(module->procAddressByOrdinal(60000), nullptr);
}

// Catches: a second copy (which cannot sit at the linked base) not relocated, or the two copies
// sharing state.
TEST(MemoryModule, SecondCopyIsRelocatedAndIndependent) {
    auto bytes = testDll();
    auto first = MemoryModule::load(bytes.data(), bytes.size());
    auto second = MemoryModule::load(bytes.data(), bytes.size());
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first->base(), second->base());
    for (auto* m : {first.get(), second.get()}) {
        const char* text = exportOf<const char* (*)()>(*m, "vzTestRelocated")();
        EXPECT_STREQ(text, "relocated");
        // The string lives inside its own copy of the image.
        EXPECT_GE(reinterpret_cast<const unsigned char*>(text), m->base());
        EXPECT_LT(reinterpret_cast<const unsigned char*>(text), m->base() + m->imageSize());
        EXPECT_EQ(exportOf<int (*)()>(*m, "vzTestCatch")(), 105);
    }
}

// Catches: the library's own threads outliving its unload (its detach not run, or run after its
// memory went, which would crash the worker), and any part of its address range kept. The range is
// reserved again to show it is free: under 32-bit Wine, free pages of the area Wine keeps for
// libraries answer MEM_RESERVE to VirtualQuery. Threads are followed by id, not counted: the
// process has others (GoogleTest starts one at the first failure it reports).
TEST(MemoryModule, UnloadEndsTheLibrarysThreadsAndFreesItsWholeRange) {
    auto bytes = testDll();
    auto module = MemoryModule::load(bytes.data(), bytes.size());
    ASSERT_TRUE(module);
    unsigned char* const base = module->base();
    const std::size_t size = module->imageSize();
    EXPECT_EQ(exportOf<int (*)()>(*module, "vzTestThreadLocal")(), 8107);
    const DWORD workerId = exportOf<DWORD (*)()>(*module, "vzTestStartWorker")();
    ASSERT_NE(workerId, 0u);
    const vz::UniqueHandle worker(OpenThread(SYNCHRONIZE, FALSE, workerId));
    ASSERT_TRUE(worker);
    EXPECT_EQ(WaitForSingleObject(worker.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "runs while loaded";

    module.reset();
    EXPECT_EQ(WaitForSingleObject(worker.get(), 0), WAIT_OBJECT_0) << "the library's worker outlived it";
    void* again = VirtualAlloc(base, size, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_EQ(again, base) << "part of the image's range is still taken";
    if (again) {
        VirtualFree(again, 0, MEM_RELEASE);
    }
}

// Catches: an entry point's FALSE ignored (the image would be used half-initialised) or its
// memory kept.
TEST(MemoryModule, FailingEntryPointIsReportedAndFreed) {
    auto bytes = vz::test::resourceCopy(201);
    ASSERT_FALSE(bytes.empty());
    MemoryModuleError error = MemoryModuleError::None;
    EXPECT_FALSE(MemoryModule::load(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(error, MemoryModuleError::InitFailed);
}

// Catches: an image needing native TLS blocks mapped anyway (its thread-locals would then overlay
// another module's).
TEST(MemoryModule, NativeTlsImageIsRefused) {
    auto bytes = testDll();
    ASSERT_TRUE(vz::test::growTlsTemplate(bytes, 4096));
    MemoryModuleError error = MemoryModuleError::None;
    EXPECT_FALSE(MemoryModule::load(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(error, MemoryModuleError::UnsupportedTls);
}

// Catches: reads past the end of malformed or truncated input, or a wrong image accepted.
TEST(MemoryModule, MalformedImagesAreRefused) {
    const auto good = testDll();
    struct Case {
        const char* name;
        void (*mutate)(std::vector<unsigned char>&);
        MemoryModuleError expected;
    };
    const Case cases[] = {
        {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, MemoryModuleError::BadImage},
        {"dos header only", [](std::vector<unsigned char>& b) { b.resize(sizeof(IMAGE_DOS_HEADER)); },
         MemoryModuleError::BadImage},
        {"not MZ", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, MemoryModuleError::BadImage},
        {"e_lfanew past end",
         [](std::vector<unsigned char>& b) {
             LONG beyond = static_cast<LONG>(b.size());
             std::memcpy(b.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), &beyond, sizeof(beyond));
         },
         MemoryModuleError::BadImage},
        {"negative e_lfanew",
         [](std::vector<unsigned char>& b) {
             LONG neg = -64;
             std::memcpy(b.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), &neg, sizeof(neg));
         },
         MemoryModuleError::BadImage},
        {"no PE signature", [](std::vector<unsigned char>& b) { ntOf(b)->Signature = 0; },
         MemoryModuleError::BadImage},
        {"other machine",
         [](std::vector<unsigned char>& b) { ntOf(b)->FileHeader.Machine = IMAGE_FILE_MACHINE_ARM64; },
         MemoryModuleError::WrongArchitecture},
        {"executable, not DLL",
         [](std::vector<unsigned char>& b) { ntOf(b)->FileHeader.Characteristics &= ~IMAGE_FILE_DLL; },
         MemoryModuleError::NotADll},
        {"truncated to half", [](std::vector<unsigned char>& b) { b.resize(b.size() / 2); },
         MemoryModuleError::BadImage},
        {"section beyond image",
         [](std::vector<unsigned char>& b) { IMAGE_FIRST_SECTION(ntOf(b))->VirtualAddress = 0x7ffffff0; },
         MemoryModuleError::BadImage},
        {"header size beyond file",
         [](std::vector<unsigned char>& b) { ntOf(b)->OptionalHeader.SizeOfHeaders = 0x7fffffff; },
         MemoryModuleError::BadImage},
        {"section over the headers",
         [](std::vector<unsigned char>& b) { IMAGE_FIRST_SECTION(ntOf(b))->VirtualAddress = 0; },
         MemoryModuleError::BadImage},
        {"NT headers past the mapped headers",
         [](std::vector<unsigned char>& b) {
             // The NT headers moved to the end of a one-page image whose headers are that page:
             // they fit the file but run past the page that is mapped (and past SizeOfHeaders).
             const LONG moved = 0xF80;
             IMAGE_NT_HEADERS nt;
             std::memcpy(&nt, ntOf(b), sizeof(nt));
             nt.FileHeader.NumberOfSections = 0;
             nt.FileHeader.SizeOfOptionalHeader = 0;
             nt.OptionalHeader.SizeOfImage = 0x1000;
             nt.OptionalHeader.SizeOfHeaders = 0x1000;
             std::memcpy(b.data() + moved, &nt, sizeof(nt));
             std::memcpy(b.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), &moved, sizeof(moved));
         },
         MemoryModuleError::BadImage},
        {"import table outside image",
         [](std::vector<unsigned char>& b) {
             ntOf(b)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress = 0x7ffffff0;
         },
         MemoryModuleError::BadImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.mutate(bytes);
        MemoryModuleError error = MemoryModuleError::None;
        EXPECT_FALSE(MemoryModule::load(bytes.data(), bytes.size(), &error));
        EXPECT_EQ(error, c.expected);
    }
    MemoryModuleError error = MemoryModuleError::None;
    EXPECT_FALSE(MemoryModule::load(nullptr, 100, &error));
    EXPECT_EQ(error, MemoryModuleError::BadImage);
}

// Random export directories, as a damaged or hostile image would state them.
class ExportMutator {
public:
    explicit ExportMutator(std::uint32_t seed) : state_(seed) {}

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A value that tends to break bounds arithmetic.
    DWORD nasty(std::size_t imageSize) {
        const DWORD size = static_cast<DWORD>(imageSize);
        const DWORD values[] = {0,           1,           size - 1,      size,
                                size + 1,    0x40000000u, 0x40000001u,   0x7FFFFFFFu,
                                0x80000001u, 0xFFFFFFFFu, next() % size, next()};
        return values[next() % (sizeof(values) / sizeof(values[0]))];
    }

private:
    std::uint32_t state_;
};

// Catches export lookups that read outside the image when the export directory's counts and
// table addresses are damaged (counts whose size wraps, tables at the image's end, name and
// ordinal entries pointing anywhere): every lookup must give null or an address in the image.
TEST(MemoryModule, DamagedExportTablesNeverReadOutsideTheImage) {
    auto bytes = testDll();
    auto module = MemoryModule::load(bytes.data(), bytes.size());
    ASSERT_TRUE(module);
    unsigned char* base = module->base();
    const std::size_t size = module->imageSize();
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(base, size, PAGE_EXECUTE_READWRITE, &old));
    const std::vector<unsigned char> pristine(base, base + size);
    const IMAGE_DATA_DIRECTORY dir =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew)
            ->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const IMAGE_EXPORT_DIRECTORY original = *exports;
    const FARPROC add = module->procAddress("vzTestAdd");
    ASSERT_NE(add, nullptr);
    // A forwarded export resolves into another loaded module, which is fine too.
    auto inImageOrNull = [&](FARPROC p) {
        const auto* at = reinterpret_cast<const unsigned char*>(p);
        HMODULE owner = nullptr;
        return !p || (at >= base && at < base + size) ||
               GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  reinterpret_cast<LPCWSTR>(at), &owner);
    };

    ExportMutator random(0x5EED1234u);
    DWORD* const fields[] = {&exports->NumberOfFunctions,     &exports->NumberOfNames,
                             &exports->AddressOfFunctions,    &exports->AddressOfNames,
                             &exports->AddressOfNameOrdinals, &exports->Base};
    for (int round = 0; round < 3000; ++round) {
        std::memcpy(exports, &original, sizeof(original));
        const int changes = 1 + static_cast<int>(random.next() % 3);
        for (int c = 0; c < changes; ++c) {
            *fields[random.next() % (sizeof(fields) / sizeof(fields[0]))] = random.nasty(size);
        }
        // Now and then an entry of the original tables points anywhere too.
        if (random.next() % 4 == 0 && original.NumberOfNames > 0) {
            auto* names = reinterpret_cast<DWORD*>(base + original.AddressOfNames);
            names[random.next() % original.NumberOfNames] = random.nasty(size);
        }
        if (random.next() % 4 == 0 && original.NumberOfFunctions > 0) {
            auto* functions = reinterpret_cast<DWORD*>(base + original.AddressOfFunctions);
            functions[random.next() % original.NumberOfFunctions] = random.nasty(size);
        }
        for (const char* name : {"vzTestAdd", "vzTestStaticValue", "zzz", "", "vzTestThreadLocal"}) {
            ASSERT_TRUE(inImageOrNull(module->procAddress(name))) << "round " << round << " " << name;
        }
        const unsigned ordinal = random.nasty(size);
        ASSERT_TRUE(inImageOrNull(module->procAddressByOrdinal(ordinal))) << "round " << round;
        ASSERT_TRUE(inImageOrNull(module->procAddressByOrdinal(original.Base))) << "round " << round;
        std::memcpy(base, pristine.data(), size);
    }
    // Restored, the lookups work as before.
    EXPECT_EQ(module->procAddress("vzTestAdd"), add);
}

} // namespace
