// A program for the interrupt tests: it shows a progress line on standard error, then waits
// for a signal. Its one argument says what it does first:
//   showing  leaves the line showing;
//   cleared  clears the line and says "cleared" before waiting;
//   ignored  starts with SIGINT ignored, raises SIGINT itself, then clears and says "survived".
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "cli/progress_line.h"

int main(int argc, char** argv) {
    using namespace cubepack::cli;
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode != "showing" && mode != "cleared" && mode != "ignored") {
        std::fputs("progress_line_child: the argument is showing, cleared or ignored\n", stderr);
        return 2;
    }
    if (mode == "ignored") std::signal(SIGINT, SIG_IGN);
    install_interrupt_cleanup();

    ProgressLine line(stderr);
    line.show({3, 8, 153210, 12.0});
    if (mode == "cleared") {
        line.clear();
        std::fputs("cleared\n", stderr);
    }
    if (mode == "ignored") {
        std::raise(SIGINT);
        line.clear();
        std::fputs("survived\n", stderr);
        return 0;
    }
    for (;;) ::pause();
}
