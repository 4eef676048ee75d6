// Runs a program as a person's process meets the file system: without root's power to write
// where the permissions say no. Root gives up the capabilities that override them for the
// program it starts; for anyone else this only starts the program.
//
//     as_person <program> [arguments...]

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: as_person <program> [arguments...]\n", stderr);
        return 2;
    }
    // Dropped from the bounding set, they are not in what the program gets when it starts.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_LINUX_IMMUTABLE})
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    ::execv(argv[1], argv + 1);
    std::perror("as_person");
    return 127;
}
