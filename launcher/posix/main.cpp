// LvLauncher on linux: an ordinary program that takes the link as its one argument.
#include "launcher/bridge_calls.h"
#include "launcher/run_link.h"

int main(int argc, char** argv) {
    lv::launcher::RunLink(argc, argv, lv::launcher::LinkedBridge());
    return 0;
}
