// A folder for the clips a test program makes with ffmpeg, made under /tmp with
// a name from `pattern` ("/tmp/gopTest.XXXXXX") and removed with all it holds at
// the end of the run.
#pragma once
#include <stdlib.h>

#include <string>

struct ClipFolder {
    std::string path;
    explicit ClipFolder(const char* pattern)
    {
        std::string name = pattern;
        if (mkdtemp(&name[0]))
            path = name;
    }
    ~ClipFolder()
    {
        if (!path.empty())
            (void)!system(("rm -rf '" + path + "'").c_str());
    }
};
