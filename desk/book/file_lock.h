// An exclusive lock on a book, held by one program at a time while it changes the book.
#pragma once

#include <chrono>
#include <filesystem>

namespace tsrdesk::book {

// flock(2) on ".NAME.lock" beside the book. The lock file is never removed (removing it would
// let two programs lock two different files); the kernel drops the lock when its holder
// ends, however it ends, so no stale lock can stay behind.
class FileLock {
  public:
    // Waits up to `patience` for a program that holds the lock, then throws BookError saying
    // which program to wait for. Creates the lock file (and nothing else) when it is missing.
    FileLock(const std::filesystem::path& book, std::chrono::milliseconds patience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    static std::filesystem::path lock_path(const std::filesystem::path& book);

  private:
    int fd_ = -1;
};

}  // namespace tsrdesk::book
