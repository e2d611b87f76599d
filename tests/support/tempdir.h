// A temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing '/'.
    const std::string& path() const { return path_; }
    // Writes a file (creating its folders) and answers its full path.
    std::string write(const std::string& relative, const void* data, size_t size) const;
    std::string write(const std::string& relative, const std::string& text) const;

private:
    std::string path_;
};

// While one lives, the process runs in the given folder; its end goes back
// to the folder it left.
class InFolder {
public:
    explicit InFolder(const std::string& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string back_;
};

// Reads a whole file; empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);
