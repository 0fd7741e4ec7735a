// SysFileTree: files and directories matching a pattern, into a stem.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "functions.h"

namespace {

enum TimeFormat { TIME_CLASSIC, TIME_SHORT, TIME_LONG };

// What to list and how.
struct TreeRequest {
    bool files = true;
    bool directories = true;
    bool recursive = false;
    bool namesOnly = false;
    TimeFormat timeFormat = TIME_CLASSIC;
    std::string pattern;       // the last part of the file spec, with * and ?
    char want[5] = {'*', '*', '*', '*', '*'};    // attribute mask ADHRS: + set, - clear, * any
    char change[5] = {'*', '*', '*', '*', '*'};  // attributes to change
    std::vector<std::string> lines;
};

// * matches any run of characters, ? any one character.
bool matches(const char *pattern, const char *name) {
    const char *starPattern = nullptr;
    const char *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            pattern++;
            name++;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') pattern++;
    return !*pattern;
}

// Attributes in the order A D H R S: A a regular file, D a directory,
// H a name starting with a period, R no write permission for the owner,
// S anything else (device, pipe, socket).
std::string attributes(const std::string &name, const struct stat &st) {
    std::string a = "-----";
    if (S_ISREG(st.st_mode)) a[0] = 'A';
    if (S_ISDIR(st.st_mode)) a[1] = 'D';
    if (!name.empty() && name[0] == '.') a[2] = 'H';
    if (!(st.st_mode & S_IWUSR)) a[3] = 'R';
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) a[4] = 'S';
    return a;
}

bool attributesWanted(const TreeRequest &r, const std::string &a) {
    for (int i = 0; i < 5; i++) {
        bool set = a[i] != '-';
        if ((r.want[i] == '+' && !set) || (r.want[i] == '-' && set)) return false;
    }
    return true;
}

// Of the attributes only R can be changed: it takes away or gives back the
// owner's write permission.
void changeAttributes(const TreeRequest &r, const std::string &path, struct stat &st) {
    mode_t mode = st.st_mode & 07777;
    if (r.change[3] == '+') mode &= (mode_t) ~(S_IWUSR | S_IWGRP | S_IWOTH);
    if (r.change[3] == '-') mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) == 0)
        st.st_mode = (st.st_mode & ~(mode_t)07777) | mode;
}

std::string describe(const TreeRequest &r, const std::string &path, const std::string &name, const struct stat &st) {
    if (r.namesOnly) return path;
    struct tm tm;
    localtime_r(&st.st_mtime, &tm);
    char when[96];
    switch (r.timeFormat) {
    case TIME_CLASSIC: {
        int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        snprintf(when, sizeof when, "%2d/%02d/%02d  %2d:%02d%c", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour,
                 tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
        break;
    }
    case TIME_SHORT:
        snprintf(when, sizeof when, "%02d/%02d/%02d/%02d/%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                 tm.tm_hour, tm.tm_min);
        break;
    case TIME_LONG:
        snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                 tm.tm_hour, tm.tm_min, tm.tm_sec);
        break;
    }
    char size[32];
    snprintf(size, sizeof size, "%10lld", S_ISDIR(st.st_mode) ? 0LL : (long long)st.st_size);
    return std::string(when) + "  " + size + "  " + attributes(name, st) + "  " + path;
}

std::string joinPath(const std::string &dir, const std::string &name) {
    return dir.size() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Lists one directory (names in sorted order), then its subdirectories.
void walk(TreeRequest &r, const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> subdirectories;
    for (const std::string &name : names) {
        std::string path = joinPath(dir, name);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        bool link = S_ISLNK(st.st_mode);
        if (link) {
            struct stat target;
            if (stat(path.c_str(), &target) == 0) st = target;
        }
        bool isDirectory = S_ISDIR(st.st_mode);
        // A linked directory is listed but not entered, so that a link
        // loop cannot make the walk endless.
        if (isDirectory && !link && r.recursive) subdirectories.push_back(path);
        if (isDirectory ? !r.directories : !r.files) continue;
        if (!matches(r.pattern.c_str(), name.c_str())) continue;
        if (!attributesWanted(r, attributes(name, st))) continue;
        changeAttributes(r, path, st);
        r.lines.push_back(describe(r, path, name, st));
    }
    for (const std::string &sub : subdirectories) walk(r, sub);
}

// The directory part made absolute and free of "." and ".." parts.
std::string absoluteDirectory(const std::string &dir) {
    std::string full = dir;
    if (full.empty() || full[0] != '/') {
        std::vector<char> cwd(4096);
        while (!getcwd(cwd.data(), cwd.size())) {
            if (cwd.size() > (1u << 20)) return dir;
            cwd.resize(cwd.size() * 2);
        }
        full = std::string(cwd.data()) + "/" + dir;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string &p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

void readMask(const UtilCall &call, uint32_t i, char *mask) {
    if (!given(call, i)) return;
    std::string_view a = argument(call, i);
    if (a.size() != 5) incorrectCall();
    for (int k = 0; k < 5; k++) {
        if (a[k] != '+' && a[k] != '-' && a[k] != '*') incorrectCall();
        mask[k] = a[k];
    }
}

}  // namespace

// SysFileTree(spec, stem [, options [, tattrib [, nattrib]]]): the entries
// that spec names (a directory part, then a pattern with * and ?) into
// stem.1 to stem.n, with stem.0 = n. Options: F files only, D directories
// only, B both (the default), S subdirectories too, O names only, T time as
// YY/MM/DD/HH/MM, L time as YYYY-MM-DD HH:MM:SS. tattrib selects entries by
// their ADHRS attributes, nattrib changes them (R only). Answers 0.
void sysFileTree(UtilCall &call) {
    argumentCount(call, 2, 5);
    std::string spec = pathArgument(call, 0);
    std::string stem = stemArgument(call, 1);
    TreeRequest r;
    for (char c : argument(call, 2)) {
        switch (c) {
        case 'f': case 'F': r.files = true, r.directories = false; break;
        case 'd': case 'D': r.files = false, r.directories = true; break;
        case 'b': case 'B': r.files = r.directories = true; break;
        case 's': case 'S': r.recursive = true; break;
        case 'o': case 'O': r.namesOnly = true; break;
        case 't': case 'T': r.timeFormat = TIME_SHORT; break;
        case 'l': case 'L': r.timeFormat = TIME_LONG; break;
        case ' ': break;
        default: incorrectCall();
        }
    }
    readMask(call, 3, r.want);
    readMask(call, 4, r.change);
    if (spec.back() == '/') spec += '*';
    size_t slash = spec.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : spec.substr(0, slash);
    r.pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    walk(r, absoluteDirectory(dir));
    for (size_t i = 0; i < r.lines.size(); i++) setVariable(stemItem(stem, (long)i + 1), r.lines[i]);
    setVariable(stem + "0", std::to_string(r.lines.size()));
    answerNumber(call, 0);
}
