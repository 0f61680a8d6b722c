// A temporary folder for end-to-end tests: files written into it, read back, removed with it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/mojifix_testXXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("chmod -R u+rwx '" + path_ + "'; rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The full path of a name in the folder.
    std::string at(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes to the named file and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(at(name), std::ios::binary) << bytes;
        return at(name);
    }

    // The bytes of the named file ("<missing>" when it cannot be read).
    std::string read(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The names in the folder, sorted, space-separated.
    std::string listing() const {
        std::string cmd = "ls -A '" + path_ + "' | tr '\\n' ' '";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }

private:
    std::string path_;
};
