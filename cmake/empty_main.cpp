// Anchor source for the executable that owns the precompiled header of executables.
int main() { return 0; }
