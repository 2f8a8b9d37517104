/*
 * Puts a layer over a file system that changes how the contents of opened files are loaded.
 * `readingFileSystem` wraps the base, the wrapper hands out each file it opens inside a
 * `ReadFile`, and that forwards every call, altering only the volatile flag of `getBuffer`.
 */
#include "ReadFiles.hpp"

#include <llvm/Support/MemoryBuffer.h>

namespace tavro::tooling::compiler {

namespace {

class ReadFile final : public llvm::vfs::File {
public:
    explicit ReadFile(std::unique_ptr<llvm::vfs::File> file) : m_file(std::move(file)) {}

    llvm::ErrorOr<llvm::vfs::Status> status() override { return m_file->status(); }
    llvm::ErrorOr<std::string> getName() override { return m_file->getName(); }
    // The caller's own volatile flag is left unnamed and ignored, so a request for a mappable
    // buffer is overridden too.
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>>
    getBuffer(llvm::Twine const& name, int64_t size, bool nullTerminated, bool) override {
        // Volatile: read, never mapped. A file that shrank reads as zero bytes at its end.
        return m_file->getBuffer(name, size, nullTerminated, /*IsVolatile=*/true);
    }
    std::error_code close() override { return m_file->close(); }

private:
    std::unique_ptr<llvm::vfs::File> m_file;
};

class ReadingFileSystem final : public llvm::vfs::ProxyFileSystem {
public:
    using ProxyFileSystem::ProxyFileSystem;

    llvm::ErrorOr<std::unique_ptr<llvm::vfs::File>>
    openFileForRead(llvm::Twine const& path) override {
        // The qualified call reaches the base file system; an unqualified one would recurse into
        // this override. Its errors, such as a missing file, pass through unchanged.
        auto file = ProxyFileSystem::openFileForRead(path);
        if (!file)
            return file.getError();
        return std::unique_ptr<llvm::vfs::File>(std::make_unique<ReadFile>(std::move(*file)));
    }
};

} // namespace

llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem>
readingFileSystem(llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> base) {
    return llvm::makeIntrusiveRefCnt<ReadingFileSystem>(std::move(base));
}

} // namespace tavro::tooling::compiler
