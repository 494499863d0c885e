// Child program of the process tests. It reports what it received so that the tests
// can see exactly which arguments, folder and environment reached it.
//
//   ayudante args A B ...        writes each argument followed by a NUL to stdout
//   ayudante file PATH A B ...   writes the arguments the same way into PATH
//   ayudante exit N              ends with exit code N
//   ayudante env NAME            writes the value of NAME
//   ayudante env NAME VALUE      ends with 0 when NAME holds VALUE, else 1
//   ayudante cwd                 writes the working folder
//   ayudante stderr TEXT         writes TEXT to stderr, "out" to stdout
//   ayudante sleep MS            sleeps
//   ayudante utf8                writes "año €" in UTF-8
//   ayudante fds PATH            writes into PATH the descriptors it was started with,
//                                one a line (not the one its own listing uses)
// Started under another name (a viewer or browser stand-in), it writes all its
// arguments into the file named by AYUDANTE_SALIDA.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int writeArgs(FILE *f, int from, int argc, char **argv) {
    for (int i = from; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    return 0;
}

int toFile(const char *path, int from, int argc, char **argv) {
    const std::string tmp = std::string(path) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 3;
    writeArgs(f, from, argc, argv);
    std::fclose(f);
    return std::rename(tmp.c_str(), path) == 0 ? 0 : 4;  // appears complete or not at all
}

// Lists /proc/self/fd before anything else is opened, then writes the list.
int descriptors(const char *path) {
    std::string list;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return 5;
    const int own = dirfd(d);
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
        list += e->d_name;
        list += '\n';
    }
    closedir(d);
    char *argv[] = {list.data()};
    return toFile(path, 0, 1, argv);
}

}  // namespace

int main(int argc, char **argv) {
    const char *slash = std::strrchr(argv[0], '/');
    const std::string self = slash ? slash + 1 : argv[0];
    if (self.rfind("ayudante", 0) != 0 && self.rfind("sistema_ayudante", 0) != 0) {
        const char *out = std::getenv("AYUDANTE_SALIDA");
        return out ? toFile(out, 1, argc, argv) : 2;
    }
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "args") return writeArgs(stdout, 2, argc, argv);
    if (mode == "file" && argc >= 3) return toFile(argv[2], 3, argc, argv);
    if (mode == "exit" && argc >= 3) return std::atoi(argv[2]);
    if (mode == "env" && argc >= 4) {
        const char *v = std::getenv(argv[2]);
        return v && std::string(v) == argv[3] ? 0 : 1;
    }
    if (mode == "env" && argc >= 3) {
        const char *v = std::getenv(argv[2]);
        std::fputs(v ? v : "", stdout);
        return v ? 0 : 1;
    }
    if (mode == "cwd") {
        char buf[4096];
        if (!getcwd(buf, sizeof buf)) return 1;
        std::fputs(buf, stdout);
        return 0;
    }
    if (mode == "stderr" && argc >= 3) {
        std::fputs(argv[2], stderr);
        std::fputs("out", stdout);
        return 0;
    }
    if (mode == "sleep" && argc >= 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "fds" && argc >= 3) return descriptors(argv[2]);
    if (mode == "utf8") {
        std::fputs("a\xc3\xb1o \xe2\x82\xac", stdout);
        return 0;
    }
    return 2;
}
