// A whole file mapped read-only into memory. Portable: a file mapping view on Windows, mmap
// elsewhere. Reading through the mapping copies nothing; pages come in as they are touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vz {

class MappedFile {
public:
    // Maps the whole file. nullopt when it cannot be opened, measured or mapped (a file too large
    // for the address space included). An empty file maps to an empty view.
    static std::optional<MappedFile> open(const std::filesystem::path& path) noexcept;

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

private:
    MappedFile(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
    void unmap() noexcept;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vz
