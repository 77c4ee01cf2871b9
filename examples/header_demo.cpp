// Placeholder until the compiler entry points exist.
#include <cstdio>
int main() { std::puts("quill compiler"); return 0; }
