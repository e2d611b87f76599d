/*
 * Gives a test a folder of its own, files in it and a scoped change of working directory. The
 * destructors hand an error_code to the file system calls, so a failed clean-up is dropped instead
 * of thrown.
 */
#include "support/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qvk-test-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    path_ = std::string(tmpl) + "/";
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const void* data, size_t size) const
{
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write((const char*)data, (std::streamsize)size);
    return full.string();
}

std::string TempDir::write(const std::string& relative, const std::string& text) const
{
    return write(relative, text.data(), text.size());
}

InFolder::InFolder(const std::string& folder) : back_(std::filesystem::current_path().string())
{
    // The old folder is already stored by the initialiser. The working directory belongs to the
    // whole process, so nested objects must end in reverse order.
    std::filesystem::current_path(folder);
}

InFolder::~InFolder()
{
    std::error_code ec;
    std::filesystem::current_path(back_, ec);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
