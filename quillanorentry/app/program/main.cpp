// QuillanorEntry's program file.
#include "quillanorentry/app/startupqe.h"

int main(int argc, char** argv) {
    return RunQuillanorEntry(argc, argv);
}
