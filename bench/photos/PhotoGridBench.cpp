// Filled by the photo work.
int main() { return 0; }
