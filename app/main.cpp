int main() { return 0; } // placeholder until the application object lands
