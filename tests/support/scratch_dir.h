// scratch_dir.h: a folder of its own in the temp folder for a unit test, removed with all it holds when the test ends.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under $TMPDIR (else /tmp), named stem-XXXXXX, removed with
// everything in it when the object goes: at the end of the scope, also when
// a failed assertion returns from the test early, or at the end of the
// program for a static one. Only the process that made it removes it, so a
// forked child that ends through exit() leaves its parent's folder alone.
class ScratchDir {
public:
    explicit ScratchDir(const char* stem) : owner_(getpid()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            perror(pattern.c_str());
            abort();
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        if (getpid() != owner_) return;
        std::error_code error;  // said, not thrown: a destructor ends no test run
        std::filesystem::remove_all(path_, error);
        if (error) fprintf(stderr, "%s: not removed: %s\n", path_.c_str(), error.message().c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    pid_t owner_;
};
