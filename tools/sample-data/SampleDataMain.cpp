#include <cstdio>
#include <exception>
#include <string>

#include "SampleData.h"

// kv2-sample-data <folder>: writes the sample data root into the folder (see SampleRun).
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argc > 0 ? argv[0] : "kv2-sample-data");
        return 2;
    }
    try {
        std::string message;
        const ESampleRun result = SampleRun(argv[1], message);
        std::printf("%s\n", message.c_str());
        return result == ESampleRun::REFUSED ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv2-sample-data: %s\n", e.what());
        return 1;
    }
}
