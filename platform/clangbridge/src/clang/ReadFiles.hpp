#pragma once

// A file system that reads files into memory instead of mapping them: a file truncated
// or rewritten while clang holds it then gives the bytes as read, never a fault.

#include <llvm/ADT/IntrusiveRefCntPtr.h>
#include <llvm/Support/VirtualFileSystem.h>

namespace tavro::tooling::compiler {

/// `base` with every file's contents read into a heap buffer.
llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem>
readingFileSystem(llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> base);

} // namespace tavro::tooling::compiler
