// Searching: lines of a file that contain a string, and a file along a
// search path.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "functions.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool contains(std::string_view line, std::string_view target, bool exactCase) {
    if (target.size() > line.size()) return false;
    for (size_t i = 0; i + target.size() <= line.size(); i++) {
        size_t k = 0;
        if (exactCase) {
            while (k < target.size() && line[i + k] == target[k]) k++;
        } else {
            while (k < target.size() && lower(line[i + k]) == lower(target[k])) k++;
        }
        if (k == target.size()) return true;
    }
    return false;
}

std::string currentDirectory() {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (cwd.size() > (1u << 20)) return ".";
        cwd.resize(cwd.size() * 2);
    }
    return cwd.data();
}

// A file (not a directory) of that name.
bool isFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

// SysFileSearch(target, file, stem [, options]): the lines of file that
// contain target into stem.1 to stem.n, stem.0 = n. Options: C compare
// case exactly (the default ignores the case of A-Z), N put the line number
// and a blank before each line. Answers 0, or 3 when the file cannot be
// opened.
void sysFileSearch(UtilCall &call) {
    argumentCount(call, 3, 4);
    std::string_view target = requiredArgument(call, 0);
    if (target.empty()) incorrectCall();
    std::string path = pathArgument(call, 1);
    std::string stem = stemArgument(call, 2);
    bool exactCase = false;
    bool numbers = false;
    for (char c : argument(call, 3)) {
        switch (c) {
        case 'c': case 'C': exactCase = true; break;
        case 'n': case 'N': numbers = true; break;
        case ' ': break;
        default: incorrectCall();
        }
    }
    FILE *f = fopen(path.c_str(), "rb");
    struct stat st;
    if (!f || (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode))) {
        if (f) fclose(f);
        answerNumber(call, 3);
        return;
    }
    std::vector<std::string> found;
    char *buffer = nullptr;
    size_t capacity = 0;
    long number = 0;
    ssize_t n;
    while ((n = getline(&buffer, &capacity, f)) >= 0) {
        number++;
        std::string_view line(buffer, (size_t)n);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!contains(line, target, exactCase)) continue;
        found.push_back(numbers ? std::to_string(number) + " " + std::string(line) : std::string(line));
    }
    free(buffer);
    fclose(f);
    for (size_t i = 0; i < found.size(); i++) setVariable(stemItem(stem, (long)i + 1), found[i]);
    setVariable(stem + "0", std::to_string(found.size()));
    answerNumber(call, 0);
}

// SysSearchPath(variable, file [, option]): the full name of file in the
// current directory (option C, the default; N leaves it out) or in the
// first directory of the environment variable's list (directories parted
// by ":") that holds it; "" when none does.
void sysSearchPath(UtilCall &call) {
    argumentCount(call, 2, 3);
    std::string variable = pathArgument(call, 0);
    std::string file = pathArgument(call, 1);
    bool current = optionArgument(call, 2, "CN", 'C') == 'C';
    std::string cwd = currentDirectory();
    auto full = [&](const std::string &dir) {
        std::string d = dir.empty() ? cwd : dir[0] == '/' ? dir : cwd + "/" + dir;
        return d.back() == '/' ? d + file : d + "/" + file;
    };
    if (file[0] == '/') {
        answer(call, isFile(file) ? file : "");
        return;
    }
    if (current && isFile(full(cwd))) {
        answer(call, full(cwd));
        return;
    }
    const char *list = getenv(variable.c_str());
    std::string dirs = list ? list : "";
    size_t i = 0;
    while (list && i <= dirs.size()) {
        size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        std::string candidate = full(dirs.substr(i, j - i));
        if (isFile(candidate)) {
            answer(call, candidate);
            return;
        }
        i = j + 1;
    }
    answer(call, "");
}
