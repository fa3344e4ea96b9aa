// The windowed workstation.
int main(int argc, char** argv) { return 0; }
