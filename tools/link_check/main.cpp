// tools/link_check/main.cpp - nothing to run: the link is the check (see link_check_* in the root
// CMakeLists.txt). A subsystem linked whole with only the layers below it leaves no undefined reference.
int main() { return 0; }
