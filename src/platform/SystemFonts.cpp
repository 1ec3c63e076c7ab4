#include "platform/SystemFonts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "frontend/GameVars.h"
#include "graphics/render/Font.h"

namespace {

std::mutex rootsLock;
std::vector<std::string> customRoots;
bool useCustomRoots = false;

// Deep enough for any font tree; also ends a loop of linked folders.
const int kMaxDepth = 8;

bool SameNoCase(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

bool Search(const std::string &folder, const char *name, int depth, std::string *found)
{
    if (depth > kMaxDepth)
        return false;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return false;
    std::vector<std::string> entries;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            entries.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(entries.begin(), entries.end());
    // Files of this folder before those of its sub-folders.
    std::vector<std::string> folders;
    for (const std::string &n : entries) {
        const std::string p = folder + "/" + n;
        struct stat st;
        if (stat(p.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(p);
        } else if (S_ISREG(st.st_mode) && SameNoCase(n.c_str(), name)) {
            *found = p;
            return true;
        }
    }
    for (const std::string &p : folders)
        if (Search(p, name, depth + 1, found))
            return true;
    return false;
}

std::vector<std::string> Roots()
{
    std::lock_guard<std::mutex> guard(rootsLock);
    if (useCustomRoots)
        return customRoots;
    std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const char *home = getenv("HOME");
    if (home && *home)
        roots.push_back(std::string(home) + "/.local/share/fonts");
    return roots;
}

}  // namespace

int SystemFontsFind(const char *file, char *out, size_t outSize)
{
    if (out && outSize)
        out[0] = '\0';
    if (!file || !out || outSize == 0)
        return 0;
    const char *name = file;
    for (const char *p = file; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    if (!*name)
        return 0;
    for (const std::string &root : Roots()) {
        std::string found;
        if (Search(root, name, 0, &found)) {
            if (found.size() >= outSize)
                return 0;
            memcpy(out, found.c_str(), found.size() + 1);
            return 1;
        }
    }
    return 0;
}

void SystemFontsSetRoots(const char *const *roots)
{
    std::lock_guard<std::mutex> guard(rootsLock);
    customRoots.clear();
    useCustomRoots = roots != nullptr;
    for (; roots && *roots; roots++)
        customRoots.emplace_back(*roots);
}

// The three system fonts of start-up, kept in the game variables.
int SystemFontsLoad(void)
{
    GameVars *gv = gGameVars;
    if (!gv)
        return 0;
    static const struct {
        const char *path, *name;
    } fixed[2] = {{"font/f-4x6.def", "f-4x6.def"}, {"font/f-6x9.def", "f-6x9.def"}};
    Font **slots[2] = {&gv->font4x6, &gv->font6x9};
    for (int i = 0; i < 2; i++) {
        if (!*slots[i])
            *slots[i] = FontLoadFile(fixed[i].path, 0);
        if (!*slots[i]) {
            ErrorTextSet(fixed[i].name);
            LibErrorCodeSet(LIBERR_FONTS);
            return 0;
        }
    }
    if (!gv->fontOptions)
        gv->fontOptions = FontLoadFile("font/options.def", SystemOptionsFontHeight(gv->config.gameHeight));
    if (!gv->fontOptions)
        gv->fontOptions = gv->font6x9;
    return 1;
}

void SystemFontsFree(void)
{
    GameVars *gv = gGameVars;
    if (!gv)
        return;
    if (gv->fontOptions != gv->font6x9)
        FontFree(gv->fontOptions);
    FontFree(gv->font4x6);
    FontFree(gv->font6x9);
    gv->fontOptions = gv->font4x6 = gv->font6x9 = nullptr;
}
