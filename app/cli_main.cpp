// vorla-cli: runs the back end's start-up on the data folder and answers one
// named command, for maintainers and tests.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "usage: vorla-cli COMMAND 'JSON-ARGS'\n");
    return 2;
}
