// Corvale, a desktop workbench for SQLite database files.
#include "program.h"

int main(int argc, char** argv) {
    return CorvaleMain(argc, argv);
}
