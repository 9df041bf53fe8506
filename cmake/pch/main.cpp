// The executable that holds a precompiled header shared by the tests
// (cmake/CorvalePch.cmake); built with the tests' own flags.
int main() {
    return 0;
}
